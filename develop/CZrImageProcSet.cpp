/*
 * Packs the attached development settings into one container record and unpacks them again. The
 * container is a sequence of chunks, each with an id, a version and a length that counts itself;
 * small header chunks carry a flag per part, and the records carry the settings. Reading picks a
 * layout by version, checks the part sizes before changing settings, and skips chunks with unknown
 * ids. The record and header masks choose what is handled, and matching done masks report what
 * was. Load and Save wrap this and turn failures into error objects.
 */
#include "develop/CZrImageProcSet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrFisheye.h"
#include "develop/CZrLEGeneral.h"
#include "develop/CZrLumevo.h"
#include "develop/CZrLutGroup.h"
#include "develop/CZrNoiseReduction.h"
#include "develop/CZrRedEyeReduction.h"
#include "develop/CZrSizeRes.h"
#include "develop/CZrUSMList.h"
#include "develop/CZrVignette.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"
#include "plavex/PlavexError.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {

using Id = std::array<uint8_t, 16>;

// A GUID in its in-memory layout.
Id Guid(uint32_t a, uint16_t b, uint16_t c, uint16_t d, uint64_t e) {
  Id id;
  for (int i = 0; i < 4; ++i) id[i] = (uint8_t)(a >> (8 * i));
  id[4] = (uint8_t)b;
  id[5] = (uint8_t)(b >> 8);
  id[6] = (uint8_t)c;
  id[7] = (uint8_t)(c >> 8);
  id[8] = (uint8_t)(d >> 8);
  id[9] = (uint8_t)d;
  for (int i = 0; i < 6; ++i) id[10 + i] = (uint8_t)(e >> (8 * (5 - i)));
  return id;
}

// Takes the bytes in stored order. The list must not exceed 16 entries; a shorter one is filled up
// with zeros.
Id Bytes(std::initializer_list<uint8_t> b) {
  Id id{};
  size_t i = 0;
  for (uint8_t v : b) id[i++] = v;
  return id;
}

const Id kContainerId = Guid(0x7A86A940, 0xE91B, 0x11D2, 0xA90A, 0x00AA00B1C1B7ull);
const Id kHeaderSharpening = Guid(0x76A43200, 0x17A2, 0x11D4, 0xA90A, 0x00AA00B1C1B7ull);
const Id kHeaderCurves1 = Guid(0x76A43201, 0x17A2, 0x11D4, 0xA90A, 0x00AA00B1C1B7ull);
const Id kHeaderCurves2 = Guid(0x76A43202, 0x17A2, 0x11D4, 0xA90A, 0x00AA00B1C1B7ull);
const Id kHeaderExposure = Guid(0x76A43203, 0x17A2, 0x11D4, 0xA90A, 0x00AA00B1C1B7ull);
const Id kHeaderWhiteBalance = Guid(0x76A43204, 0x17A2, 0x11D4, 0xA90A, 0x00AA00B1C1B7ull);
const Id kHeaderVignette = Guid(0x76A43205, 0x17A2, 0x11D4, 0xA90A, 0x00AA00B1C1B7ull);
const Id kValueFlip = Guid(0x76A43206, 0x17A2, 0x11D4, 0xA90A, 0x00AA00B1C1B7ull);
const Id kValueRotation = Guid(0x76A43207, 0x17A2, 0x11D4, 0xA90A, 0x00AA00B1C1B7ull);
const Id kHeaderNoise = Guid(0x753DCBC0, 0x6D37, 0x11D4, 0xA90A, 0x00AA00B1C1B7ull);
const Id kHeaderLumevo = Guid(0x7E085351, 0xCB4F, 0x4C4F, 0xA041, 0x8034553C57E5ull);
const Id kHeaderGeometry = Guid(0x770DD345, 0x6EA3, 0x4E1E, 0xA4BE, 0xCFC18EB5B747ull);
const Id kHeaderRedEye = Bytes({0x4f, 0xa4, 0x28, 0xfe, 0xd4, 0x3d, 0x4c, 0x62, 0x90, 0xc9, 0xd0, 0x55, 0x8a, 0xe1, 0xb9, 0x5d});
const Id kHeaderDust = Bytes({0x45, 0x3a, 0x44, 0xfe, 0x92, 0xa7, 0x4c, 0x83, 0x8a, 0x27, 0xf7, 0xd7, 0x6a, 0xe2, 0x9e, 0x0b});
const Id kHeaderFisheye = Bytes({0xf5, 0x16, 0xdd, 0xf6, 0x47, 0x43, 0x4c, 0x99, 0x86, 0x61, 0xbd, 0x9b, 0x50, 0xa7, 0xe7, 0x77});
const Id kHeaderCurves3 = Bytes({0x5e, 0xe8, 0x8a, 0x00, 0x36, 0x18, 0x11, 0xd4, 0xb6, 0x6d, 0x00, 0x50, 0xda, 0x5a, 0x1d, 0x0d});
const Id kText = Bytes({0x40, 0x29, 0x46, 0x24, 0x1e, 0xe7, 0xd4, 0x11, 0xbf, 0xf7, 0x00, 0x01, 0x03, 0x20, 0x81, 0x45});
const Id kByteBlock = Guid(0x9EF5F6E0, 0x158D, 0x11D6, 0xBFF7, 0x00D0B7924146ull);
const Id kOutputOptions = Guid(0x743D8F01, 0xB984, 0x11D4, 0xBFF7, 0x000103208145ull);
const Id kDustRecord = Guid(0xF852757D, 0x654C, 0x460B, 0x9D02, 0x64665E45696Bull);

