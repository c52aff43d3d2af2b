/*
 * Resizes the first source to a target size or by two factors, and maps points and rectangles
 * between source and output in both directions. The static mappings do the arithmetic; the virtual
 * ones go through MapThrough, which picks the factor or the size form from the current mode. The
 * setters change mode or method and notify, and the notification handlers translate what the
 * source reports. ProcessTile has m_resampler make the pixels; its preparation depends on method,
 * sizes and colour space, so setters and handlers drop it with Invalidate.
 */
#include "framework/display/CPlavexFilterScale.h"
#include "framework/base/ZrErrorCodes.h"

#include <climits>
#include <cmath>

namespace {

const long kSrc = CPlavexFilterScale::kFilterCode;

// Conversions that saturate instead of overflowing.
long Saturate(double v) {
  // NaN fails both range tests below and casting it to long is undefined, so it is settled first.
  if (std::isnan(v)) return 0;
  // Equality is included because LONG_MAX may round up as a double: with a 64-bit long it becomes
  // 2^63, which no longer fits the cast.
  if (v >= static_cast<double>(LONG_MAX)) return LONG_MAX;
  if (v <= static_cast<double>(LONG_MIN)) return LONG_MIN;
  return static_cast<long>(v);
}
long Saturate(int64_t v) {
  if (v > LONG_MAX) return LONG_MAX;
  if (v < LONG_MIN) return LONG_MIN;
  return static_cast<long>(v);
}
long TruncL(double v) { return Saturate(std::trunc(v)); }
long FloorL(double v) { return Saturate(std::floor(v)); }
long CeilL(double v) { return Saturate(std::ceil(v)); }

// Rounds toward minus infinity, where C++ division truncates toward zero. For -7 / 2 the quotient
// is -3 with remainder -1; the signs differ, so q drops to -4. b must not be 0, which the Scale
// helpers check first.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b) != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}
// Ceiling for positive quotients, truncation for zero and negative ones.
int64_t CeilDivPositive(int64_t a, int64_t b) {
  // One is added only when a remainder is left and the signs agree: 7 / 2 gives 3, then 4. For -7
  // / 2 the truncated -3 already is the ceiling of -3.5.
  int64_t q = a / b;
  if ((a % b) != 0 && ((a < 0) == (b < 0))) ++q;
  return q;
}

// One axis of the size form: v scaled from s to t. A zero size leaves the
// value as it is.
long ScaleTrunc(long v, long s, long t) { return s == 0 ? v : Saturate(int64_t(v) * t / s); }
// v is widened to 64 bits before multiplying, so with a 32-bit long the product cannot overflow
// and only the quotient may need clamping. From size 10 to 4, ScaleFloor turns 3 into 1 (12 / 10)
// and ScaleCeil turns it into 2.
long ScaleFloor(long v, long s, long t) { return s == 0 ? v : Saturate(FloorDiv(int64_t(v) * t, s)); }
long ScaleCeil(long v, long s, long t) { return s == 0 ? v : Saturate(CeilDivPositive(int64_t(v) * t, s)); }
double ScaleDbl(double v, long s, long t) { return s == 0 ? v : double(t) * v / double(s); }

bool WithinOne(double f) { return f >= 0.9999999999 && f <= 1.0000000001; }

}  // namespace

// Starts in factor mode with both factors 1, which changes nothing, hence the pass-through. The
// method is taken as given here; SetMethod is where its range is checked.
CPlavexFilterScale::CPlavexFilterScale(IPlavexManager* manager, long method)
    : CPlavexFilterBase(manager, 1), m_nMethod(method), m_nWidth(0), m_nHeight(0), m_dScaleX(1.0), m_dScaleY(1.0) {
  m_bPassThrough = true;
}

CPlavexFilterScale::~CPlavexFilterScale() {}

long CPlavexFilterScale::GetFilterCode() const { return kFilterCode; }
const char* CPlavexFilterScale::GetFilterDescription() const { return "Scale"; }

// ---------------------------------------------------------------------------
// Statics: size form

IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterPoint(long* x, long* y, long sw, long sh, long tw, long th) {
  // Points are truncated toward zero, while the integer rectangles round outwards. From width 10
  // to 4, x = 9 gives 36 / 10 = 3.
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  *x = ScaleTrunc(*x, sw, tw);
  *y = ScaleTrunc(*y, sh, th);
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterPoint(double* x, double* y, long sw, long sh, long tw, long th) {
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  *x = ScaleDbl(*x, sw, tw);
  *y = ScaleDbl(*y, sh, th);
  return nullptr;
}

// Rounds left and top down and right and bottom up, so the result covers the whole scaled area.
// From width 10 to 4, the span 3..6 becomes 1.2..2.4 and is stored as 1..3.
IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterRect(PlavexRect* rect, long sw, long sh, long tw, long th) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  rect->left = ScaleFloor(rect->left, sw, tw);
  rect->top = ScaleFloor(rect->top, sh, th);
  rect->right = ScaleCeil(rect->right, sw, tw);
  rect->bottom = ScaleCeil(rect->bottom, sh, th);
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterRect(PlavexDblRect* rect, long sw, long sh, long tw, long th) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // The results are not looked at because the point form fails only on null pointers, and these
  // are addresses inside a checked rect.
  FilterPoint(&rect->left, &rect->top, sw, sh, tw, th);
  FilterPoint(&rect->right, &rect->bottom, sw, sh, tw, th);
  return nullptr;
}

