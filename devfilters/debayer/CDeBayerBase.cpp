/*
 * Does the work shared by the mosaic-to-RGB filters: output geometry, point mapping, channel
 * curves, pattern phases and change notifications. Size queries and size changes both go through
 * OutputSize, which takes its scales from the concrete filter. The setters store their state, mark
 * the filter dirty and, if asked to and enabled, notify downstream. New input tables do not reach
 * the curves at once: SetChannelLUTs marks them and PrepareChannelCurves rebuilds them, so it has
 * to run before a tile pass reads a curve. The two static curves are shared by all instances
 * without a lock.
 */
#include "devfilters/debayer/CDeBayerBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kSrc = CDeBayerBase::kErrorTag;
const char kTooSmall[] = "Source too small for the De-Bayer margin";

// Process-wide curves, built once and never freed; the library's callers
// serialise all use.
uint32_t s_squareRoot[CDeBayerBase::kCurveEntries];
// One entry for every 16-bit value, so a uint16_t index cannot leave the table.
uint16_t s_square[65536];
bool s_curvesBuilt = false;

// The constructor and both static getters call this, so the curves can be had without an instance.
// The flag is set last, after both tables are full.
void BuildCurves() {
  if (s_curvesBuilt) return;
  // Values are truncated: entry 1024 becomes 131087, about half the range. The last entry is set
  // apart from the loop so that rounding in pow cannot leave it one short of the maximum.
  for (long i = 0; i < CDeBayerBase::kMaxRaw; ++i)
    s_squareRoot[i] = static_cast<uint32_t>(std::pow(i * (1.0 / 4095), 0.5) * 262143.0);
  s_squareRoot[CDeBayerBase::kMaxRaw] = CDeBayerBase::kMaxEncoded;
  for (long i = 0; i < 65536; ++i) {
    const double t = i * (1.0 / 65535);
    // Here 0.5 is added to round to nearest: 32768 gives 16384.
    s_square[i] = static_cast<uint16_t>(t * t * 65535 + 0.5);
  }
  s_curvesBuilt = true;
}

// Assembled byte by byte, so neither the host's byte order nor the pointer's alignment matters.
uint32_t ReadBigEndian16(const unsigned char* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }

}  // namespace

CDeBayerBase::CDeBayerBase(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1),
      m_nGreenPhase(0),
      m_nRedPhase(0),
      m_crop{0, 0, 0, 0},
      m_bAspect(false),
      m_bPatternValid(false),
      m_nInputBits(0),
      m_nOutputBits(0),
      m_curveState{0, 0, 0} {
  BuildCurves();
  // Each colour starts on the shared curve with state 0, so GetChannelCurve has a curve to return
  // even before any table is set.
  for (int c = 0; c < 3; ++c) m_curves[c] = s_squareRoot;
}

CDeBayerBase::~CDeBayerBase() = default;

const uint16_t* CDeBayerBase::GetSquareCurve() {
  BuildCurves();
  return s_square;
}

const uint32_t* CDeBayerBase::GetSquareRootCurve() {
  BuildCurves();
  return s_squareRoot;
}

// ---------------------------------------------------------------------------
// Geometry

bool CDeBayerBase::ScaledExtent(long source, double scale, long* output) {
  // A source of 112 at scale 0.75 gives 75; one of 12 is refused. The negated comparison below
  // also refuses NaN, the upper bound keeps the cast within a 32-bit long, and *output stays
  // untouched on false.
  if (source <= kMargin) return false;
  const double scaled = scale * static_cast<double>(source - kMargin);
  if (!(scaled >= 1.0) || scaled > 2147483647.0) return false;
  *output = static_cast<long>(scaled);
  return true;
}

