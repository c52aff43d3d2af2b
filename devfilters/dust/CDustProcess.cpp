/*
 * Runs the correction of one shot as a state machine that does one tile, band or filter step per
 * call. Begin takes a finished detector, prepares the tone table and picks the first state:
 * orienting the map, developing a raw mosaic or going straight to luminance. The tile passes
 * follow, and then two zlib streams, one for the gain map and one for the mask. The state member
 * ties it together: progress and clean-up both go by it, so a pass reports and cleans up before it
 * moves the state on. Detector, source and detector map are borrowed, while the work images and
 * filters are owned here.
 */
#include "devfilters/dust/CDustProcess.h"

#include <zlib.h>

#include <cmath>
#include <new>

#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "devfilters/dust/CDustDetector.h"
#include "devfilters/dust/ZrDustErrors.h"
#include "devfilters/dust/ZrDustGeometry.h"
#include "devfilters/dust/ZrDustSetup.h"
#include "devfilters/dust/ZrDustStepMachine.h"
#include "devfilters/dust/ZrDustToneTables.h"
#include "framework/display/CPlavexFilterTransform.h"
#include "plavex/PlavexColorSpace.h"

namespace {

void Release(IPlavexError* err) {
  if (err) err->Release();
}

}  // namespace

CFltDust::CDustProcess::CDustProcess(IPlavexManager* manager) : m_pManager(manager) {}

CFltDust::CDustProcess::~CDustProcess() { Reset(); }

void CFltDust::CDustProcess::DestroyImage(IPlavexImage** image) {
  if (*image) (*image)->Destroy();
  *image = nullptr;
}

// An image that already exists is kept, so work images left from an earlier run are reused;
// DestroyImage nulls the pointer so that this makes a new one afterwards.
IPlavexError* CFltDust::CDustProcess::CreateImage(IPlavexImage** image) {
  if (*image) return nullptr;
  return DUST_ADD(m_pManager->CreateImage(image, IPlavexImage::kUsagePlain));
}

// Forgets the borrowed pointers and destroys nothing. The current map and source may also point at
// images owned here, which are released through their own members.
void CFltDust::CDustProcess::DropLinks() {
  m_pDetector = nullptr;
  m_pSource = nullptr;
  m_pDetectorMap = nullptr;
  m_pCurrentMap = nullptr;
  m_pCurrentSource = nullptr;
}

// Releases everything owned, from any state. It does not change the state itself, so callers set
// it afterwards; an open filter process is ended first, and the state tells which of the two
// filters it belongs to. Errors are dropped because there is no way to return them.
void CFltDust::CDustProcess::Reset() {
  if (m_bProcessOpen) {
    CPlavexFilterBase* filter = m_nState == kStateDevelop ? static_cast<CPlavexFilterBase*>(m_pDeBayer)
                                                          : static_cast<CPlavexFilterBase*>(m_pTransform);
    if (filter) Release(filter->EndProcess(m_nProcessId));
    m_bProcessOpen = false;
  }
  m_nProcessId = 0;
  delete m_pTransform;
  m_pTransform = nullptr;
  delete m_pDeBayer;
  m_pDeBayer = nullptr;
  DestroyImage(&m_pAlignedMap);
  DestroyImage(&m_pDeveloped);
  DestroyImage(&m_pLuminance);
  DestroyImage(&m_pSpots);
  DestroyImage(&m_pFlags);
  DestroyImage(&m_pLevels);
  DestroyImage(&m_pMask);
  DestroyImage(&m_pGainMap);
  m_luma8.Release();
  long ignored = 0;
  Release(m_deflater.EndStream(true, &ignored));
  m_deflater.FreeBand();
  m_gainBlocks.Clear();
  m_maskBlocks.Clear();
  m_nGainLength = 0;
  m_nMaskLength = 0;
  DropLinks();
}