// Ties a header chunk's id to its part bit.
struct HeaderPart {
  const Id* id;
  uint32_t bit;
};
// Searched by ReadVersion2. A part added here also needs a case in the switch there, or its flag
// is reported as read without being stored.
const HeaderPart kHeaders[] = {
    {&kHeaderSharpening, CZrImageProcSet::kPartSharpening}, {&kHeaderCurves1, CZrImageProcSet::kPartCurves1},
    {&kHeaderCurves2, CZrImageProcSet::kPartCurves2},       {&kHeaderExposure, CZrImageProcSet::kPartExposure},
    {&kHeaderWhiteBalance, CZrImageProcSet::kPartWhiteBalance}, {&kHeaderVignette, CZrImageProcSet::kPartVignette},
    {&kHeaderNoise, CZrImageProcSet::kPartNoise},           {&kHeaderLumevo, CZrImageProcSet::kPartLumevo},
    {&kHeaderGeometry, CZrImageProcSet::kPartGeometry},     {&kHeaderRedEye, CZrImageProcSet::kPartRedEye},
    {&kHeaderDust, CZrImageProcSet::kPartDust},             {&kHeaderFisheye, CZrImageProcSet::kPartFisheye},
    {&kHeaderCurves3, CZrImageProcSet::kPartCurves3},
};

// Both sides must have 16 readable bytes; callers check the remaining size first.
bool Same(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 16) == 0; }
bool Same(const uint8_t* a, const Id& b) { return std::memcmp(a, b.data(), 16) == 0; }

const uint32_t kAll = 0xFFFFFFFFu;
// A selection mask of 0 selects every part.
uint32_t AllWhenZero(uint32_t mask) { return mask ? mask : kAll; }

// Writes one chunk framed as id, u16 version, u32 length counting itself.
class ChunkWriter {
 public:
  // Keeps a reference, so the writer must outlive this object.
  explicit ChunkWriter(CZrStateWriter& w) : m_w(w) {}
  // The frame of a chunk whose content (length - 4 bytes) follows.
  void Begin(const Id& id, uint32_t length) {
    m_w.Bytes(id.data(), 16);
    m_w.U16(1);
    // The length includes its own 4 bytes: a chunk with 2 bytes of content has length 6 and takes
    // 18 + 6 = 24 bytes in all.
    m_w.U32(length);
  }
  void Header(const Id& id, uint8_t flag) {
    Begin(id, 5);
    m_w.U8(flag);
  }

 private:
  CZrStateWriter& m_w;
};

}  // namespace

const uint8_t* CZrImageProcSet::GetStateID() const { return kContainerId.data(); }