IPlavexError* CDeBayerBase::OutputSize(long sourceWidth, long sourceHeight, long* width, long* height) const {
  long w = 0, h = 0;
  if (!ScaledExtent(sourceWidth, GetHorizontalScale(), &w) || !ScaledExtent(sourceHeight, GetVerticalScale(), &h))
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kUnsupported, kTooSmall);
  // The crop can be larger than the area if the source has shrunk since it was set, so it limits
  // the size instead of replacing it: an area of 100 with a crop from 20 to 80 gives 60.
  if (CropValid()) {
    w = std::min(w, m_crop.right - m_crop.left);
    h = std::min(h, m_crop.bottom - m_crop.top);
  }
  *width = w;
  *height = h;
  return nullptr;
}

void CDeBayerBase::GetCropOrigin(long* left, long* top) const {
  const bool valid = CropValid();
  *left = valid ? m_crop.left : 0;
  *top = valid ? m_crop.top : 0;
}

IPlavexError* CDeBayerBase::GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                            long* height) const {
  // No list given means the filter's own sources; CheckSourceColorSpace follows the same rule.
  if (!sources || count <= 0) {
    sources = m_ppSources;
    count = m_nSources;
  }
  const IPlavexDataSource* first;
  long w = 0, h = 0;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetSize(&w, &h);
  if (!err) err = OutputSize(w, h, width, height);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CDeBayerBase::CheckSourceColorSpace(const IPlavexDataSource** sources, long count, long tag) const {
  if (!sources || count <= 0) {
    sources = m_ppSources;
    count = m_nSources;
  }
  const IPlavexDataSource* first;
  long code = 0;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetColorSpace(&code);
  if (err) return PLAVEX_ADD(tag, err);
  if (code != GetRawColorSpace())
    return IPlavexError::Add(nullptr, tag, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  return nullptr;
}

IPlavexError* CDeBayerBase::GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                                  long* colorSpace) const {
  // The source is checked first, so a wrong mosaic produces an error and not an RGB answer;
  // *colorSpace is then left unwritten.
  IPlavexError* err = CheckSourceColorSpace(sources, count, kSrc);
  if (err) return err;
  *colorSpace = plavex::kCsRgb16;
  return nullptr;
}

IPlavexError* CDeBayerBase::FilterSize(const IPlavexDataSource* source, IPlavexDataDestination::ChangeSize* change) {
  if (!change) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // A disabled filter passes its source through, so the change goes on in source sizes,
  // unconverted.
  if (!m_bEnabled) return CPlavexFilterBase::FilterSize(source, change);
  m_bDirty = true;
  IPlavexDataDestination::ChangeSize converted = {0, 0, 0, 0};
  // A source that showed nothing before had an output of 0 x 0; one that
  // shows nothing now is refused rather than reported with a wrapped size.
  IPlavexError* err = OutputSize(change->oldWidth, change->oldHeight, &converted.oldWidth, &converted.oldHeight);
  // The error is released and the old size stays 0 x 0, because OutputSize writes its results only
  // on success.
  if (err) err->Release();
  if ((err = OutputSize(change->newWidth, change->newHeight, &converted.newWidth, &converted.newHeight)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  // The base gets the converted copy; the caller's change keeps its source sizes.
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterSize(source, &converted));
}

IPlavexError* CDeBayerBase::FilterColorSpace(const IPlavexDataSource* source,
                                             IPlavexDataDestination::ChangeColorSpace* change) {
  if (!change) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  IPlavexDataDestination::ChangeColorSpace converted = *change;
  if (m_bEnabled) {
    // Just the raw mosaic code is translated to 16-bit RGB; any other code passes through as it
    // came.
    if (converted.oldColorSpace == GetRawColorSpace()) converted.oldColorSpace = plavex::kCsRgb16;
    if (converted.newColorSpace == GetRawColorSpace()) converted.newColorSpace = plavex::kCsRgb16;
  }
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterColorSpace(source, &converted));
}

// ---------------------------------------------------------------------------
// Point mapping

IPlavexError* CDeBayerBase::FilterPoint(double* x, double* y, const IPlavexDataSource**, long) const {
  // While disabled, output and source coordinates are the same. Otherwise x = 106 at scale 0.75
  // with a crop left of 10 becomes 100 * 0.75 - 10 = 65. The crop needs no validity test here,
  // since it is either all zero or was clamped by SetCropRect.
  if (!m_bEnabled) return nullptr;
  *x = (*x - kBorder) * GetHorizontalScale() - m_crop.left;
  *y = (*y - kBorder) * GetVerticalScale() - m_crop.top;
  return nullptr;
}

IPlavexError* CDeBayerBase::FilterPoint(long* x, long* y, const IPlavexDataSource**, long) const {
  // The cast comes before the crop is subtracted and truncates toward zero, so at scale 0.75 the
  // border column 5 gives -0.75 and lands on 0.
  if (!m_bEnabled) return nullptr;
  *x = static_cast<long>((*x - kBorder) * GetHorizontalScale()) - m_crop.left;
  *y = static_cast<long>((*y - kBorder) * GetVerticalScale()) - m_crop.top;
  return nullptr;
}

IPlavexError* CDeBayerBase::DefilterPoint(double* x, double* y, const IPlavexDataSource**, long) const {
  // The steps of FilterPoint undone in reverse order: 65 + 10 = 75, divided by 0.75 is 100, plus
  // the border is 106.
  if (!m_bEnabled) return nullptr;
  *x = (*x + m_crop.left) / GetHorizontalScale() + kBorder;
  *y = (*y + m_crop.top) / GetVerticalScale() + kBorder;
  return nullptr;
}

IPlavexError* CDeBayerBase::DefilterPoint(long* x, long* y, const IPlavexDataSource**, long) const {
  // Truncation in both directions means a round trip can lose a pixel: at scale 0.75 without a
  // crop, 8 maps to 1 and 1 maps back to 7.
  if (!m_bEnabled) return nullptr;
  *x = static_cast<long>((*x + m_crop.left) / GetHorizontalScale()) + kBorder;
  *y = static_cast<long>((*y + m_crop.top) / GetVerticalScale()) + kBorder;
  return nullptr;
}

IPlavexError* CDeBayerBase::FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const {
  // The first result can be ignored because this class's FilterPoint returns null on every path;
  // an override has to keep to that. The same holds for the other rectangle methods.
  FilterPoint(&rect->left, &rect->top, sources, count);
  return FilterPoint(&rect->right, &rect->bottom, sources, count);
}

IPlavexError* CDeBayerBase::FilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const {
  FilterPoint(&rect->left, &rect->top, sources, count);
  return FilterPoint(&rect->right, &rect->bottom, sources, count);
}

IPlavexError* CDeBayerBase::DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const {
  DefilterPoint(&rect->left, &rect->top, sources, count);
  return DefilterPoint(&rect->right, &rect->bottom, sources, count);
}

IPlavexError* CDeBayerBase::DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const {
  DefilterPoint(&rect->left, &rect->top, sources, count);
  return DefilterPoint(&rect->right, &rect->bottom, sources, count);
}

// ---------------------------------------------------------------------------
// Setters

IPlavexError* CDeBayerBase::NotifyWholeImage() {
  // Asked after the setter has stored its change, so the size is the current one. The rectangle
  // starts at 0, 0 because it is in output coordinates, with the crop already taken off.
  long width = 0, height = 0;
  IPlavexError* err = GetFilteredSize(m_ppSources, m_nSources, &width, &height);
  if (err) return PLAVEX_ADD(kSrc, err);
  PlavexRect whole = {0, 0, width, height};
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyData, &whole));
}