// Accepts only a finished detector, and only while this object is idle or done. The detector has
// to outlive the passes that read its map, since the map is not copied here. A failure returns to
// the not-ready state but keeps the images already created for the next attempt.
IPlavexError* CFltDust::CDustProcess::Begin(CDustDetector* detector, const IPlavexDataSource* source, bool rawShot,
                                            bool linearRequest) {
  if (!detector || !source) return DUST_FAIL(zrerr::kBadArgument);
  if (detector->GetState() != CDustDetector::kStateDone) return DUST_FAIL(zrerr::kNoSource);
  if (m_nState != kStateNotReady && m_nState != kStateDone) return DUST_FAIL(zrerr::kNotAvailable);
  m_pDetector = detector;
  m_pSource = source;
  m_bRawShot = rawShot;
  m_nState = kStateNotReady;
  m_pDetectorMap = detector->GetMapImage();
  m_nModel = detector->GetModel();
  m_nIso = detector->GetIso();
  m_nSharpening = detector->GetSharpening();

  zrdust::DustSetupBlock block;
  block.manager = m_pManager;
  block.source = source;
  block.deBayer = m_pDeBayer;
  block.linearRequest = linearRequest;
  IPlavexError* err = zrdust::SetupSourceConversion(&block, detector->GetShotParameters(), &m_toneTable);
  // Taken over even when the set-up failed, so that a filter it handed back is still deleted by
  // Reset.
  m_pDeBayer = block.deBayer;
  m_bLinear = block.linear;
  m_bRawMosaic = block.rawMosaic;
  m_nQualityFactor = block.qualityFactor;
  m_nWidth = block.width;
  m_nHeight = block.height;
  if (!err) {
    try {
      const uLong raw = static_cast<uLong>(m_toneTable.size() * 2);
      // Data that does not compress grows a little under zlib. For a table of 65536 two-byte
      // entries the growth is far below the 300 spare bytes; the buffer is cut to the real length
      // afterwards.
      m_packedTable.resize(raw + 300);
      uLongf packed = static_cast<uLongf>(m_packedTable.size());
      const int rc = compress(m_packedTable.data(), &packed, reinterpret_cast<const Bytef*>(m_toneTable.data()), raw);
      if (rc != Z_OK)
        err = DUST_ZLIB_FAIL(rc);
      else
        m_packedTable.resize(packed);
    } catch (const std::bad_alloc&) {
      err = DUST_FAIL(zrerr::kOutOfMemory);
    }
  }

  // Without a map no pass will run, so an error from the conversion set-up no longer matters.
  // Reset comes before the state is set and also deletes a filter the set-up may have made; the
  // tone table and its packed form stay.
  if (!m_pDetectorMap) {
    // No dust: a done context that carries no maps.
    Release(err);
    Reset();
    m_nState = kStateDone;
    return nullptr;
  }
  if (!err) err = CreateImage(&m_pLuminance);
  if (!err) err = CreateImage(&m_pSpots);
  if (!err) err = CreateImage(&m_pFlags);
  if (!err) err = CreateImage(&m_pLevels);
  if (!err) err = CreateImage(&m_pMask);
  if (!err) err = CreateImage(&m_pGainMap);
  if (!err) err = DUST_ADD(m_pDetectorMap->GetSize(&m_nMapWidth, &m_nMapHeight));
  if (!err && (m_nMapWidth < zrdust::kMinSide || m_nMapHeight < zrdust::kMinSide ||
               m_nMapWidth > zrdust::kMaxSide || m_nMapHeight > zrdust::kMaxSide))
    err = DUST_FAIL(zrerr::kNoSource);
  if (!err) err = DUST_ADD(source->GetResolution(&m_dResolution));
  if (!err) err = BeginPasses();
  if (err) {
    m_nState = kStateNotReady;
    DropLinks();
  }
  return err;
}