CZrImageProcSet::CZrImageProcSet() {}

// Attached records are not deleted here; whoever attached them keeps responsibility for them.
CZrImageProcSet::~CZrImageProcSet() {}

// Also runs with a null buffer and size 0 to find the size needed, as Save does. The done and
// left-out masks are renewed on each run, so they describe the latest one.
int32_t CZrImageProcSet::Write(uint8_t* buffer, int32_t size) {
  const uint32_t RM = AllWhenZero(m_recordMask);
  const uint32_t HM = AllWhenZero(m_headerMask);
  m_recordsDone = 0;
  m_headersDone = 0;
  m_leftOut = 0;
  uint32_t records = 0, headers = 0;
  CZrStateWriter w(buffer, size);
  ChunkWriter chunk(w);
  w.Begin(kContainerId.data(), kVersion);

  auto header = [&](const Id& id, uint32_t bit, uint8_t flag) {
    chunk.Header(id, flag);
    headers |= bit;
  };
  // Headers of the curve and sharpening parts go in under a zero mask only
  // when their record is attached.
  auto attachedHeader = [&](const Id& id, uint32_t bit, uint8_t flag, const void* record) {
    // With a nonzero mask the bit alone decides, even if no record is attached.
    if (m_headerMask ? (m_headerMask & bit) != 0 : record != nullptr) header(id, bit, flag);
  };
  auto maskedHeader = [&](const Id& id, uint32_t bit, uint8_t flag) {
    if (HM & bit) header(id, bit, flag);
  };
  auto record = [&](IZrState* rec, uint32_t bit) {
    // A part that is absent or not selected is passed over without being noted in m_leftOut.
    if (!rec || !(RM & bit)) return;
    // A record that would not fit a 16-bit chunk size is left out: storing
    // it would corrupt every part after it.
    int32_t need = rec->GetSize();
    if (need <= 0 || need > kMaxChunk) {
      m_leftOut |= bit;
      return;
    }
    w.Nested(*rec);
    records |= bit;
  };

  attachedHeader(kHeaderSharpening, kPartSharpening, m_sharpeningFlag, m_sharpening);
  record(m_sharpening, kPartSharpening);
  attachedHeader(kHeaderCurves1, kPartCurves1, m_curves1Flag, m_curves1);
  // All curve groups share one id, and the reader tells them apart only by the index inside the
  // record. It must be set before the record is written.
  if (m_curves1 && (RM & kPartCurves1)) m_curves1->SetGroupIndex(1);
  record(m_curves1, kPartCurves1);
  attachedHeader(kHeaderCurves2, kPartCurves2, m_curves2Flag, m_curves2);
  if (m_curves2 && (RM & kPartCurves2)) m_curves2->SetGroupIndex(2);
  record(m_curves2, kPartCurves2);
  if (RM & kPartFlip) {
    chunk.Begin(kValueFlip, 5);
    w.U8(m_flip);
    records |= kPartFlip;
  }
  if (RM & kPartRotation) {
    chunk.Begin(kValueRotation, 6);
    w.I16(m_rotation);
    records |= kPartRotation;
  }
  maskedHeader(kHeaderLumevo, kPartLumevo, m_lumevoFlag);
  record(m_lumevo, kPartLumevo);
  // Written whatever the header mask says; ReadVersion2 likewise takes this flag without asking
  // the mask.
  header(kHeaderGeometry, kPartGeometry, m_geometryFlag);
  maskedHeader(kHeaderDust, kPartDust, m_dustFlag);
  record(m_dust, kPartDust);
  record(m_geometry, kPartGeometry);
  maskedHeader(kHeaderExposure, kPartExposure, m_exposureFlag);
  record(m_exposure, kPartExposure);
  maskedHeader(kHeaderWhiteBalance, kPartWhiteBalance, m_whiteBalanceFlag);
  record(m_whiteBalance, kPartWhiteBalance);
  maskedHeader(kHeaderNoise, kPartNoise, m_noiseFlag);
  record(m_noise, kPartNoise);
  maskedHeader(kHeaderFisheye, kPartFisheye, m_fisheyeFlag);
  record(m_fisheye, kPartFisheye);
  if ((RM & kPartByteBlock) && !m_byteBlock.empty()) {
    // The limit applies to the whole chunk, so the 22 bytes of id, version and length count too.
    if (m_byteBlock.size() + 22 > (size_t)kMaxChunk) {
      m_leftOut |= kPartByteBlock;
    } else {
      chunk.Begin(kByteBlock, (uint32_t)m_byteBlock.size() + 4);
      w.Bytes(m_byteBlock.data(), (int32_t)m_byteBlock.size());
      records |= kPartByteBlock;
    }
  }
  record(m_leGeneral, kPartLEGeneral);
  maskedHeader(kHeaderVignette, kPartVignette, m_vignetteFlag);
  record(m_vignette, kPartVignette);
  maskedHeader(kHeaderRedEye, kPartRedEye, m_redEyeFlag);
  record(m_redEye, kPartRedEye);
  if (RM & kPartOutputOptions) {
    // 4 bytes of length and seven 32-bit values: 4 + 28 = 32.
    chunk.Begin(kOutputOptions, 32);
    for (uint32_t v : m_outputOptions) w.U32(v);
    records |= kPartOutputOptions;
  }
  m_recordsDone = records;
  m_headersDone = headers;
  return w.Finish();
}