IPlavexError* CDeBayerBase::SetCropRect(const PlavexRect* crop, const PlavexRect* extent, bool notify) {
  long width = 0, height = 0;
  IPlavexError* err = nullptr;
  if (extent) {
    // Only the size of the extent counts, not its position. Without an extent the filter must
    // already have a source to ask.
    width = extent->right - extent->left;
    height = extent->bottom - extent->top;
  } else {
    const IPlavexDataSource* first;
    err = GetFirstSource(&first);
    if (!err) err = first->GetSize(&width, &height);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  long fullWidth = 0, fullHeight = 0;
  // Checked before m_crop is touched, so a source that is too small leaves the old crop in force.
  if (!ScaledExtent(width, GetHorizontalScale(), &fullWidth) || !ScaledExtent(height, GetVerticalScale(), &fullHeight))
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kUnsupported, kTooSmall);

  // The old size has to be taken before m_crop is replaced below; it is 0 x 0 if no crop was ever
  // set.
  IPlavexDataDestination::ChangeSize change = {m_crop.right - m_crop.left, m_crop.bottom - m_crop.top, 0, 0};
  long left = 0, top = 0, w = fullWidth, h = fullHeight;
  if (crop && crop->right > crop->left && crop->bottom > crop->top) {
    // The position is clamped apart from the width, so a crop that sticks out is moved, not cut.
    // In an area of 100, -10 to 50 becomes 0 to 60, and 80 to 120 becomes 60 to 100.
    left = std::max(crop->left, 0L);
    top = std::max(crop->top, 0L);
    // The width in 64 bits: a crop may reach from far left to far right.
    w = static_cast<long>(std::min<int64_t>(static_cast<int64_t>(crop->right) - crop->left, fullWidth));
    h = static_cast<long>(std::min<int64_t>(static_cast<int64_t>(crop->bottom) - crop->top, fullHeight));
    left = std::min(left, fullWidth - w);
    top = std::min(top, fullHeight - h);
  }
  m_crop = PlavexRect{left, top, left + w, top + h};
  m_bDirty = true;
  if (!notify || !m_bEnabled) return nullptr;
  change.newWidth = w;
  change.newHeight = h;
  // Sent directly and not through FilterSize, which would apply margin and scale a second time to
  // sizes that are already output sizes.
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifySize, &change));
}

