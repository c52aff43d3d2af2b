/*
 * Holds the settings and lens data of a fisheye correction and maps points and rectangles through
 * it. SetLensFromImageInfo has to succeed before anything can be mapped; it takes a hold on the
 * shared lens information and caches its four table pointers. The public mapping calls choose a
 * table by direction and by the alternate flag, then go through MapPointThrough or MapRectThrough,
 * which get the source size and from it the geometry. The integer forms convert and call the
 * double forms.
 */
#include "devfilters/lens/CFisheyeFilter.h"

#include <cmath>
#include <new>

#include "devfilters/lens/ZrLensFile.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

const long kSrc = CFisheyeFilter::kFilterCode;

IPlavexError* NotInitialized() {
  // __LINE__ is that of this helper, so the error does not tell which caller raised it.
  return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kNoSource, "Fisheye Filter not initialized");
}

}  // namespace

CFisheyeFilter::CFisheyeFilter(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1),
      m_bAlternate(false),
      m_nMode(kDefaultMode),
      m_t0(nullptr),
      m_t1(nullptr),
      m_t2(nullptr),
      m_t3(nullptr),
      m_pBuffer(new SourceBuffer) {
  // With this flag true Maps() is false, and points and rectangles would be returned unmapped.
  m_bPassThrough = false;
  CZrLensInformation::SetReleaseThreshold(1);
}

CFisheyeFilter::~CFisheyeFilter() { ReleaseLens(); }

long CFisheyeFilter::GetFilterCode() const { return kFilterCode; }
const char* CFisheyeFilter::GetFilterDescription() const { return "Fisheye Test Filter"; }

void CFisheyeFilter::ReleaseLens() {
  // The pointers come from the lens information, which may be destroyed once it is released, so
  // they must never outlive the hold.
  m_t0 = m_t1 = m_t2 = m_t3 = nullptr;
  m_lens.Release();
}

// ---------------------------------------------------------------------------
// Parameters

IPlavexError* CFisheyeFilter::SetAlternateProjection(bool alternate, bool notify) {
  // Setting the present value again costs nothing: the cache stays valid and no notification goes
  // out. A real change switches the tables of both directions, so coordinates move along with the
  // pixels.
  if (alternate == m_bAlternate) return nullptr;
  m_bAlternate = alternate;
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, NotifyWholeOutput(notify));
}

IPlavexError* CFisheyeFilter::SetMode(long mode, bool notify) {
  if (mode == m_nMode) return nullptr;
  // A refused mode leaves the old one in place and the cache clean. m_nMode is always within
  // range, so the equality test above cannot let a bad mode through.
  if (mode < 0 || mode >= kModeCount) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  m_nMode = mode;
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, NotifyWholeOutput(notify));
}

IPlavexError* CFisheyeFilter::SetLensFromImageInfo(IZrImageInfo* store) {
  // This check and the next come before ReleaseLens, so an image with an unsupported model leaves
  // the lens data already attached in use. A failure after the release leaves the filter without
  // table pointers.
  if (DetectFisheyeLensModel(store) != kZrLensModelFisheye)
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kUnsupported,
                             "Error: fisheye lens model is not supported.");
  char path[260];
  // The path itself is not used afterwards; the call only confirms that the model has a lens file.
  if (GetLensFilePath(path, kZrLensModelFisheye) != 0)
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kNoFileInfo,
                             "Error: eronate lensmodel-to-file mapping.");
  ReleaseLens();
  IPlavexError* err = LensCache().GetLensInfo(CLensCriteria(kZrLensModelFisheye), m_lens);
  if (err) return PLAVEX_ADD(kSrc, err);
  CZrLensInformation* lens = m_lens.Get();
  if (!lens) return NotInitialized();
  lens->SetManager(&LensCache());
  // Plain pointers are cached for speed of access; m_lens keeps what they point at alive.
  lens->GetTables(&m_t0, &m_t1, &m_t2, &m_t3);
  lens->SetModelId(kZrLensModelFisheye);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Points and rectangles