// Needs m_rotation to be final, so both readers set the geometry bytes aside and call this after
// their other parts.
void CZrImageProcSet::ReadGeometry(const uint8_t* data, int32_t size, int32_t width, int32_t height) {
  const uint32_t RM = AllWhenZero(m_recordMask);
  if (!data || !m_geometry || !(RM & kPartGeometry)) return;
  // A quarter turn swaps the image sides: 6000 x 4000 at 90 or -90 degrees is handed on as 4000 x
  // 6000.
  if (m_rotation % 180 == 0)
    m_geometry->ReadSettings(data, size, (uint32_t)width, (uint32_t)height);
  else
    m_geometry->ReadSettings(data, size, (uint32_t)height, (uint32_t)width);
  m_recordsDone |= kPartGeometry;
}

int32_t CZrImageProcSet::ReadSettings(const uint8_t* buffer, int32_t size, int32_t width, int32_t height) {
  // Assume refusal until a reader gets to its end; each early return then leaves the mark set, and
  // Load reports it.
  m_refused = true;
  // A null buffer has nothing to read, whatever size it claims.
  if (size < 16 || !buffer) return 0;
  // These are cleared before the id is checked, so a buffer with a foreign id resets them as well.
  m_geometryFlag = 0;
  m_recordsDone = 0;
  m_headersDone = 0;
  m_readMarker = 1;
  if (!Same(buffer, kContainerId)) return 0;
  uint16_t version = size >= 18 ? ZrLoadU16(buffer + 16) : 0;
  if (version == 1) return ReadVersion1(buffer, size, width, height);
  if (version == 2) return ReadVersion2(buffer, size, width, height);
  // Any other version: the header, as far as the record holds it.
  m_refused = false;
  // Such a record is accepted with no settings taken from it. Version 3 in a 20-byte buffer
  // returns 20, in a longer one 22.
  return std::min<int32_t>(version >= 2 ? 22 : 18, size);
}

