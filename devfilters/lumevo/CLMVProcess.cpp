/*
 * Drives the TRAV library through its two phases by encoding images, rectangles and callbacks into
 * the byte blocks handed to it. A run is one Start call followed by Step calls until m_bRunning
 * falls. StartStatistics begins TRAV at once and leaves its result in m_pStatistics, which
 * StartRender needs; StartRender only lays out bands, and Step begins each of them through
 * BeginRender. m_bStatisticsPhase and m_bBandPending tell Step which of these situations it is in.
 */
#include "devfilters/lumevo/CLMVProcess.h"

#include <cstring>

#include "devfilters/lumevo/LumevoTravRecords.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"
#include "trav/TRAV.h"

using zrlmv::EncodeBlock;
using zrlmv::EncodeRecord;
using zrlmv::StoreU16;
using zrlmv::StoreU32;

namespace {

const long kSrc = CTRAVBase::kErrorSource;
// One band holds at most this much pixel data.
const uint64_t kBandBytes = 33554432;

bool BitsAccepted(long bits) { return bits == 8 || bits == 10 || bits == 12 || bits == 14 || bits == 16; }
bool TypeAccepted(long type) { return type >= trav::kMinType && type <= trav::kMaxType; }

bool SpaceAccepted(long cs) {
  return cs == long(plavex::kCsGrey8) || cs == long(plavex::kCsGrey16) || cs == long(plavex::kCsRgb8) ||
         cs == long(plavex::kCsRgb16);
}

// An all-zero rectangle stands for the whole source; any other must lie
// inside it, not inverted.
IPlavexError* CheckRect(const PlavexRect* rect, long w, long h, PlavexRect* out) {
  // A missing rectangle counts as the whole source too. An empty one away from the origin, such as
  // 5, 5, 5, 5, passes here and is refused by the minimum size test in the Start methods.
  if (!rect || (rect->left == 0 && rect->top == 0 && rect->right == 0 && rect->bottom == 0)) {
    *out = PlavexRect{0, 0, w, h};
    return nullptr;
  }
  if (rect->left > rect->right || rect->top > rect->bottom || rect->left < 0 || rect->top < 0 || rect->right > w ||
      rect->bottom > h)
    return PLAVEX_NEW(kSrc, 0, zrerr::kBadRect);
  *out = *rect;
  return nullptr;
}

uint16_t ResolutionWord(double resolution) {
  // Written as a negation so that NaN also gives 0; converting NaN or an oversized value to an
  // integer is undefined. 300.7 becomes 300 and 70000 becomes 65535.
  if (!(resolution > 0)) return 0;
  if (resolution >= 65535) return 65535;
  return static_cast<uint16_t>(resolution);
}

// A plain cast would wrap, turning 300 into 44; here it becomes 255, and -5 becomes 0.
uint8_t Saturated(long v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

// Both phases call this before anything else is encoded, since the source record and resolution it
// stores are read back later by FillCommonSetup and BeginRender. An unsupported colour space is
// refused before either is changed.
IPlavexError* CLMVProcess::SetSourceRecord(const IPlavexDataSource* source, long* width, long* height,
                                           long* colorSpace) {
  long w = 0, h = 0, cs = 0;
  double resolution = 0;
  IPlavexError* err = source->GetSize(&w, &h);
  if (!err) err = source->GetResolution(&resolution);
  if (!err) err = source->GetColorSpace(&cs);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (!SpaceAccepted(cs)) return PLAVEX_NEW(kSrc, 0, zrerr::kColorSpace);
  m_dResolution = resolution;
  EncodeRecord(m_source,
               zrlmv::ImageRecord{source, trav::kKindSource, w, h, h - 1, static_cast<uint32_t>(cs) >> 24,
                                  plavex::ColorSpaceChannels(static_cast<uint32_t>(cs)) == 3},
               &m_chrono);
  *width = w;
  *height = h;
  *colorSpace = cs;
  return nullptr;
}

// Clears the block first, so fields that the caller does not fill stay zero. m_source,
// m_dResolution and m_bFlag must be set beforehand.
void CLMVProcess::FillCommonSetup(uint8_t* setup) const {
  std::memset(setup, 0, trav::kSetupSize);
  StoreU16(setup + trav::kSetSize, trav::kSetupSize);
  StoreU32(setup + trav::kSetOne, 1);
  StoreU32(setup + trav::kSetOneToo, 1);
  StoreU32(setup + trav::kSetSixteen, 16);
  StoreU16(setup + trav::kSetResolution, ResolutionWord(m_dResolution));
  StoreU32(setup + trav::kSetLastRow, zrlmv::LoadU32(m_source + trav::kRecLastRow));
  StoreU32(setup + trav::kSetFlag, m_bFlag ? 1 : 0);
  StoreU32(setup + trav::kSetFlagByte, m_bFlag);
  StoreU32(setup + trav::kSetReadRows, ZrPtrToWord(reinterpret_cast<const void*>(&ReadRowsCallback)));
  StoreU32(setup + trav::kSetWriteRows, ZrPtrToWord(reinterpret_cast<const void*>(&WriteRowsCallback)));
}

IPlavexError* CLMVProcess::StartStatistics(const IPlavexDataSource* source, bool flag, long bits, long type,
                                           const PlavexRect* rect) {
  return PLAVEX_ADD(kSrc, BeginStatistics(source, flag, bits, type, rect));
}

// m_bRunning is raised only at the end, so a failure on the way does not block another start.
IPlavexError* CLMVProcess::BeginStatistics(const IPlavexDataSource* source, bool flag, long bits, long type,
                                           const PlavexRect* rect) {
  if (!source) return PLAVEX_NEW(kSrc, 0, zrerr::kNoSource);
  if (m_bRunning) return PLAVEX_NEW(kSrc, 0, zrerr::kNoObject);
  if (!TypeAccepted(type) || !BitsAccepted(bits)) return PLAVEX_NEW(kSrc, 0, zrerr::kNotAvailable);
  long w = 0, h = 0, cs = 0;
  IPlavexError* err = SetSourceRecord(source, &w, &h, &cs);
  if (err) return err;
  if (!m_pStatistics && (err = m_pManager->CreateImage(&m_pStatistics, IPlavexImage::kUsagePlain)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  if ((err = Open(type)) != nullptr) return err;
  PlavexRect r;
  if ((err = CheckRect(rect, w, h, &r)) != nullptr) return err;
  const long minimum = m_bBanded ? 16 : 512;
  if (r.right - r.left < minimum || r.bottom - r.top < minimum) return PLAVEX_NEW(kSrc, 0, zrerr::kNotReady);

  m_bFlag = flag ? 1 : 0;
  uint8_t setup[trav::kSetupSize];
  FillCommonSetup(setup);
  FillMemoryCallbacks(setup);
  StoreU32(setup + trav::kSetRun, 0);
  EncodeBlock(setup + trav::kSetStatSource, m_source, w, h, trav::kModeImage, r);
  uint8_t result[trav::kResultSize] = {};
  StoreU16(result, trav::kResultSize);
  void* errorOut = nullptr;
  if ((err = StatusToError(TRAVInit(m_pObject, setup, result, &errorOut), errorOut)) != nullptr) return err;

  // TRAVInit answers with the size it wants for the statistics image. Only now can the image be
  // sized and described to TRAV, and this has to happen before TRAVBegin starts the work.
  const long sw = static_cast<int32_t>(zrlmv::LoadU32(result + trav::kResWidth));
  const long sh = static_cast<int32_t>(zrlmv::LoadU32(result + trav::kResHeight));
  if ((err = m_pStatistics->SetColorSpace(plavex::kCsGrey16)) != nullptr ||
      (err = m_pStatistics->SetSize(sw, sh)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  EncodeRecord(m_statistics, zrlmv::ImageRecord{m_pStatistics, trav::kKindStatistics, sw, sh, 0, 16, false},
               &m_chrono);
  uint8_t block[trav::kBlockSize];
  EncodeBlock(block, m_statistics, sw, sh, trav::kModeStatistics, PlavexRect{0, 0, sw, sh});
  if ((err = PlainStatusToError(TRAVSetStatisticsImageInfo(m_pObject, block))) != nullptr) return err;
  if ((err = StatusToError(TRAVBegin(m_pObject, &errorOut), errorOut)) != nullptr) return err;
  m_bRunning = true;
  m_bStatisticsPhase = true;
  m_bBandPending = false;
  return nullptr;
}

// Checks the input, shapes the destination and divides the area into bands, but begins none of
// them; the first Step does that. The caller must have completed the statistics phase, because the
// test below only sees whether the statistics image exists.
IPlavexError* CLMVProcess::StartRender(const IPlavexDataSource* source, long a, long b, long c,
                                       IPlavexImage* destination, bool flag, long bits, long type,
                                       bool wholeSizeDestination, const PlavexRect* rect) {
  if (!source || !destination || !m_pStatistics) return PLAVEX_NEW(kSrc, 0, zrerr::kNoSource);
  if (m_bRunning) return PLAVEX_NEW(kSrc, 0, zrerr::kNoObject);
  if (!TypeAccepted(type) || !BitsAccepted(bits)) return PLAVEX_NEW(kSrc, 0, zrerr::kNotAvailable);
  long w = 0, h = 0, cs = 0;
  IPlavexError* err = SetSourceRecord(source, &w, &h, &cs);
  if (err) return err;
  m_nA = a;
  m_nB = b;
  m_nC = c;
  m_bFlag = flag ? 1 : 0;
  m_bWholeSize = wholeSizeDestination ? 1 : 0;
  PlavexRect r;
  if ((err = CheckRect(rect, w, h, &r)) != nullptr) return err;
  const long minimum = m_bBanded ? 16 : 24;
  if (r.right - r.left < minimum || r.bottom - r.top < minimum) return PLAVEX_NEW(kSrc, 0, zrerr::kNotReady);
  m_rcRender = r;

  // The destination takes the source's depth and channels, and its size.
  const uint32_t sourceBits = static_cast<uint32_t>(cs) >> 24;
  const bool rgb = plavex::ColorSpaceChannels(static_cast<uint32_t>(cs)) == 3;
  // A whole-size destination keeps source coordinates. Otherwise it holds just the area: columns
  // 100 to 300 give a width of 200.
  const long dw = wholeSizeDestination ? w : r.right - r.left;
  const long dh = wholeSizeDestination ? h : r.bottom - r.top;
  long destW = 0, destH = 0, destCs = 0;
  if ((err = destination->GetSize(&destW, &destH)) != nullptr ||
      (err = destination->GetColorSpace(&destCs)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  const long wantCs = sourceBits <= 8 ? long(rgb ? plavex::kCsRgb8 : plavex::kCsGrey8)
                                      : long(rgb ? plavex::kCsRgb16 : plavex::kCsGrey16);
  if (destW != dw || destH != dh || destCs != wantCs) {
    if ((err = destination->SetColorSpace(wantCs)) != nullptr || (err = destination->SetSize(dw, dh)) != nullptr)
      return PLAVEX_ADD(kSrc, err);
  }
  if ((err = destination->SetResolution(m_dResolution)) != nullptr) return PLAVEX_ADD(kSrc, err);
  EncodeRecord(m_destination,
               zrlmv::ImageRecord{destination, trav::kKindDestination, dw, dh, 0, sourceBits, rgb}, &m_chrono);

  long sw = 0, sh = 0, scs = 0;
  if ((err = m_pStatistics->GetSize(&sw, &sh)) != nullptr || (err = m_pStatistics->GetColorSpace(&scs)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  if (scs != long(plavex::kCsGrey16)) return PLAVEX_NEW(kSrc, 0, zrerr::kColorSpace);
  EncodeRecord(m_statistics, zrlmv::ImageRecord{m_pStatistics, trav::kKindStatistics, sw, sh, 0, 16, false},
               &m_chrono);

  // Created here but sized band by band in BeginRender; Step destroys it after the last band.
  if (!m_pWork && (err = m_pManager->CreateImage(&m_pWork, IPlavexImage::kUsagePlain)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  if ((err = Open(type)) != nullptr) return err;

  const uint64_t pixelBytes = bits <= 8 ? 3 : 6;
  const uint64_t rw = static_cast<uint64_t>(r.right - r.left), rh = static_cast<uint64_t>(r.bottom - r.top);
  // Subtracting 1 before and adding 1 after the division rounds up, and the minimum size above
  // keeps the product from being zero. With m_bBanded, 6000 by 4000 pixels at 6 bytes make
  // 144000000 bytes, hence 5 bands of 800 rows.
  m_nBandCount = m_bBanded ? static_cast<uint32_t>((pixelBytes * rw * rh - 1) / kBandBytes + 1) : 1;
  m_nBandHeight = static_cast<uint32_t>((rh - 1) / m_nBandCount + 1);
  m_nBandIndex = 0;
  m_bRunning = true;
  m_bBandPending = true;
  m_bStatisticsPhase = false;
  return nullptr;
}

// Spans from the top of the render area to the end of the current band, counting an unfinished
// band as a whole. With 800-row bands from row 0 and m_nBandIndex 1 this is rows 0 to 1600; the
// clamp serves the last band, which may be shorter.
PlavexRect CLMVProcess::GetRenderedRect() const {
  const long bottom = m_rcRender.top + static_cast<long>(m_nBandIndex + 1) * static_cast<long>(m_nBandHeight);
  PlavexRect r = {m_rcRender.left, m_rcRender.top, m_rcRender.right,
                  bottom < m_rcRender.bottom ? bottom : m_rcRender.bottom};
  if (!m_bWholeSize) {
    // Moves the area to the origin of a destination that holds only that area; the sizes must be
    // taken before left and top are cleared.
    r.right -= r.left;
    r.bottom -= r.top;
    r.left = r.top = 0;
  }
  return r;
}

IPlavexError* CLMVProcess::BeginRender(const PlavexRect* band) {
  const long w = static_cast<int32_t>(zrlmv::LoadU32(m_source + trav::kRecWidth));
  const long h = static_cast<int32_t>(zrlmv::LoadU32(m_source + trav::kRecHeight));
  PlavexRect b;
  if (band == &WholeImage()) {
    b = PlavexRect{0, 0, w, h};
  } else {
    if (!band) return PLAVEX_NEW(kSrc, 0, zrerr::kBadRect);
    IPlavexError* err = CheckRect(band, w, h, &b);
    if (err) return err;
  }
  // The work image has kBandMargin extra pixels on each side, and its block below names the inner
  // part, which is as large as the band.
  const long ww = b.right - b.left + 2 * trav::kBandMargin, wh = b.bottom - b.top + 2 * trav::kBandMargin;
  IPlavexError* err = nullptr;
  if ((err = m_pWork->SetColorSpace(plavex::kCsRgb16)) != nullptr || (err = m_pWork->SetSize(ww, wh)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  EncodeRecord(m_work, zrlmv::ImageRecord{m_pWork, trav::kKindWork, ww, wh, 0, 16, true}, &m_chrono);

  uint8_t setup[trav::kSetupSize];
  FillCommonSetup(setup);
  FillMemoryCallbacks(setup);
  StoreU32(setup + trav::kSetRun, 1);
  EncodeBlock(setup + trav::kSetSource, m_source, w, h, trav::kModeImage, b);
  EncodeBlock(setup + trav::kSetWork, m_work, ww, wh, trav::kModeImage,
              PlavexRect{trav::kBandMargin, trav::kBandMargin, ww - trav::kBandMargin, wh - trav::kBandMargin});
  const long sw = static_cast<int32_t>(zrlmv::LoadU32(m_statistics + trav::kRecWidth));
  const long sh = static_cast<int32_t>(zrlmv::LoadU32(m_statistics + trav::kRecHeight));
  EncodeBlock(setup + trav::kSetStatistics, m_statistics, sw, sh, trav::kModeStatistics, PlavexRect{0, 0, sw, sh});
  PlavexRect inDestination = b;
  // The band comes in source coordinates. For a destination that starts at the render area, an
  // area top of 50 turns band row 850 into row 800.
  if (!m_bWholeSize) {
    inDestination = PlavexRect{b.left - m_rcRender.left, b.top - m_rcRender.top, b.right - m_rcRender.left,
                               b.bottom - m_rcRender.top};
  }
  const long dw = static_cast<int32_t>(zrlmv::LoadU32(m_destination + trav::kRecWidth));
  const long dh = static_cast<int32_t>(zrlmv::LoadU32(m_destination + trav::kRecHeight));
  EncodeBlock(setup + trav::kSetDestination, m_destination, dw, dh, trav::kModeImage, inDestination);
  StoreU32(setup + trav::kSetFixed, 0);
  StoreU32(setup + trav::kSetFixed + 4, 0xFFFFFFFFu);
  StoreU32(setup + trav::kSetFixed + 8, 0);
  StoreU32(setup + trav::kSetFixed + 12, 0xFFFFFFFFu);
  StoreU32(setup + trav::kSetBanded, m_bBanded);
  setup[trav::kSetParams] = Saturated(m_nA);
  setup[trav::kSetParams + 1] = Saturated(m_nB);
  setup[trav::kSetParams + 2] = Saturated(m_nC);

  uint8_t result[trav::kResultSize] = {};
  StoreU16(result, trav::kResultSize);
  void* errorOut = nullptr;
  if ((err = StatusToError(TRAVInit(m_pObject, setup, result, &errorOut), errorOut)) != nullptr) return err;
  if ((err = StatusToError(TRAVBegin(m_pObject, &errorOut), errorOut)) != nullptr) return err;
  // Cleared only after TRAVBegin succeeded, so after a failure the band still counts as pending.
  m_bBandPending = false;
  return nullptr;
}

// One call either begins a pending band or runs TRAV for the given steps, never both, so callers
// repeat it until the process is idle.
IPlavexError* CLMVProcess::Step(long* percent, long steps) {
  long dummy = 0;
  if (!percent) percent = &dummy;
  if (m_bRunning && !m_bStatisticsPhase && m_bBandPending) {
    *percent = static_cast<long>(uint64_t(m_nBandIndex) * 100 / m_nBandCount);
    const long top = m_rcRender.top + static_cast<long>(m_nBandIndex * m_nBandHeight);
    const long bottom = top + static_cast<long>(m_nBandHeight);
    const PlavexRect band = {m_rcRender.left, top, m_rcRender.right, bottom < m_rcRender.bottom ? bottom : m_rcRender.bottom};
    return PLAVEX_ADD(kSrc, BeginRender(&band));
  }
  if (!m_bRunning) return PLAVEX_NEW(kSrc, 0, zrerr::kNotFound);
  // TRAV counts progress within one band, and it is scaled over all of them: at 50 in the second
  // of 5 bands, (100 + 50) / 5 gives 30.
  long progress = 0;
  void* errorOut = nullptr;
  const long status = TRAVProcess(m_pObject, steps, &progress, &errorOut);
  if (status == trav::kCallbackFailed && !errorOut) return nullptr;
  IPlavexError* err = StatusToError(status, errorOut);
  if (err) return err;
  *percent = m_bStatisticsPhase ? progress
                                : static_cast<long>((uint64_t(m_nBandIndex) * 100 + uint64_t(progress)) / m_nBandCount);
  if (TRAVComplete(m_pObject) == 0) return nullptr;
  bool more = false;
  if (!m_bStatisticsPhase) {
    ++m_nBandIndex;
    more = m_nBandIndex < m_nBandCount;
  }
  // With another band to go, the run stays open and beginning that band becomes the next Step's
  // task. The flags are settled before TRAVEnd, so they hold even when it reports an error.
  m_bRunning = more;
  m_bBandPending = more;
  err = StatusToError(TRAVEnd(m_pObject, &errorOut), errorOut);
  // The work image goes with the end of the run, while the statistics image stays for further
  // renders.
  if (!m_bRunning && m_pWork) {
    m_pWork->Destroy();
    m_pWork = nullptr;
  }
  return err;
}