IPlavexError* CDeBayerBase::SetAspectCorrection(bool on, const PlavexRect* extent, bool notify) {
  if (on == m_bAspect) return nullptr;
  // A source is required because both the old and the new size are worked out from it.
  const bool report = notify && m_bEnabled && HasOneSource();
  IPlavexDataDestination::ChangeSize change = {0, 0, 0, 0};
  IPlavexError* err;
  // The old size must be measured before m_bAspect changes, since the concrete filter's scales may
  // depend on it.
  if (report && (err = GetFilteredSize(m_ppSources, m_nSources, &change.oldWidth, &change.oldHeight)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  m_bAspect = on;
  m_bDirty = true;
  // An empty crop selects the whole scaled area; the old crop was in pixels of the previous
  // scaling and no longer fits. SetCropRect is kept quiet because this method sends one
  // notification with both sizes itself.
  const PlavexRect none = {0, 0, 0, 0};
  if ((err = SetCropRect(&none, extent, false)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if (!report) return nullptr;
  if ((err = GetFilteredSize(m_ppSources, m_nSources, &change.newWidth, &change.newHeight)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifySize, &change));
}

IPlavexError* CDeBayerBase::SetChannelLUTs(long inputBits, long outputBits, const unsigned short* red,
                                           const unsigned short* green, const unsigned short* blue, bool notify) {
  if (inputBits < 0 || inputBits > 16 || outputBits < 0 || outputBits > 16)
    return PLAVEX_NEW(kSrc, 0, zrerr::kUnsupported);
  const unsigned short* given[3] = {red, green, blue};
  const bool any = red || green || blue;
  if (!any) {
    inputBits = outputBits = 0;
  } else if (inputBits == 0 || outputBits == 0) {
    // Such tables would never be filled, and a 0-bit output range divides
    // by zero in the curve step.
    return PLAVEX_NEW(kSrc, 0, zrerr::kUnsupported);
  }
  // Buffers can be kept if the entry count is unchanged and each given colour already has one. The
  // output bits play no part, as they do not affect the size.
  bool reuse = any && inputBits == m_nInputBits;
  for (int c = 0; c < 3 && reuse; ++c)
    if (given[c] && !m_tables[c]) reuse = false;
  const size_t entries = static_cast<size_t>(1) << inputBits;
  std::unique_ptr<uint16_t[]> fresh[3];
  if (!reuse) {
    // All new buffers are obtained before any member changes, so running out of memory leaves the
    // previous tables and bit counts intact.
    for (int c = 0; c < 3; ++c) {
      if (!given[c]) continue;
      fresh[c].reset(new (std::nothrow) uint16_t[entries]);
      if (!fresh[c]) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    }
  }
  for (int c = 0; c < 3; ++c) {
    // Dropping a table leaves the colour's curve alone for now; PrepareChannelCurves sees the
    // missing table and goes back to the shared curve.
    if (!given[c])
      m_tables[c].reset();
    else if (!reuse)
      m_tables[c] = std::move(fresh[c]);
  }
  m_nInputBits = inputBits;
  m_nOutputBits = outputBits;
  for (int c = 0; c < 3 && any; ++c) {
    if (!given[c]) continue;
    std::memcpy(m_tables[c].get(), given[c], entries * sizeof(uint16_t));
    // Only a current curve turns stale. State 0 has no own curve yet and gets one in
    // PrepareChannelCurves, and state 2 is already waiting to be refilled.
    if (m_curveState[c] == 1) m_curveState[c] = 2;
  }
  m_bDirty = true;
  if (notify && m_bEnabled && HasOneSource()) return NotifyWholeImage();
  return nullptr;
}

IPlavexError* CDeBayerBase::SetCFAPattern(const unsigned char* pattern, unsigned long length, bool notify) {
  if (!pattern) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  if (length < 4) return PLAVEX_NEW(kSrc, 0, zrerr::kNotAvailable);
  // Four header bytes plus one byte per cell: a 2 x 2 pattern needs 8. Bytes after that are
  // neither compared nor stored.
  const uint64_t size = 4 + static_cast<uint64_t>(ReadBigEndian16(pattern)) * ReadBigEndian16(pattern + 2);
  if (size > length) return PLAVEX_NEW(kSrc, 0, zrerr::kNotAvailable);
  // A repeated pattern is answered from m_bPatternValid, with a new error object if it was refused
  // before, and sends no notification.
  if (m_pattern.size() == size && std::equal(m_pattern.begin(), m_pattern.end(), pattern))
    return m_bPatternValid ? nullptr : PLAVEX_NEW(GetFilterCode(), 0, zrerr::kNotAvailable);
  try {
    // The vector may throw; the exception is turned into an error code here so that it does not
    // leave the method.
    m_pattern.assign(pattern, pattern + size);
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  m_bDirty = true;
  IPlavexError* err = CheckCFAPattern();
  m_bPatternValid = err == nullptr;
  if (err) return err;
  if (notify && m_bEnabled && HasOneSource()) return NotifyWholeImage();
  return nullptr;
}

IPlavexError* CDeBayerBase::DerivePhases(long tag) {
  static const unsigned char kTwoByTwo[4] = {0, 2, 0, 2};
  if (m_pattern.size() < 8 || !std::equal(kTwoByTwo, kTwoByTwo + 4, m_pattern.begin()))
    return PLAVEX_NEW(tag, 0, zrerr::kNotAvailable);
  // The codes are row by row. Red, green, green, blue (0 1 1 2) gives green phase 0 and red phase
  // 1; green, blue, red, green (1 2 0 1) gives green phase 1 and red phase 0.
  const unsigned c00 = m_pattern[4], c01 = m_pattern[5], c10 = m_pattern[6], c11 = m_pattern[7];
  long green, red;
  if (c00 == 1 && c11 == 1 && c01 != 1 && c10 != 1)
    green = 1;
  else if (c01 == 1 && c10 == 1 && c00 != 1 && c11 != 1)
    green = 0;
  else
    return PLAVEX_NEW(tag, 0, zrerr::kNotAvailable);
  if ((c00 == 0 || c01 == 0) && (c10 == 2 || c11 == 2))
    red = 1;
  else if ((c00 == 2 || c01 == 2) && (c10 == 0 || c11 == 0))
    red = 0;
  else
    return PLAVEX_NEW(tag, 0, zrerr::kNotAvailable);
  // Stored after both tests have passed, so a refused pattern cannot leave one new phase beside an
  // old one.
  m_nGreenPhase = green;
  m_nRedPhase = red;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Curves

IPlavexError* CDeBayerBase::PrepareChannelCurves() {
  std::unique_ptr<uint32_t[]> fresh[3];
  for (int c = 0; c < 3; ++c) {
    // Memory is needed just for colours with a table but no own curve. Getting it all in a first
    // pass means a failure changes no curve.
    if (!m_tables[c] || m_curveState[c] != 0) continue;
    fresh[c].reset(new (std::nothrow) uint32_t[kCurveEntries]);
    if (!fresh[c]) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  for (int c = 0; c < 3; ++c) {
    // The table is gone: the own curve is freed and the pointer returns to the shared one, so a
    // curve pointer fetched earlier must not be used after this call.
    if (!m_tables[c]) {
      if (m_curveState[c] != 0) {
        m_ownCurves[c].reset();
        m_curves[c] = s_squareRoot;
        m_curveState[c] = 0;
      }
      continue;
    }
    if (m_curveState[c] == 1) continue;
    // In state 2 the existing buffer is filled again in place, since its length is the same for
    // every table.
    if (m_curveState[c] == 0) m_ownCurves[c] = std::move(fresh[c]);
    FillCurve(c);
    m_curves[c] = m_ownCurves[c].get();
    m_curveState[c] = 1;
  }
  return nullptr;
}

void CDeBayerBase::FillCurve(int colour) {
  const uint16_t* table = m_tables[colour].get();
  uint32_t* curve = m_ownCurves[colour].get();
  const uint32_t* S = s_squareRoot;
  const double maxIn = static_cast<double>((1L << m_nInputBits) - 1);
  const double maxOut = static_cast<double>((1L << m_nOutputBits) - 1);
  // Spreads the 4096 raw values over the table's index range: with 8 input bits, raw 4095 reaches
  // index 255 and raw 2048 falls at about 127.5.
  const double step = maxIn * (1.0 / 4095);
  // SetChannelLUTs refuses tables with 0 output bits, so maxOut is at least 1 here.
  const double toCurve = 4095 / maxOut;
  for (long j = 0; j < kCurveEntries; ++j) {
    const double x = j * step;
    const uint16_t k = static_cast<uint16_t>(x);
    double v = table[k];
    // Interpolates between neighbouring entries. The test keeps table[k + 1] inside the table, as
    // the last entry has no neighbour.
    if (k < maxIn) v += (static_cast<double>(table[k + 1]) - table[k]) * (x - k);
    // Table values above the output range would index past the curve.
    const double y = std::min(v * toCurve, 4095.0);
    const uint16_t m = static_cast<uint16_t>(y);
    // Interpolates again, in the square-root curve: y = 1.5 lies midway between 4096 and 5793 and
    // gives 4944. At index 4095 the last entry is taken directly, because S[m + 1] would be past
    // the end.
    curve[j] = m < kMaxRaw ? static_cast<uint32_t>(S[m] + (static_cast<double>(S[m + 1]) - S[m]) * (y - m))
                           : S[kMaxRaw];
  }
}