// Reads the fixed layout of version 1: three times a flag byte, a size and a part, then the
// geometry with its size, flip, rotation and two white balance multipliers. There are no ids, so
// each field is found only by the sizes before it, and the position must advance even if a field
// is missing or not selected.
int32_t CZrImageProcSet::ReadVersion1(const uint8_t* buffer, int32_t size, int32_t width, int32_t height) {
  const uint32_t RM = AllWhenZero(m_recordMask);
  const uint32_t HM = AllWhenZero(m_headerMask);
  // Positions are 64-bit so that adding a stored 32-bit size cannot wrap around and pass the end
  // checks.
  const int64_t end = size;

  // First pass: every part size must be one a chunk could hold.
  {
    int64_t at = 18;
    for (int part = 0; part < 4; ++part) {
      // The fourth part, the geometry, has no flag byte before it.
      if (part < 3) at += 1;
      if (at + 4 > end) break;
      uint32_t s = ZrLoadU32(buffer + at);
      if (s > (uint32_t)kMaxChunk) return 0;
      at += 4 + s;
    }
  }

  int64_t at = 18;
  auto flag = [&](uint8_t* target, uint32_t bit) {
    if (at + 1 <= end && (HM & bit)) {
      *target = buffer[at];
      m_headersDone |= bit;
    }
    at += 1;
  };
  // Returns the part's bytes when they are all present.
  auto part = [&](int64_t* partSize) -> const uint8_t* {
    uint32_t s = 0;
    if (at + 4 <= end) s = ZrLoadU32(buffer + at);
    at += 4;
    *partSize = s;
    // A part cut off by the end of the buffer gives null, but the position still moves past it, so
    // the fields that follow count as missing too.
    const uint8_t* p = (at + s <= end) ? buffer + at : nullptr;
    at += s;
    return p;
  };
  auto hand = [&](IZrState* rec, uint32_t bit, const uint8_t* p, int64_t s) {
    if (p && rec && (RM & bit)) {
      rec->Read(p, (int32_t)s);
      m_recordsDone |= bit;
    }
  };
  int64_t s = 0;
  flag(&m_sharpeningFlag, kPartSharpening);
  const uint8_t* p = part(&s);
  hand(m_sharpening, kPartSharpening, p, s);
  flag(&m_curves1Flag, kPartCurves1);
  p = part(&s);
  hand(m_curves1, kPartCurves1, p, s);
  flag(&m_curves2Flag, kPartCurves2);
  p = part(&s);
  hand(m_curves2, kPartCurves2, p, s);
  int64_t geometrySize = 0;
  // Kept for later: the rotation that ReadGeometry depends on is stored after it.
  const uint8_t* geometry = part(&geometrySize);
  if (at + 1 <= end && (RM & kPartFlip)) {
    m_flip = buffer[at];
    m_recordsDone |= kPartFlip;
  }
  at += 1;
  if (at + 2 <= end && (RM & kPartRotation)) {
    m_rotation = (int16_t)ZrLoadU16(buffer + at);
    m_recordsDone |= kPartRotation;
  }
  at += 2;
  ReadGeometry(geometry, (int32_t)geometrySize, width, height);
  // Neutral values first; multipliers found below replace them one by one, so if only red is
  // present blue stays at 1.0.
  if (at <= end && m_whiteBalance && (RM & kPartWhiteBalance)) {
    m_whiteBalance->m_mode = CZrWBAdjustment::kModeCamera;
    m_whiteBalance->m_red = 1.0;
    m_whiteBalance->m_blue = 1.0;
  }
  double* multipliers[2] = {m_whiteBalance ? &m_whiteBalance->m_red : nullptr,
                            m_whiteBalance ? &m_whiteBalance->m_blue : nullptr};
  for (int i = 0; i < 2; ++i) {
    // A factor of 0 in m_legacyWB turns the conversion off for that multiplier. Otherwise a stored
    // 2.0 with a factor of 0.5 becomes 1.0.
    if (at + 8 <= end && m_legacyWB[i] != 0.0 && m_whiteBalance && (RM & kPartWhiteBalance)) {
      *multipliers[i] = ZrLoadF64(buffer + at) * m_legacyWB[i];
      m_whiteBalance->m_mode = 1;
      m_recordsDone |= kPartWhiteBalance;
      if (HM & kPartWhiteBalance) {
        m_whiteBalanceFlag = 1;
        m_headersDone |= kPartWhiteBalance;
      }
    }
    at += 8;
  }
  m_refused = false;
  // A shortened record moves the position past the end, so the count returned is held to the
  // buffer size.
  return at > end ? (int32_t)end : (int32_t)at;
}