// Chooses the first state. The default is to start luminance directly on the source; a flip or
// rotation of the source, or a raw mosaic, puts a filter process in front, whose output image then
// stands in for the map or the source.
IPlavexError* CFltDust::CDustProcess::BeginPasses() {
  const IPlavexDataSource* source = m_pSource;
  IPlavexError* err = nullptr;
  m_nState = kStateStartLuminance;
  m_pCurrentMap = m_pDetectorMap;
  m_pCurrentSource = source;
  m_bFlip = false;
  m_dRotation = 0.0;
  if (!m_bLinear) {
    if ((err = source->GetTransform(&m_bFlip, &m_dRotation)) != nullptr) return DUST_ADD(err);
    if (m_bFlip || m_dRotation != 0.0) {
      if ((err = CreateImage(&m_pAlignedMap)) != nullptr) return err;
      m_pCurrentMap = m_pAlignedMap;
      if (!m_pTransform) m_pTransform = new (std::nothrow) CPlavexFilterTransform(m_pManager);
      if (!m_pTransform) return DUST_FAIL(zrerr::kOutOfMemory);
      if ((err = m_pTransform->SetTransform(m_bFlip, m_dRotation, false, false)) != nullptr) return DUST_ADD(err);
      // The source's orientation is applied to the map, not to the shot's pixels, so the later
      // passes can work in the source's own pixel layout.
      const IPlavexDataSource* sources[1] = {m_pDetectorMap};
      if ((err = m_pTransform->BeginProcess(&m_nProcessId, sources, 1, m_pAlignedMap)) != nullptr)
        return DUST_ADD(err);
      // Set only once the process has really begun, because the clean-up ends a process only when
      // this flag is set.
      m_bProcessOpen = true;
      m_nState = kStateOrient;
    }
  }
  if (m_bRawMosaic) {
    if ((err = CreateImage(&m_pDeveloped)) != nullptr) return err;
    m_pCurrentSource = m_pDeveloped;
    const IPlavexDataSource* sources[1] = {source};
    if ((err = m_pDeBayer->BeginProcess(&m_nProcessId, sources, 1, m_pDeveloped)) != nullptr) return DUST_ADD(err);
    m_bProcessOpen = true;
    m_nState = kStateDevelop;
  }
  return nullptr;
}

// Maps the progress of one pass onto the whole run, which has nine phases plus one each for
// developing and orienting. For a raw mosaic without rotation, d = 1 and t = 0: developing is
// phase 0, luminance 1, reduce 2, the gain map's compression 8 and the mask's 9, out of 10. The
// states from reduce to gain must stay numbered in a row for the default case.
void CFltDust::CDustProcess::ScaleProgress(long* done, long* total) const {
  const long d = m_bRawMosaic ? 1 : 0;
  const long t = (m_bFlip || m_dRotation != 0.0) ? 1 : 0;
  long phase = 0;
  switch (m_nState) {
    case kStateOrient: phase = t - 1; break;
    case kStateDevelop: phase = d + t - 1; break;
    case kStateLuminance: phase = d + t; break;
    case kStateCompressGain: phase = 7 + d + t; break;
    case kStateCompressMask: phase = 8 + d + t; break;
    default:
      if (m_nState >= kStateReduce && m_nState <= kStateGain) phase = 1 + d + t + (m_nState - kStateReduce);
      break;
  }
  zrdust::ScaleProgress(done, total, phase < 0 ? 0 : phase, 9 + d + t);
}

IPlavexError* CFltDust::CDustProcess::Step(long* done, long* total) {
  IPlavexError* err =
      zrdust::MachineStep(&m_nState, kStateDone, done, total, [this](long* d, long* t) { return RunStep(d, t); });
  if (err) DropLinks();
  return err;
}