IPlavexError* CFisheyeFilter::SourceSize(const IPlavexDataSource** sources, long count, long* w, long* h) const {
  // Callers may ask about other sources than the filter's own; null or an empty list falls back to
  // the attached ones. Only the first source sets the geometry.
  if (!sources || count <= 0) {
    sources = m_ppSources;
    count = m_nSources;
  }
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetSize(w, h);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CFisheyeFilter::MapPointThrough(const double* table, double* x, double* y,
                                              const IPlavexDataSource** sources, long count) const {
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // The table pointer is null until a lens is attached, and this is where mapping without one is
  // reported.
  if (!table || !m_lens.Get()) return NotInitialized();
  long w = 0, h = 0;
  IPlavexError* err = SourceSize(sources, count, &w, &h);
  if (err) return err;
  // Results go into separate variables, so x and y keep their input when the mapping fails. The
  // limits are inclusive: on a source 1000 wide, 1003.2 becomes 1000 and -4 becomes 0.
  double mx, my;
  if (!MapPoint(GetGeometry(w, h), table, *x, *y, &mx, &my)) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  *x = mx < 0 ? 0 : (mx > w ? w : mx);
  *y = my < 0 ? 0 : (my > h ? h : my);
  return nullptr;
}

IPlavexError* CFisheyeFilter::MapRectThrough(const double* table, PlavexDblRect* rect,
                                             const IPlavexDataSource** sources, long count) const {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  if (!table || !m_lens.Get()) return NotInitialized();
  long w = 0, h = 0;
  IPlavexError* err = SourceSize(sources, count, &w, &h);
  if (err) return err;
  // The rectangle is replaced in place; w and h go along because its mapped corners have to be
  // kept within the image.
  if (!MapRect(GetGeometry(w, h), table, w, h, rect)) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  return nullptr;
}

IPlavexError* CFisheyeFilter::FilterPoint(double* x, double* y, const IPlavexDataSource** sources,
                                          long count) const {
  // A disabled or passing-through filter moves nothing, so the coordinates stand and the call
  // succeeds even without a lens. The other three double forms do the same.
  if (!Maps()) return nullptr;
  return MapPointThrough(ForwardTable(), x, y, sources, count);
}

IPlavexError* CFisheyeFilter::DefilterPoint(double* x, double* y, const IPlavexDataSource** sources,
                                            long count) const {
  if (!Maps()) return nullptr;
  // Going back from output to source is the direction in which pixels are fetched, hence the pixel
  // table. FilterPoint takes the forward one.
  return MapPointThrough(PixelTable(), x, y, sources, count);
}

IPlavexError* CFisheyeFilter::FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources,
                                         long count) const {
  if (!Maps()) return nullptr;
  return MapRectThrough(ForwardTable(), rect, sources, count);
}

IPlavexError* CFisheyeFilter::DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources,
                                           long count) const {
  if (!Maps()) return nullptr;
  return MapRectThrough(PixelTable(), rect, sources, count);
}

// The integer forms go through the double forms' slots. Mapped values lie
// inside the image, so they convert back exactly (points truncated).
namespace {

template <class Call>
IPlavexError* LongPoint(long* x, long* y, Call call) {
  // Checked here because the values are read before the call. The double form accepts null while
  // the filter is not mapping; the integer form never does.
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  double dx = *x, dy = *y;
  IPlavexError* err = call(&dx, &dy);
  if (err) return PLAVEX_ADD(kSrc, err);
  *x = static_cast<long>(dx);
  *y = static_cast<long>(dy);
  return nullptr;
}

template <class Call>
IPlavexError* LongRect(PlavexRect* rect, Call call) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // Coordinates up to 2^53 survive the trip through double unchanged, so a rectangle comes back as
  // it was when the filter is not mapping.
  PlavexDblRect d = {double(rect->left), double(rect->top), double(rect->right), double(rect->bottom)};
  IPlavexError* err = call(&d);
  if (err) return PLAVEX_ADD(kSrc, err);
  *rect = PlavexRect{static_cast<long>(d.left), static_cast<long>(d.top), static_cast<long>(d.right),
                     static_cast<long>(d.bottom)};
  return nullptr;
}

}  // namespace

IPlavexError* CFisheyeFilter::FilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const {
  // px and py being double pointers selects the double overload; with long pointers the method
  // would call itself without end. The call is virtual, so an override of the double form also
  // serves the integer one.
  return LongPoint(x, y, [&](double* px, double* py) { return FilterPoint(px, py, sources, count); });
}
IPlavexError* CFisheyeFilter::DefilterPoint(long* x, long* y, const IPlavexDataSource** sources,
                                            long count) const {
  return LongPoint(x, y, [&](double* px, double* py) { return DefilterPoint(px, py, sources, count); });
}
IPlavexError* CFisheyeFilter::FilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const {
  return LongRect(rect, [&](PlavexDblRect* d) { return FilterRect(d, sources, count); });
}
IPlavexError* CFisheyeFilter::DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const {
  // As in the other integer forms, the caller's rectangle is written only after the double form
  // has succeeded.
  return LongRect(rect, [&](PlavexDblRect* d) { return DefilterRect(d, sources, count); });
}

// ---------------------------------------------------------------------------
// Tiles

IPlavexError* CFisheyeFilter::GenerateTile(IPlavexTile* tile, const IPlavexDataSource** sources, long count) {
  return PLAVEX_ADD(kSrc, ProcessTileWithSources(tile, sources, count));
}