// Reads a chunked record in two passes, the first only checking. The record may claim more bytes
// than the buffer has: chunks that are cut off are then used as far as their type allows.
int32_t CZrImageProcSet::ReadVersion2(const uint8_t* buffer, int32_t size, int32_t width, int32_t height) {
  const uint32_t RM = AllWhenZero(m_recordMask);
  const uint32_t HM = AllWhenZero(m_headerMask);
  const int64_t have = size;
  // Without its length field the record holds no chunks and counts the bytes
  // it has; the checks after the chunks still run.
  const bool haveLength = have >= 22;
  const uint32_t storedLength = haveLength ? ZrLoadU32(buffer + 18) : 0;
  // The length counts its own 4 bytes, so less than 4 is impossible; exactly 4 is a container
  // without chunks.
  if (haveLength && storedLength < 4) return 0;
  // With no length field, end is 22 and neither loop finds room for a chunk frame.
  const int64_t end = haveLength ? 18 + (int64_t)storedLength : 22;  // end of the record by its own length

  // First pass: every chunk that is there must frame itself inside the
  // record and within a 16-bit size; a record that lies is refused before
  // anything is changed.
  for (int64_t at = 22; at + 22 <= end && at + 22 <= have;) {
    uint32_t length = ZrLoadU32(buffer + at + 18);
    int64_t chunk = 18 + (int64_t)length;
    // A length below 4 would make the payload negative. Length 5 gives a chunk of 23 bytes with 1
    // byte of payload.
    if (length < 4 || chunk > kMaxChunk || at + chunk > end) return 0;
    at += chunk;
  }

  // Done only after the check pass, so a refused record does not cost the present curves.
  if (m_resetCurves) {
    if (m_curves1 && (m_recordMask == 0 || (m_recordMask & kPartCurves1))) m_curves1->ResetAll(1);
    if (m_curves2 && (m_recordMask == 0 || (m_recordMask & kPartCurves2))) m_curves2->ResetAll(1);
  }

  const uint8_t* geometry = nullptr;
  int32_t geometrySize = 0;
  int64_t at = 22;
  while (at + 22 <= end) {
    if (at + 22 > have) {
      at = end;  // the rest of the record is not there
      break;
    }
    const uint8_t* c = buffer + at;
    const int64_t chunk = 18 + (int64_t)ZrLoadU32(c + 18);
    // Records, text and the byte block need the complete chunk; flags and plain values need only
    // their own bytes to be present.
    const bool whole = at + chunk <= have;
    const int32_t payload = (int32_t)(chunk - 22);
    // Bytes of the chunk that are present after its 22-byte frame.
    const int64_t present = (have - at - 22) < payload ? (have - at - 22) : payload;

    bool handled = false;
    for (const HeaderPart& h : kHeaders) {
      if (!Same(c, *h.id)) continue;
      handled = true;
      if (present >= 1) {
        uint8_t v = c[22];
        // Taken without regard to the header mask and not reported in m_headersDone.
        if (h.bit == kPartGeometry) {
          m_geometryFlag = v;
        } else if (HM & h.bit) {
          switch (h.bit) {
            case kPartSharpening: m_sharpeningFlag = v; break;
            case kPartCurves1: m_curves1Flag = v; break;
            case kPartCurves2: m_curves2Flag = v; break;
            case kPartCurves3: m_curves3Flag = v; break;
            case kPartExposure: m_exposureFlag = v; break;
            case kPartWhiteBalance: m_whiteBalanceFlag = v; break;
            case kPartVignette: m_vignetteFlag = v; break;
            case kPartNoise: m_noiseFlag = v; break;
            case kPartLumevo: m_lumevoFlag = v; break;
            case kPartRedEye: m_redEyeFlag = v; break;
            case kPartDust: m_dustFlag = v; break;
            case kPartFisheye: m_fisheyeFlag = v; break;
          }
          m_headersDone |= h.bit;
        }
      }
      break;
    }
    // Header chunks are finished at this point; the empty branch keeps them out of the comparisons
    // below.
    if (handled) {
    } else if (Same(c, kValueFlip)) {
      if (present >= 1 && (RM & kPartFlip)) {
        m_flip = c[22];
        m_recordsDone |= kPartFlip;
      }
    } else if (Same(c, kValueRotation)) {
      if (present >= 2 && (RM & kPartRotation)) {
        m_rotation = (int16_t)ZrLoadU16(c + 22);
        m_recordsDone |= kPartRotation;
      }
    } else if (Same(c, kOutputOptions)) {
      m_outputOptionsVersion = ZrLoadU16(c + 16);
      // All seven values or none: a chunk with fewer than 28 payload bytes leaves the options
      // unchanged.
      if (present >= 28 && (RM & kPartOutputOptions)) {
        for (int i = 0; i < 7; ++i) m_outputOptions[i] = ZrLoadU32(c + 22 + 4 * i);
        m_recordsDone |= kPartOutputOptions;
      }
    } else if (Same(c, kText)) {
      if (whole && (HM & kPartText)) {
        // The text ends at its first NUL or at the end of the payload.
        const char* t = (const char*)(c + 22);
        size_t n = 0;
        while (n < (size_t)payload && t[n] != '\0') ++n;
        m_text.assign(t, n);
        m_recordsDone |= kPartText;
      }
    } else if (Same(c, kByteBlock)) {
      if (whole && (HM & kPartByteBlock)) {
        // Running out of memory costs only this block; the remaining chunks are still read.
        try {
          m_byteBlock.assign(c + 22, c + 22 + payload);
          m_recordsDone |= kPartByteBlock;
        } catch (const std::bad_alloc&) {
          m_byteBlock.clear();
        }
      }
    } else {
      IZrState* rec = nullptr;
      uint32_t bit = 0;
      if (Same(c, CZrSizeRes::StateId())) {
        if (whole) {
          // Only remembered, so a rotation chunk may come before or after it. If there are several
          // geometry chunks, the last complete one counts.
          geometry = c;
          geometrySize = (int32_t)chunk;
        }
      } else if (Same(c, CZrLutGroup::StateId())) {
        if (whole) {
          // The target is not known until the group index has been read, so the record goes into a
          // temporary group first and is read again into the right one. Any index other than 1 to
          // 3 leaves rec null and the chunk is skipped.
          CZrLutGroup probe;
          probe.Read(c, (int32_t)chunk);
          switch (probe.GetGroupIndex()) {
            case 1: rec = m_curves1; bit = kPartCurves1; break;
            case 2: rec = m_curves2; bit = kPartCurves2; break;
            case 3: rec = m_curves3; bit = kPartCurves3; break;
            default: break;
          }
        }
      } else {
        struct Known {
          const uint8_t* id;
          IZrState* rec;
          uint32_t bit;
        };
        // Built from the members at this moment, since a record pointer may be null if that part
        // is not attached.
        const Known known[] = {
            {CZrUSMList::StateId(), m_sharpening, kPartSharpening},
            {CZrExposureAdjustment::StateId(), m_exposure, kPartExposure},
            {CZrWBAdjustment::StateId(), m_whiteBalance, kPartWhiteBalance},
            {CZrNoiseReduction::StateId(), m_noise, kPartNoise},
            {CZrVignette::StateId(), m_vignette, kPartVignette},
            {CZrLEGeneral::StateId(), m_leGeneral, kPartLEGeneral},
            {CZrLumevo::StateId(), m_lumevo, kPartLumevo},
            {CZrFisheye::StateId(), m_fisheye, kPartFisheye},
            {CZrRedEyeReduction::StateId(), m_redEye, kPartRedEye},
            {kDustRecord.data(), m_dust, kPartDust},
        };
        for (const auto& k : known) {
          if (Same(c, k.id)) {
            if (whole) {
              rec = k.rec;
              bit = k.bit;
            }
            break;
          }
        }
      }
      // Unknown ids, parts not attached and parts not selected end here without effect.
      if (rec && (RM & bit)) {
        rec->Read(c, (int32_t)chunk);
        m_recordsDone |= bit;
      }
    }
    // Moves on by the stored length even if nothing was taken; the first pass has made sure that
    // this is at least 22.
    at += chunk;
  }

  // Both calls need the finished chunk loop: the geometry needs the rotation, and the conversion
  // needs the channels and done bits from the curve records.
  ReadGeometry(geometry, geometrySize, width, height);
  ConvertCurves();
  // A zero multiplier is replaced together with its partner and the mode, so that no half-valid
  // pair remains.
  if (m_whiteBalance && (RM & kPartWhiteBalance) &&
      (m_whiteBalance->m_red == 0.0 || m_whiteBalance->m_blue == 0.0)) {
    m_whiteBalance->m_mode = CZrWBAdjustment::kModeCamera;
    m_whiteBalance->m_red = 1.0;
    m_whiteBalance->m_blue = 1.0;
  }
  m_refused = false;
  if (!haveLength) return size;
  return (int32_t)(at < have ? at : have);
}