IPlavexError* CFltDust::CDustProcess::RunStep(long* done, long* total) {
  IPlavexError* err = nullptr;
  switch (m_nState) {
    case kStateOrient: err = EagerStep(m_pTransform, done, total); break;
    case kStateDevelop: err = EagerStep(m_pDeBayer, done, total); break;
    // The two start states return directly because they clean up after their own first tile or
    // band; going through the common path would clean up twice.
    case kStateStartLuminance: return StartLuminance(done, total);
    case kStateLuminance: err = LuminanceTile(done, total); break;
    case kStateReduce: err = ReduceBand(done, total); break;
    case kStateSpots: err = SpotTile(done, total); break;
    case kStateTexture: err = TextureTile(done, total); break;
    case kStateRepair: err = RepairTile(done, total); break;
    case kStateMask: err = MaskTile(done, total); break;
    case kStateGain: err = GainTile(done, total); break;
    case kStateStartCompress: return StartCompress(done, total);
    case kStateCompressGain:
    case kStateCompressMask: err = CompressBand(done, total); break;
    default: return nullptr;
  }
  if (err) {
    IPlavexError* clean = CleanUp(true);
    if (clean) err = IPlavexError::AddWorker(err, zrdust::kTag, __LINE__, clean);
  }
  return err;
}

// Releases what the current state no longer needs, and everything when the step failed. It relies
// on the state still naming the pass that just ran. Errors from ending a process or stream are
// returned, but the releases still take place.
IPlavexError* CFltDust::CDustProcess::CleanUp(bool failed) {
  IPlavexError* err = nullptr;
  switch (m_nState) {
    case kStateOrient:
    case kStateDevelop: {
      CPlavexFilterBase* filter = m_nState == kStateOrient ? static_cast<CPlavexFilterBase*>(m_pTransform)
                                                           : static_cast<CPlavexFilterBase*>(m_pDeBayer);
      if (m_bProcessOpen && filter) err = DUST_ADD(filter->EndProcess(m_nProcessId));
      // Cleared even if ending the process failed, so that a following Reset does not end it a
      // second time.
      m_bProcessOpen = false;
      m_nProcessId = 0;
      if (m_nState == kStateOrient) {
        delete m_pTransform;
        m_pTransform = nullptr;
      } else {
        delete m_pDeBayer;
        m_pDeBayer = nullptr;
      }
      break;
    }
    case kStateLuminance:
      // Nothing after state 4 reads the developed image.
      DestroyImage(&m_pDeveloped);
      m_pCurrentSource = nullptr;
      break;
    case kStateReduce:
      m_rootTable.clear();
      m_rootTable.shrink_to_fit();
      break;
    case kStateSpots:
      m_xTable.clear();
      m_xTable.shrink_to_fit();
      m_yTable.clear();
      m_yTable.shrink_to_fit();
      // Nothing after state 6 reads the map.
      DestroyImage(&m_pAlignedMap);
      m_pCurrentMap = nullptr;
      m_pDetectorMap = nullptr;
      break;
    case kStateTexture: m_luma8.Release(); break;
    case kStateRepair: DestroyImage(&m_pSpots); break;
    case kStateMask: DestroyImage(&m_pFlags); break;
    case kStateGain:
      DestroyImage(&m_pLuminance);
      DestroyImage(&m_pLevels);
      break;
    case kStateCompressGain: err = m_deflater.EndStream(failed, &m_nGainLength); break;
    case kStateCompressMask:
      err = m_deflater.EndStream(failed, &m_nMaskLength);
      // The band buffer serves both streams, so it is freed only after the second.
      m_deflater.FreeBand();
      break;
    default: break;
  }
  if (failed) Reset();
  return err;
}

// A finished result is left alone. The idle and start states have no tile pass or process open, so
// they need no clean-up; in the others the clean-up must come before the state is overwritten,
// because it reads it.
IPlavexError* CFltDust::CDustProcess::Abort() {
  IPlavexError* err = nullptr;
  switch (m_nState) {
    case kStateDone: return nullptr;
    case kStateNotReady:
    case kStateStartLuminance:
    case kStateStartCompress: break;
    default:
      if (m_nState < kStateDone) err = CleanUp(true);
      break;
  }
  m_nState = kStateNotReady;
  DropLinks();
  return DUST_ADD(err);
}

