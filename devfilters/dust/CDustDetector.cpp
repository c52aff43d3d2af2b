/*
 * Adapts a reference dust map to the lens settings of one shot and compresses the result. Begin
 * reads the shot's metadata, checks it against the map's reader and picks the first state: rescale
 * when the exit pupils differ, widen when just the aperture calls for it, otherwise copy. Step
 * then advances a state machine by one tile or band through compression to done. Image A holds the
 * map that gets compressed, and the state decides what a failure or an abort has to clean up.
 */
#include "devfilters/dust/CDustDetector.h"

#include <cmath>
#include <cstring>

#include "devfilters/dust/CDustMapReader.h"
#include "devfilters/dust/ZrDustErrors.h"
#include "devfilters/dust/ZrDustGeometry.h"
#include "devfilters/dust/ZrDustSetup.h"
#include "devfilters/dust/ZrDustStepMachine.h"
#include "filelib/core/IZrImageInfo.h"
#include "plavex/PlavexColorSpace.h"

namespace {

// Metadata keys the detector reads (directory 0).
enum : uint32_t {
  kKeyQuality = 0x80004,
  kKeyFNumber = 33437,
  kKeyLensData = 0x80098,
  kKeyIso = 0x80002,
  kKeyWhiteBalance = 0x8000C,
  kKeyCfaPattern = 41730,
  kKeyColourMode = 0x8008D,
  kKeyToneCompensation = 0x80081,
  kKeySharpening = 0x80006,
  kKeyColourBalance = 0x80097,
};

enum : uint32_t { kTypeBytes = 1, kTypeInts = 3, kTypeDoubles = 4, kTypeIso = 260, kTypeLens = 264, kTypeBalance = 265 };

IPlavexError* GetInt(IZrImageInfo* info, uint32_t key, int32_t* v) {
  return info->GetValue(key, kTypeInts, 4, v, 0);
}

// The whole value of a byte-like key (any size).
IPlavexError* GetBytes(IZrImageInfo* info, uint32_t key, uint32_t type, std::vector<uint8_t>* out) {
  const uint32_t size = info->GetValueSize(key, 0);
  try {
    out->assign(size, 0);
  } catch (const std::exception&) {
    return DUST_FAIL(zrerr::kOutOfMemory);
  }
  return info->GetValue(key, type, size, out->data(), 0);
}

void Release(IPlavexError* err) {
  if (err) err->Release();
}

// A multiplier x 2^24, truncated; values that do not fit keep the default.
uint32_t Multiplier(double m, uint32_t fallback) {
  const double v = m * 16777216.0;
  // Written as a negated range so that NaN also falls back. The upper bound turns away multipliers
  // of 256 and more, whose product does not fit 32 bits.
  if (!(v >= 0.0 && v < 4294967296.0)) return fallback;
  return static_cast<uint32_t>(v);
}

// The exit-pupil code from the lens-data record: its byte by layout, or the
// code that some lens ids always use.
long ExitPupilCode(const std::vector<uint8_t>& lens) {
  long code = 0, id = 0;
  // The length tests cover the highest byte read in each layout, 13 and 11. An unknown layout
  // leaves both values at 0 and so returns 0, which BuildShotParameters rejects.
  if (lens.size() >= 14 && std::memcmp(lens.data(), "0100", 4) == 0) {
    code = lens[13];
    id = lens[6];
  } else if (lens.size() >= 12 && std::memcmp(lens.data(), "0101", 4) == 0) {
    code = lens[4];
    id = lens[11];
  }
  switch (id) {
    case 1:
    case 15: return 35;
    case 21: return 23;
    case 26: return 33;
    case 34: return 14;
    default: return code;
  }
}

}  // namespace

CFltDust::CDustDetector::CDustDetector(IPlavexManager* manager) : m_pManager(manager) {}

CFltDust::CDustDetector::~CDustDetector() {
  if (m_pImageA) m_pImageA->Destroy();
  if (m_pImageB) m_pImageB->Destroy();
}