// Brings the first two curve groups to four channels, a master with id 0 and three colours with
// ids 1 to 3. A group that already has four is left alone.
void CZrImageProcSet::ConvertCurves() {
  const uint32_t RM = AllWhenZero(m_recordMask);
  const ZrRGB black = {0, 0, 0}, white = {255, 255, 255};
  const ZrRGB red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};
  m_curvesConverted = 0;
  if (m_curves1 && (RM & kPartCurves1) && m_curves1->GetChannelCount() != 4) {
    // Set only if the group was filled by this read, not if a group attached beforehand was
    // completed.
    if (m_recordsDone & kPartCurves1) m_curvesConverted = 1;
    // Colour channels that are present go first, so that a group with two or three channels does
    // not end up with duplicates.
    m_curves1->RemoveColourChannels();
    // A group read without channels gets its master back first, so that the
    // colour channels never stand in its place.
    if (m_curves1->GetChannelCount() == 0) m_curves1->CreateChannel(0, black, black, black);
    CZrLutChannelBase* master = m_curves1->GetChannel(0);
    // The cast is valid only for a table channel, so a hue channel in this place must be left out.
    if (master && !master->IsHueChannel()) static_cast<CZrLutChannel*>(master)->SetGradientColours(black, white);
    m_curves1->CreateChannel(1, red, black, red);
    m_curves1->CreateChannel(2, green, black, green);
    m_curves1->CreateChannel(3, blue, black, blue);
    m_curves1->ResetAll(0);
  }
  // The second group gets black for all colours and does not affect m_curvesConverted.
  if (m_curves2 && (RM & kPartCurves2) && m_curves2->GetChannelCount() != 4) {
    m_curves2->RemoveColourChannels();
    if (m_curves2->GetChannelCount() == 0) m_curves2->CreateChannel(0, black, black, black);
    for (int32_t id = 1; id <= 3; ++id) m_curves2->CreateChannel(id, black, black, black);
  }
}