// Gives a work image the shot's size, resolution and orientation, then restarts the tile walk over
// it. The size members must be final by now, since developing may have replaced them.
IPlavexError* CFltDust::CDustProcess::PrepareImage(IPlavexImage** image, long colorSpace) {
  IPlavexError* err = CreateImage(image);
  if (err) return err;
  IPlavexImage* i = *image;
  if ((err = i->SetSize(m_nWidth, m_nHeight)) != nullptr || (err = i->SetColorSpace(colorSpace)) != nullptr ||
      (err = i->SetResolution(m_dResolution)) != nullptr ||
      (err = i->SetTransform(m_bFlip, m_dRotation, false)) != nullptr)
    return DUST_ADD(err);
  return DUST_ADD(m_walk.Setup(i, m_nWidth, m_nHeight));
}

// Has to be called while the state still names the pass, as the scaling looks the phase up by
// state.
bool CFltDust::CDustProcess::PassProgress(long* done, long* total) const {
  *done = m_walk.m_index;
  *total = m_walk.m_total;
  ScaleProgress(done, total);
  return m_walk.m_index >= m_walk.m_total;
}

// Moves from one tile pass to the next. The clean-up goes first because it acts on the old state;
// the walk direction is flipped for each new pass.
IPlavexError* CFltDust::CDustProcess::NextPass(long state, IPlavexImage** image) {
  IPlavexError* err = CleanUp(false);
  if (err) return err;
  m_walk.m_reverse = !m_walk.m_reverse;
  m_nState = state;
  return PrepareImage(image, plavex::kCsGrey8);
}

// Drives one of the two framework filters by one step; the filter decides how much work that is.
IPlavexError* CFltDust::CDustProcess::EagerStep(CPlavexFilterBase* filter, long* done, long* total) {
  if (!filter || !m_bProcessOpen) return DUST_FAIL(zrerr::kNotAvailable);
  IPlavexError* err = filter->ExecuteProcess(m_nProcessId, done, total);
  if (err) return DUST_ADD(err);
  const bool finished = *done == *total;
  // A filter may finish with 0 of 0, which also compares equal; 1 of 1 gives the scaling a usable
  // total.
  if (finished) *done = *total = 1;
  ScaleProgress(done, total);
  if (!finished) return nullptr;
  const long state = m_nState;
  if ((err = CleanUp(false)) != nullptr) return err;
  long w = 0, h = 0;
  if (state == kStateOrient) {
    if ((err = m_pAlignedMap->GetSize(&w, &h)) != nullptr) return DUST_ADD(err);
    // The turned map can have its sides exchanged, so its size is read again.
    m_nMapWidth = w;
    m_nMapHeight = h;
  } else {
    if ((err = m_pDeveloped->GetSize(&w, &h)) != nullptr) return DUST_ADD(err);
    // The developed image sets the size of all later work images, so its limits are checked before
    // the size is adopted.
    if (w < 1 || h < 1 || w > zrdust::kMaxSide || h > zrdust::kMaxSide) return DUST_FAIL(zrerr::kNoSource);
    m_nWidth = w;
    m_nHeight = h;
  }
  m_walk.m_reverse = true;
  m_nState = kStateStartLuminance;
  return nullptr;
}