// The inverse is the forward mapping with source and target sizes swapped, so here a target size
// of 0 leaves the value unchanged. Truncation makes the round trip inexact: from width 10 to 4, 9
// becomes 3, and 3 * 10 / 4 comes back as 7.
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterPoint(long* x, long* y, long sw, long sh, long tw, long th) {
  return FilterPoint(x, y, tw, th, sw, sh);
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterPoint(double* x, double* y, long sw, long sh, long tw,
                                                           long th) {
  return FilterPoint(x, y, tw, th, sw, sh);
}
// Swapping the sizes keeps the outward rounding: from width 10 to 4, the output span 1..3 becomes
// 2.5..7.5 and is stored as 2..8.
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterRect(PlavexRect* rect, long sw, long sh, long tw, long th) {
  return FilterRect(rect, tw, th, sw, sh);
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterRect(PlavexDblRect* rect, long sw, long sh, long tw, long th) {
  return FilterRect(rect, tw, th, sw, sh);
}

// ---------------------------------------------------------------------------
// Statics: factor and single forms

IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterPoint(long* x, long* y, double sx, double sy) {
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  *x = TruncL(*x * sx);
  *y = TruncL(*y * sy);
  return nullptr;
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterPoint(double* x, double* y, double sx, double sy) {
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  *x *= sx;
  *y *= sy;
  return nullptr;
}
// Floor and ceil round outwards for negative edges too: with sx = 0.5, the span -3..3 becomes
// -2..2.
IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterRect(PlavexRect* rect, double sx, double sy) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  *rect = PlavexRect{FloorL(rect->left * sx), FloorL(rect->top * sy), CeilL(rect->right * sx),
                     CeilL(rect->bottom * sy)};
  return nullptr;
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterRect(PlavexDblRect* rect, double sx, double sy) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  rect->left *= sx;
  rect->right *= sx;
  rect->top *= sy;
  rect->bottom *= sy;
  return nullptr;
}
// A factor of 0 gives an infinity or, for a coordinate of 0, NaN; Saturate turns these into
// LONG_MAX, LONG_MIN or 0. MapThrough calls the factor form only with both factors above 0.
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterPoint(long* x, long* y, double sx, double sy) {
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  *x = TruncL(*x / sx);
  *y = TruncL(*y / sy);
  return nullptr;
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterPoint(double* x, double* y, double sx, double sy) {
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  *x /= sx;
  *y /= sy;
  return nullptr;
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterRect(PlavexRect* rect, double sx, double sy) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  double ix = 1.0 / sx, iy = 1.0 / sy;
  *rect = PlavexRect{FloorL(rect->left * ix), FloorL(rect->top * iy), CeilL(rect->right * ix),
                     CeilL(rect->bottom * iy)};
  return nullptr;
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterRect(PlavexDblRect* rect, double sx, double sy) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  rect->left /= sx;
  rect->right /= sx;
  rect->top /= sy;
  rect->bottom /= sy;
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterPoint(long* x, long* y, double s) { return FilterPoint(x, y, s, s); }
IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterPoint(double* x, double* y, double s) {
  return FilterPoint(x, y, s, s);
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterRect(PlavexRect* rect, double s) { return FilterRect(rect, s, s); }
IPlavexError* ZR_STDCALL CPlavexFilterScale::FilterRect(PlavexDblRect* rect, double s) {
  return FilterRect(rect, s, s);
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterPoint(long* x, long* y, double s) {
  return DefilterPoint(x, y, s, s);
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterPoint(double* x, double* y, double s) {
  return DefilterPoint(x, y, s, s);
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterRect(PlavexRect* rect, double s) {
  return DefilterRect(rect, s, s);
}
IPlavexError* ZR_STDCALL CPlavexFilterScale::DefilterRect(PlavexDblRect* rect, double s) {
  return DefilterRect(rect, s, s);
}

// ---------------------------------------------------------------------------
// Mapping slots

template <typename T, typename FactorMap, typename SizeMap>
IPlavexError* CPlavexFilterScale::MapThrough(T* value, const IPlavexDataSource** sources, long count,
                                             FactorMap byFactor, SizeMap bySize) const {
  // With the filter off or passing through, output coordinates equal source coordinates, so value
  // and sources are not even examined.
  if (!m_bEnabled || m_bPassThrough) return nullptr;
  if (IsFactorMode()) return PLAVEX_ADD(kSrc, byFactor(value, m_dScaleX, m_dScaleY));
  // A caller without a list gets the filter's own sources. Pointer and count are replaced together
  // so that they fit each other.
  if (!sources || count == 0) {
    sources = m_ppSources;
    count = m_nSources;
  }
  const IPlavexDataSource* first;
  long w = 0, h = 0;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetSize(&w, &h);
  if (err) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, bySize(value, w, h, m_nWidth, m_nHeight));
}

IPlavexError* CPlavexFilterScale::FilterPoint(double* x, double* y, const IPlavexDataSource** sources,
                                              long count) const {
  // x travels as the mapped value and y through the capture, so one template serves points and
  // rectangles. The argument types in each lambda pick the static overload: two doubles the factor
  // form, four longs the size form.
  return MapThrough(
      x, sources, count, [y](double* px, double sx, double sy) { return FilterPoint(px, y, sx, sy); },
      [y](double* px, long sw, long sh, long tw, long th) { return FilterPoint(px, y, sw, sh, tw, th); });
}

IPlavexError* CPlavexFilterScale::FilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const {
  return MapThrough(
      x, sources, count, [y](long* px, double sx, double sy) { return FilterPoint(px, y, sx, sy); },
      [y](long* px, long sw, long sh, long tw, long th) { return FilterPoint(px, y, sw, sh, tw, th); });
}

IPlavexError* CPlavexFilterScale::FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources,
                                             long count) const {
  return MapThrough(
      rect, sources, count, [](PlavexDblRect* r, double sx, double sy) { return FilterRect(r, sx, sy); },
      [](PlavexDblRect* r, long sw, long sh, long tw, long th) { return FilterRect(r, sw, sh, tw, th); });
}

IPlavexError* CPlavexFilterScale::FilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const {
  return MapThrough(
      rect, sources, count, [](PlavexRect* r, double sx, double sy) { return FilterRect(r, sx, sy); },
      [](PlavexRect* r, long sw, long sh, long tw, long th) { return FilterRect(r, sw, sh, tw, th); });
}

IPlavexError* CPlavexFilterScale::DefilterPoint(double* x, double* y, const IPlavexDataSource** sources,
                                                long count) const {
  return MapThrough(
      x, sources, count, [y](double* px, double sx, double sy) { return DefilterPoint(px, y, sx, sy); },
      [y](double* px, long sw, long sh, long tw, long th) { return DefilterPoint(px, y, sw, sh, tw, th); });
}

IPlavexError* CPlavexFilterScale::DefilterPoint(long* x, long* y, const IPlavexDataSource** sources,
                                                long count) const {
  return MapThrough(
      x, sources, count, [y](long* px, double sx, double sy) { return DefilterPoint(px, y, sx, sy); },
      [y](long* px, long sw, long sh, long tw, long th) { return DefilterPoint(px, y, sw, sh, tw, th); });
}

IPlavexError* CPlavexFilterScale::DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources,
                                               long count) const {
  return MapThrough(
      rect, sources, count, [](PlavexDblRect* r, double sx, double sy) { return DefilterRect(r, sx, sy); },
      [](PlavexDblRect* r, long sw, long sh, long tw, long th) { return DefilterRect(r, sw, sh, tw, th); });
}

IPlavexError* CPlavexFilterScale::DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources,
                                               long count) const {
  return MapThrough(
      rect, sources, count, [](PlavexRect* r, double sx, double sy) { return DefilterRect(r, sx, sy); },
      [](PlavexRect* r, long sw, long sh, long tw, long th) { return DefilterRect(r, sw, sh, tw, th); });
}

// ---------------------------------------------------------------------------
// Geometry and settings

IPlavexError* CPlavexFilterScale::GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                                  long* height) const {
  // In size mode the target is the answer and no source is asked. A factor of 0 or below also
  // leads here, because IsFactorMode needs both above 0.
  if (m_bEnabled && !IsFactorMode()) {
    *width = m_nWidth;
    *height = m_nHeight;
    return nullptr;
  }
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetSize(width, height);
  // A disabled filter reports the source size just read. Otherwise 0.5 is added before truncating,
  // which rounds to nearest: 101 at 0.5 gives 50.5 + 0.5 = 51, 100 at 0.333 gives 33. FilterSize
  // repeats this formula and must stay in step with it.
  if (err || !m_bEnabled) return PLAVEX_ADD(kSrc, err);
  *width = TruncL(*width * m_dScaleX + 0.5);
  *height = TruncL(*height * m_dScaleY + 0.5);
  return nullptr;
}

IPlavexError* CPlavexFilterScale::GetScale(double* sx, double* sy) const {
  if (sx) *sx = m_dScaleX;
  if (sy) *sy = m_dScaleY;
  return nullptr;
}

IPlavexError* CPlavexFilterScale::SetMethod(long method, bool notify) {
  if (method < kMethodNearest || method > kMethodCubic) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  if (method == m_nMethod) return nullptr;
  m_nMethod = method;
  m_bDirty = true;
  m_resampler.Invalidate();
  // The new method is in force by now; the rest only notifies. The output size does not depend on
  // the method, so a data change over the whole output is enough.
  if (!notify || !m_bEnabled || !HasSource()) return nullptr;
  long w = 0, h = 0;
  IPlavexError* err = GetFilteredSize(m_ppSources, m_nSources, &w, &h);
  if (err) return PLAVEX_ADD(kSrc, err);
  PlavexRect all = {0, 0, w, h};
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyData, &all));
}

IPlavexError* CPlavexFilterScale::SetSize(long width, long height, bool notify) {
  // Equal sizes end the call only in size mode; after SetScale the same numbers still mean a
  // change of mode.
  if (!IsFactorMode() && width == m_nWidth && height == m_nHeight) return nullptr;
  IPlavexDataDestination::ChangeSize change = {0, 0, 0, 0};
  const bool tell = notify && m_bEnabled && HasSource();
  IPlavexError* err;
  // The old output size must be read before the fields below are overwritten, since
  // GetFilteredSize works from them.
  if (tell && (err = GetFilteredSize(m_ppSources, m_nSources, &change.oldWidth, &change.oldHeight)) != nullptr)
    return PLAVEX_ADD(kSrc, err);

  m_nWidth = width;
  m_nHeight = height;
  m_dScaleX = m_dScaleY = 0.0;
  m_bDirty = true;
  m_resampler.Invalidate();
  // Pass-through comes back on only if the source can be asked and already has the target size.
  // Without notify, without a source or when GetSize fails it stays off, with the new settings
  // stored.
  m_bPassThrough = false;
  if (notify && HasSource()) {
    long w = 0, h = 0;
    if ((err = m_ppSources[0]->GetSize(&w, &h)) != nullptr) return PLAVEX_ADD(kSrc, err);
    m_bPassThrough = (w == width && h == height);
  }
  if (!tell) return nullptr;
  if ((err = GetFilteredSize(m_ppSources, m_nSources, &change.newWidth, &change.newHeight)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifySize, &change));
}

IPlavexError* CPlavexFilterScale::SetScale(double sx, double sy, bool notify) {
  if (!std::isfinite(sx) || !std::isfinite(sy)) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // Factors within 1e-10 of the current ones count as unchanged. Size mode holds 0 for both, so a
  // factor such as 1.0 gets past this test and changes the mode.
  if (std::fabs(sx - m_dScaleX) <= 1e-10 && std::fabs(sy - m_dScaleY) <= 1e-10) return nullptr;
  IPlavexDataDestination::ChangeSize change = {0, 0, 0, 0};
  const bool tell = notify && m_bEnabled && HasSource();
  IPlavexError* err;
  if (tell && (err = GetFilteredSize(m_ppSources, m_nSources, &change.oldWidth, &change.oldHeight)) != nullptr)
    return PLAVEX_ADD(kSrc, err);

  m_dScaleX = sx;
  m_dScaleY = sy;
  m_bDirty = true;
  m_resampler.Invalidate();
  m_bPassThrough = WithinOne(sx) && WithinOne(sy);
  if (!tell) return nullptr;
  if ((err = GetFilteredSize(m_ppSources, m_nSources, &change.newWidth, &change.newHeight)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifySize, &change));
}

IPlavexError* CPlavexFilterScale::SetScale(double s, bool notify) { return SetScale(s, s, notify); }

// ---------------------------------------------------------------------------
// Notifications from the source

IPlavexError* CPlavexFilterScale::FilterSize(const IPlavexDataSource* source,
                                             IPlavexDataDestination::ChangeSize* change) {
  // Dropped even while the filter is disabled, because the preparation used the old source size
  // and the filter may be enabled later.
  m_resampler.Invalidate();
  if (!m_bEnabled) return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterSize(source, change));
  if (!change) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  if (IsFactorMode()) {
    // The source reports its own sizes, but output sizes must be passed on. Old and new are scaled
    // in a copy, so the caller's structure stays as it was. At 0.5, a change from 101 to 200 goes
    // on as 51 to 100.
    IPlavexDataDestination::ChangeSize copy = *change;
    copy.oldWidth = TruncL(copy.oldWidth * m_dScaleX + 0.5);
    copy.newWidth = TruncL(copy.newWidth * m_dScaleX + 0.5);
    copy.oldHeight = TruncL(copy.oldHeight * m_dScaleY + 0.5);
    copy.newHeight = TruncL(copy.newHeight * m_dScaleY + 0.5);
    return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterSize(source, &copy));
  }
  // Size mode: the output keeps its size and every pixel of it changes.
  PlavexRect all = {0, 0, change->newWidth, change->newHeight};
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterData(source, &all));
}