// Returns null on success. consumed is optional and is filled in on failure as well.
IPlavexError* CZrImageProcSet::Load(const uint8_t* buffer, int32_t size, int32_t width, int32_t height,
                                    int32_t* consumed) {
  int32_t n = ReadSettings(buffer, size, width, height);
  if (consumed) *consumed = n;
  if (n == 0 || m_refused)
    return IPlavexError::Add(nullptr, zrsrc::kSettingsContainer, __LINE__, 0, zrerr::kBadArgument,
                             "Development settings record refused");
  return nullptr;
}

IPlavexError* CZrImageProcSet::Save(std::vector<uint8_t>* out) {
  if (!out) return IPlavexError::Add(nullptr, zrsrc::kSettingsContainer, __LINE__, 0, zrerr::kBadArgument);
  // A first run without a buffer gives the size and the second fills it, so the settings must not
  // change between the two.
  int32_t need = Write(nullptr, 0);
  try {
    out->assign((size_t)need, 0);
  } catch (const std::bad_alloc&) {
    out->clear();
    return IPlavexError::Add(nullptr, zrsrc::kSettingsContainer, __LINE__, 0, zrerr::kOutOfMemory);
  }
  Write(out->data(), need);
  // The error does not empty out: it then holds a complete record of the parts that did fit.
  if (m_leftOut)
    return IPlavexError::Add(nullptr, zrsrc::kSettingsContainer, __LINE__, 0, zrerr::kBadArgument,
                             "A settings part is too large to be stored");
  return nullptr;
}