// Checks the source's colour space, shapes the luminance image and does the first tile in the same
// call. Errors before the state change are returned without a clean-up; errors from the first tile
// are cleaned up here.
IPlavexError* CFltDust::CDustProcess::StartLuminance(long* done, long* total) {
  IPlavexError* err = DUST_ADD(m_pCurrentSource->GetColorSpace(&m_nSourceColorSpace));
  // The source must still be one the tone table was made for.
  const long entries = zrdust::ToneTableEntries(m_nSourceColorSpace);
  // The entry count must match exactly, because the luminance loop indexes the table with raw
  // sample values and makes no range check.
  if (!err && (static_cast<uint32_t>(m_nSourceColorSpace) == plavex::kCsBodyMosaic1 || entries == 0 ||
               static_cast<long>(m_toneTable.size()) != entries))
    err = DUST_FAIL(zrerr::kUnsupported);
  if (!err) err = PrepareImage(&m_pLuminance, plavex::kCsGrey16);
  if (err) return err;
  m_nState = kStateLuminance;
  err = LuminanceTile(done, total);
  if (err) {
    IPlavexError* clean = CleanUp(true);
    if (clean) err = IPlavexError::AddWorker(err, zrdust::kTag, __LINE__, clean);
  }
  return err;
}

// Writes one tile of 16-bit luminance, weighting the three channels 1 : 2 : 1. Raw shots that are
// not mosaics skip the tone table; other sources go through it channel by channel. The last tile
// also sets up the reduce pass.
IPlavexError* CFltDust::CDustProcess::LuminanceTile(long* done, long* total) {
  const bool eight = static_cast<uint32_t>(m_nSourceColorSpace) == plavex::kCsRgb8;
  const bool direct = m_bRawShot && !m_bRawMosaic;
  const uint16_t* f = m_toneTable.data();
  const IPlavexDataSource* source = m_pCurrentSource;
  IPlavexError* err = m_walk.WriteTile(m_pLuminance, [&](const PlavexRect& r, uint8_t* data, long rowBytes) -> IPlavexError* {
    IPlavexTileGrid* grid = nullptr;
    IPlavexError* e = source->MapRect(&grid, r);
    if (e) return DUST_ADD(e);
    for (long gr = 0; gr < grid->GetRows() && !e; ++gr) {
      for (long gc = 0; gc < grid->GetColumns() && !e; ++gc) {
        void* cell = nullptr;
        PlavexRect cellRect, clip;
        long cellRowBytes = 0;
        // A cell that could not be locked must not be unlocked, so this leaves the loop; the grid
        // is still released below.
        if ((e = source->LockTile(&cell, &cellRect, &clip, &cellRowBytes, grid, gc, gr, nullptr)) != nullptr) break;
        const long n = clip.right - clip.left;
        for (long y = clip.top; y < clip.bottom; ++y) {
          // The output offset counts from the tile and the input offset from the cell. With r.left
          // 256 and clip.left 300, writing starts at element 44.
          uint16_t* out = reinterpret_cast<uint16_t*>(data + (y - r.top) * rowBytes) + (clip.left - r.left);
          const uint8_t* in = static_cast<const uint8_t*>(cell) + (y - cellRect.top) * cellRowBytes;
          if (eight) {
            const uint8_t* p = in + (clip.left - cellRect.left) * 3;
            // The factor 257 stretches 8 bits to 16: white gives 1020 * 257 >> 2 = 65535, and a
            // grey of 200 gives 51400.
            if (direct)
              for (long x = 0; x < n; ++x, p += 3) out[x] = static_cast<uint16_t>(((p[0] + 2 * p[1] + p[2]) * 257) >> 2);
            else
              for (long x = 0; x < n; ++x, p += 3) out[x] = static_cast<uint16_t>((f[p[0]] + 2 * f[p[1]] + f[p[2]]) >> 2);
          } else {
            const uint16_t* p = reinterpret_cast<const uint16_t*>(in) + (clip.left - cellRect.left) * 3;
            if (direct)
              for (long x = 0; x < n; ++x, p += 3) out[x] = static_cast<uint16_t>((p[0] + 2 * p[1] + p[2]) >> 2);
            else
              for (long x = 0; x < n; ++x, p += 3) out[x] = static_cast<uint16_t>((f[p[0]] + 2 * f[p[1]] + f[p[2]]) >> 2);
          }
        }
        e = DUST_ADD(source->UnlockTile(grid, gc, gr));
      }
    }
    grid->Release();
    return e;
  });
  if (err || !PassProgress(done, total)) return err;
  if ((err = CleanUp(false)) != nullptr) return err;
  m_walk.m_reverse = !m_walk.m_reverse;
  m_nState = kStateReduce;
  // Rows are padded to a multiple of 16 bytes: a width of 1001 gives a stride of 1008.
  m_nStride = (m_nWidth + 15) & ~15L;
  if (!m_luma8.Resize(static_cast<int64_t>(m_nHeight) * m_nStride)) return DUST_FAIL(zrerr::kOutOfMemory);
  // The next pass reads the luminance image, so the walk is laid over that instead of a newly
  // prepared output.
  if ((err = m_walk.Setup(m_pLuminance, m_nWidth, m_nHeight)) != nullptr) return err;
  try {
    m_rootTable.resize(65536);
  } catch (const std::bad_alloc&) {
    return DUST_FAIL(zrerr::kOutOfMemory);
  }
  // Square-root curve from 16 to 8 bits, rounded to nearest: 65535 gives 255, and 16384, a quarter
  // of full scale, gives 128.
  for (long i = 0; i < 65536; ++i)
    m_rootTable[static_cast<size_t>(i)] = static_cast<uint8_t>(std::floor(std::sqrt(i * (1.0 / 65535)) * 255 + 0.5));
  return nullptr;
}