IPlavexError* CPlavexFilterScale::FilterColorSpace(const IPlavexDataSource* source,
                                                   IPlavexDataDestination::ChangeColorSpace* change) {
  m_resampler.Invalidate();
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterColorSpace(source, change));
}

IPlavexError* CPlavexFilterScale::FilterUpdateAll(const IPlavexDataSource* source) {
  m_resampler.Invalidate();
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterUpdateAll(source));
}

// ---------------------------------------------------------------------------
// Pixels

IPlavexError* CPlavexFilterScale::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = m_ppSources;
  long count = m_nSources;
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  PlavexRect area;
  if (!tile->GetInvalidRect(&area)) return nullptr;

  const IPlavexDataSource* first;
  long sw = 0, sh = 0, dw = 0, dh = 0, colorSpace = 0;
  PlavexRect tileRect;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetSize(&sw, &sh);
  if (err) return PLAVEX_ADD(kSrc, err);
  // An empty source has nothing to sample, and a target of 0 or below has nothing to fill. Both
  // cases end without an error and before Prepare sees the sizes.
  if (sw == 0 || sh == 0) return nullptr;
  if ((err = GetFilteredSize(sources, count, &dw, &dh)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if (dw <= 0 || dh <= 0) return nullptr;
  if ((err = first->GetColorSpace(&colorSpace)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = m_resampler.Prepare(m_nMethod, colorSpace, sw, sh, dw, dh, kSrc)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  if ((err = tile->GetRect(&tileRect)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = m_resampler.Run(tile, area, tileRect, first, kSrc)) != nullptr) return PLAVEX_ADD(kSrc, err);
  // Reached only after Run has succeeded, so a tile whose run failed is not validated.
  return PLAVEX_ADD(kSrc, tile->Validate());
}