// Quality, camera model, f-number and lens data are required, and a failed read ends the call. The
// other values are optional: their errors are released, and a default or 0 stands in. The words
// are filled in as they are read, so after an error they are partly set.
IPlavexError* CFltDust::CDustDetector::BuildShotParameters(IZrImageInfo* info, zrdust::ShotParameters* words) {
  *words = zrdust::DefaultShotParameters();
  zrdust::ShotParameters& w = *words;
  int32_t quality = 0;
  IPlavexError* err = GetInt(info, kKeyQuality, &quality);
  if (err) return DUST_ADD(err);
  w[3] = static_cast<uint32_t>(quality);

  uint32_t model = 0;
  if ((err = info->GetCameraModelCode(&model)) != nullptr) return DUST_ADD(err);
  if (!(model >= 257 && model <= 260) && model != 1025) return DUST_FAIL(zrerr::kUnsupported);
  w[4] = model;

  double fNumber = 0.0;
  if ((err = info->GetValue(kKeyFNumber, kTypeDoubles, 8, &fNumber, 0)) != nullptr) return DUST_ADD(err);
  // Turns away zero, negative, infinite and NaN values before ApertureCode sees them.
  if (!(fNumber > 0.0 && std::isfinite(fNumber))) return DUST_FAIL(zrerr::kUnsupported);
  w[5] = static_cast<uint32_t>(zrdust::ApertureCode(fNumber)) & 0xFF;

  std::vector<uint8_t> bytes;
  if ((err = GetBytes(info, kKeyLensData, kTypeLens, &bytes)) != nullptr) return DUST_ADD(err);
  const long exitPupil = ExitPupilCode(bytes);
  if (exitPupil == 0) return DUST_FAIL(zrerr::kUnsupported);
  w[6] = static_cast<uint32_t>(exitPupil);

  uint8_t iso[4] = {0};
  if ((err = info->GetValue(kKeyIso, kTypeIso, 4, iso, 0)) == nullptr) {
    // Two little-endian 16-bit numbers. A first number of 1 or 2 gives -1 or -2 in 32-bit form;
    // otherwise the second is the ISO value, so the bytes 0, 0, 0x90, 0x01 give 400.
    const uint16_t first = static_cast<uint16_t>(iso[0] | (iso[1] << 8));
    const uint16_t second = static_cast<uint16_t>(iso[2] | (iso[3] << 8));
    w[7] = first == 1 ? 0xFFFFFFFFu : first == 2 ? 0xFFFFFFFEu : second;
  }
  Release(err);

  double balance[4] = {0};
  if ((err = info->GetValue(kKeyWhiteBalance, kTypeDoubles, sizeof balance, balance, 0)) == nullptr) {
    w[8] = Multiplier(balance[0], w[8]);
    w[9] = Multiplier(balance[1], w[9]);
  }
  Release(err);

  // A missing or unreadable pattern keeps the default, but one that was read and is invalid fails
  // the call.
  if (info->HasKey(kKeyCfaPattern, 0)) {
    if ((err = GetBytes(info, kKeyCfaPattern, kTypeBytes, &bytes)) == nullptr) {
      // A pattern without all four colour codes, or with codes other than
      // red, green and blue, cannot be developed.
      if (bytes.size() < 8) return DUST_FAIL(zrerr::kUnsupported);
      // Packed with the first byte highest, so the bytes 0, 2, 0, 2 become 0x00020002.
      const uint32_t header = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                              (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
      const uint32_t codes = (static_cast<uint32_t>(bytes[4]) << 24) | (static_cast<uint32_t>(bytes[5]) << 16) |
                             (static_cast<uint32_t>(bytes[6]) << 8) | bytes[7];
      if (!zrdust::IsValidCfa(header, codes)) return DUST_FAIL(zrerr::kUnsupported);
      w[10] = header;
      w[11] = codes;
    }
    Release(err);
  }

  int32_t v = 0;
  w[12] = (err = GetInt(info, kKeyColourMode, &v)) == nullptr ? static_cast<uint32_t>(v) : 0;
  Release(err);
  w[13] = (err = GetInt(info, kKeyToneCompensation, &v)) == nullptr ? static_cast<uint32_t>(v) : 0;
  Release(err);
  // Just the first byte of the record is kept; an empty record leaves the default.
  if ((err = GetBytes(info, kKeyColourBalance, kTypeBalance, &bytes)) == nullptr && !bytes.empty())
    w[14] = bytes[0];
  Release(err);
  return nullptr;
}

// Needs a reader with a loaded map and a machine that is idle or done. Images A and B from an
// earlier run are reused.
IPlavexError* CFltDust::CDustDetector::Begin(CDustMapReader* reader, IZrImageInfo* info) {
  if (!reader || !info) return DUST_FAIL(zrerr::kBadArgument);
  if (reader->GetState() != CDustMapReader::kStateLoaded || !reader->GetMapImage())
    return DUST_FAIL(zrerr::kNoSource);
  if (m_nState != kStateNotReady && m_nState != kStateDone) return DUST_FAIL(zrerr::kNotAvailable);
  // Until a start state is chosen at the end, an error return leaves the machine not ready, with
  // no half-prepared run to step.
  m_nState = kStateNotReady;
  IPlavexError* err;
  if (!m_pImageA && (err = m_pManager->CreateImage(&m_pImageA, IPlavexImage::kUsagePlain)) != nullptr)
    return DUST_ADD(err);
  if (!m_pImageB && (err = m_pManager->CreateImage(&m_pImageB, IPlavexImage::kUsagePlain)) != nullptr)
    return DUST_ADD(err);

  if ((err = BuildShotParameters(info, &m_shot)) != nullptr) return DUST_ADD(err);
  zrdust::DustSetupBlock block;
  block.manager = m_pManager;
  if ((err = zrdust::SetupSourceConversion(&block, m_shot, nullptr)) != nullptr) return DUST_ADD(err);
  m_nModel = block.model;
  m_nAperture = block.aperture;
  m_nExitPupil = block.exitPupil;
  m_nIso = block.iso;
  // Sensor depth and pixel pitch below come from the shot's model, so the reference map has to
  // come from the same one.
  if (m_nModel != reader->GetReferenceModel()) return DUST_FAIL(zrerr::kBadArgument);
  zrdust::DustCamera camera;
  if (!zrdust::GetDustCamera(m_nModel, &camera)) return DUST_FAIL(zrerr::kUnsupported);
  m_dDepth = camera.depth;
  m_dPitchX = camera.pitchX;
  m_dPitchY = camera.pitchY;
  int32_t sharpening = 0;
  // Optional as well: on failure the member keeps its previous value.
  if ((err = GetInt(info, kKeySharpening, &sharpening)) == nullptr) m_nSharpening = sharpening;
  Release(err);

  IPlavexImage* map = reader->GetMapImage();
  if ((err = map->GetSize(&m_nMapWidth, &m_nMapHeight)) != nullptr) return DUST_ADD(err);
  if (m_nMapWidth < zrdust::kMinSide || m_nMapHeight < zrdust::kMinSide || m_nMapWidth > zrdust::kMaxSide ||
      m_nMapHeight > zrdust::kMaxSide)
    return DUST_FAIL(zrerr::kNoSource);
  if ((err = PrepareImageB()) != nullptr) return err;
  m_pReader = reader;
  m_pReaderMap = map;
  m_pCurrentMap = map;
  // -1 stands for not counted. StartCompress skips compression for a count of exactly 0, so a map
  // that was not counted is still compressed.
  m_nDustCount = -1;
  m_walk.m_reverse = false;
  // The widening test is one-sided: a shot aperture code equal to or above the reference's needs
  // no blur.
  m_bRescale = m_nExitPupil != reader->GetReferenceExitPupil();
  m_bWiden = m_nAperture < reader->GetReferenceAperture();
  if (m_bRescale) {
    // The shadow magnifications b / (b - d) and a / (a - d) of the two exit
    // pupils (a the reference's, b the shot's, in mm) give the scale.
    const double a = 2000.0 / reader->GetReferenceExitPupil();
    const double b = 2000.0 / m_nExitPupil;
    // Equals the quotient of the two magnifications. With codes 20 and 25, a is 100 mm and b is 80
    // mm; for a depth of 1 mm the scale is 1 + 0.2 / 79, about 1.0025, the same as (80 / 79) /
    // (100 / 99).
    const double scale = 1.0 + ((a - b) / a) * (m_dDepth / (b - m_dDepth));
    try {
      zrdust::BuildCoordinateTable(&m_xTable, m_nMapWidth, 1.0 / scale, m_nMapWidth);
      zrdust::BuildCoordinateTable(&m_yTable, m_nMapHeight, 1.0 / scale, m_nMapHeight);
    } catch (const std::bad_alloc&) {
      return DUST_FAIL(zrerr::kOutOfMemory);
    }
    m_nState = kStateRescale;
  } else if (m_bWiden) {
    SetupBlur();
  } else {
    m_nState = kStateCopy;
  }
  return nullptr;
}

IPlavexError* CFltDust::CDustDetector::PrepareImageB() {
  IPlavexError* err;
  if (!m_pImageB && (err = m_pManager->CreateImage(&m_pImageB, IPlavexImage::kUsagePlain)) != nullptr)
    return DUST_ADD(err);
  if ((err = m_pImageB->SetSize(m_nMapWidth, m_nMapHeight)) != nullptr ||
      (err = m_pImageB->SetColorSpace(plavex::kCsGrey8)) != nullptr ||
      (err = m_pImageB->SetResolution(300.0)) != nullptr ||
      (err = m_pImageB->SetTransform(false, 0.0, false)) != nullptr)
    return DUST_ADD(err);
  return DUST_ADD(m_walk.Setup(m_pImageB, m_nMapWidth, m_nMapHeight));
}

void CFltDust::CDustDetector::SetupBlur() {
  // The aperture code counts 24 steps per doubling of the f-number, so code 72 gives 2^3 = 8. A
  // speck's shadow is about depth / f-number wide, and dividing by the pitch turns that into
  // pixels.
  const double n = std::pow(2.0, m_nAperture / 24.0);
  const double d = m_dDepth * 1000.0;
  // A kernel of at least one pixel: the mean divides by its area.
  long w = static_cast<long>(std::floor(d / n / m_dPitchX + 0.5));
  long h = static_cast<long>(std::floor(d / n / m_dPitchY + 0.5));
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  // A kernel of 16 pixels gives a half-width of 7, which covers 7 + 1 + 7 = 15; the even flag
  // stands for the sixteenth. A kernel of 15 has the same half-width with the flag clear.
  m_nBlurHalfWidth = (w - 1) / 2;
  m_bBlurWidthEven = w % 2 == 0;
  m_nBlurHalfHeight = (h - 1) / 2;
  m_bBlurHeightEven = h % 2 == 0;
  m_nBlurArea = w * h;
  // Counting starts from 0 here, so a count still at 0 when compression starts means that there is
  // nothing to store.
  m_nDustCount = 0;
  m_walk.m_index = 0;
  m_nState = kStateWiden;
}

// Makes the image just written the current map and frees the other for the next pass. CompressBand
// reads image A, so a pass that writes into B has to swap before compression. The walk direction
// flips along with the images.
void CFltDust::CDustDetector::SwapImages() {
  IPlavexImage* t = m_pImageA;
  m_pImageA = m_pImageB;
  m_pImageB = t;
  m_pCurrentMap = m_pImageA;
  m_walk.m_reverse = !m_walk.m_reverse;
}

void CFltDust::CDustDetector::ScaleProgress(long* done, long* total) const {
  // Compression counts as one phase, and rescaling, widening or copying as one each. With both
  // rescaling and widening there are three: rescale 0, widen 1, compress 2. Otherwise compression
  // is phase 1 of 2.
  const long steps = m_bRescale && m_bWiden ? 3 : 2;
  long phase = 0;
  switch (m_nState) {
    case kStateWiden: phase = m_bRescale ? 1 : 0; break;
    case kStateCompress: phase = (m_bRescale || m_bWiden) ? (m_bRescale ? 1 : 0) + (m_bWiden ? 1 : 0) : 1; break;
    default: phase = 0; break;
  }
  zrdust::ScaleProgress(done, total, phase, steps);
}

bool CFltDust::CDustDetector::PassProgress(long* done, long* total) const {
  *done = m_walk.m_index;
  *total = m_walk.m_total;
  ScaleProgress(done, total);
  // True once the walk has passed its last tile, which tells the calling pass that it is complete.
  return m_walk.m_index >= m_walk.m_total;
}

IPlavexError* CFltDust::CDustDetector::Step(long* done, long* total) {
  return zrdust::MachineStep(&m_nState, kStateDone, done, total, [this](long* d, long* t) { return RunStep(d, t); });
}

IPlavexError* CFltDust::CDustDetector::RunStep(long* done, long* total) {
  IPlavexError* err = nullptr;
  switch (m_nState) {
    case kStateRescale: err = RescaleTile(done, total); break;
    case kStateWiden: err = WidenTile(done, total); break;
    case kStateCopy: err = CopyTile(done, total); break;
    // Returns directly because StartCompress does its own cleaning up; the shared path below would
    // run CleanUp a second time.
    case kStateStartCompress: return StartCompress(done, total);
    case kStateCompress: err = CompressBand(done, total); break;
    default: return nullptr;
  }
  if (err) {
    IPlavexError* clean = CleanUp(true);
    // A cleanup error is attached to the original one, so the first cause is not lost.
    if (clean) err = IPlavexError::AddWorker(err, zrdust::kTag, __LINE__, clean);
  }
  return err;
}

IPlavexError* CFltDust::CDustDetector::StartCompress(long* done, long* total) {
  m_blocks.Clear();
  m_nCompressed = 0;
  IPlavexError* err = nullptr;
  // With no dust no stream is opened, the block list stays empty and the length 0; CompressBand
  // then goes straight to done.
  if (m_nDustCount != 0) {
    // One band is as tall as a tile and as wide as the map, the largest piece CompressBand passes
    // on.
    err = m_deflater.AllocateBand(static_cast<int64_t>(m_walk.m_tileSize) * m_nMapWidth);
    if (!err) err = m_deflater.StartStream(&m_blocks);
    if (err) {
      // A failed start only stops the machine.
      long ignored = 0;
      Release(m_deflater.EndStream(true, &ignored));
      m_deflater.FreeBand();
      return err;
    }
  }
  m_nBand = 0;
  // Set before the first band, because CleanUp picks its work by state and would otherwise leave
  // the stream open when that band fails.
  m_nState = kStateCompress;
  err = CompressBand(done, total);
  if (err) {
    IPlavexError* clean = CleanUp(true);
    if (clean) err = IPlavexError::AddWorker(err, zrdust::kTag, __LINE__, clean);
  }
  return err;
}

IPlavexError* CFltDust::CDustDetector::CompressBand(long* done, long* total) {
  if (m_nDustCount == 0) {
    m_nState = kStateDone;
    *done = *total = 1;
    return nullptr;
  }
  const long tile = m_walk.m_tileSize;
  // Rounds up so that a partial band counts. A map of 1000 rows with tiles of 64 has 16 bands, the
  // last covering rows 960 to 999.
  const long bands = (m_nMapHeight + tile - 1) / tile;
  const long top = m_nBand * tile;
  const long bottom = top + tile < m_nMapHeight ? top + tile : m_nMapHeight;
  const bool last = m_nBand + 1 >= bands;
  IPlavexError* err = m_deflater.Band(m_pImageA, top, bottom, m_nMapWidth, last);
  if (err) return err;
  ++m_nBand;
  *done = m_nBand;
  *total = bands;
  ScaleProgress(done, total);
  if (!last) return nullptr;
  // Must come before the change to done: in the compress state CleanUp ends the stream, stores its
  // length in m_nCompressed and frees the band buffer.
  if ((err = CleanUp(false)) != nullptr) return err;
  m_nState = kStateDone;
  return nullptr;
}

// Frees what the current state holds, so callers must invoke it before changing m_nState. After a
// failure it also resets the detector, dropping the images and any compressed blocks.
IPlavexError* CFltDust::CDustDetector::CleanUp(bool failed) {
  IPlavexError* err = nullptr;
  switch (m_nState) {
    case kStateRescale:
      m_xTable.clear();
      // clear alone would keep the capacity; shrink_to_fit asks for the memory back.
      m_xTable.shrink_to_fit();
      m_yTable.clear();
      m_yTable.shrink_to_fit();
      break;
    case kStateCompress:
      err = m_deflater.EndStream(failed, &m_nCompressed);
      m_deflater.FreeBand();
      break;
    default: break;
  }
  if (failed) Reset();
  return err;
}

IPlavexError* CFltDust::CDustDetector::Abort() {
  IPlavexError* err = nullptr;
  switch (m_nState) {
    // A finished run is left alone, so its compressed map survives an abort.
    case kStateDone: return nullptr;
    case kStateRescale:
    case kStateWiden:
    case kStateCopy:
    case kStateCompress: err = CleanUp(true); break;
    default: break;
  }
  // Assigned last, since CleanUp above still depends on the old state.
  m_nState = kStateNotReady;
  return DUST_ADD(err);
}

void CFltDust::CDustDetector::Reset() {
  if (m_pImageA) m_pImageA->Destroy();
  if (m_pImageB) m_pImageB->Destroy();
  // Nulling prevents a second Destroy in the destructor and makes the next Begin create new
  // images. The reader and its map are merely forgotten, not destroyed.
  m_pImageA = m_pImageB = nullptr;
  m_pReader = nullptr;
  m_pReaderMap = nullptr;
  m_pCurrentMap = nullptr;
  long ignored = 0;
  // Does nothing when CleanUp has already ended the stream. m_nState is left to the caller.
  Release(m_deflater.EndStream(true, &ignored));
  m_deflater.FreeBand();
  m_blocks.Clear();
  m_nCompressed = 0;
}