IPlavexError* CFltDust::CDustProcess::StartCompress(long* done, long* total) {
  m_gainBlocks.Clear();
  m_nGainLength = 0;
  // One band is a full row of tiles at one byte per pixel, for the whole image width.
  IPlavexError* err = m_deflater.AllocateBand(static_cast<int64_t>(m_walk.m_tileSize) * m_nWidth);
  if (!err) err = m_deflater.StartStream(&m_gainBlocks);
  // The state is not yet a compressing one, so the general clean-up would not end this stream; it
  // is ended here.
  if (err) {
    long ignored = 0;
    Release(m_deflater.EndStream(true, &ignored));
    return err;
  }
  // Only the index is reset: the tile size, the tiles across and the total of the last walk still
  // describe the images to be compressed.
  m_walk.m_index = 0;
  m_nState = kStateCompressGain;
  err = CompressBand(done, total);
  if (err) {
    IPlavexError* clean = CleanUp(true);
    if (clean) err = IPlavexError::AddWorker(err, zrdust::kTag, __LINE__, clean);
  }
  return err;
}

// Compresses one row of tiles from the gain map or the mask, by state. The index advances by a
// whole tile row: with 4 tiles across, tile size 256 and height 700, index 8 is band 2 and covers
// rows 512 to 700.
IPlavexError* CFltDust::CDustProcess::CompressBand(long* done, long* total) {
  const long tile = m_walk.m_tileSize;
  const long band = m_walk.m_index / m_walk.m_across;
  const long top = band * tile;
  const long bottom = top + tile < m_nHeight ? top + tile : m_nHeight;
  m_walk.m_index += m_walk.m_across;
  const bool last = m_walk.m_index >= m_walk.m_total;
  IPlavexImage* image = m_nState == kStateCompressGain ? m_pGainMap : m_pMask;
  IPlavexError* err = m_deflater.Band(image, top, bottom, m_nWidth, last);
  if (err || !PassProgress(done, total)) return err;
  if ((err = CleanUp(false)) != nullptr) return err;
  if (m_nState == kStateCompressGain) {
    m_maskBlocks.Clear();
    m_nMaskLength = 0;
    m_walk.m_index = 0;
    // The state changes before the stream starts, so a failure to start it is cleaned up as the
    // mask's stream.
    m_nState = kStateCompressMask;
    return m_deflater.StartStream(&m_maskBlocks);
  }
  m_nState = kStateDone;
  // The borrowed pointers go, while the gain map, the mask and their compressed blocks stay for
  // the caller.
  DropLinks();
  return nullptr;
}
