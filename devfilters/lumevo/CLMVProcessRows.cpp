// The row callbacks of the Lumevo process: framework pixels to and from
// TRAV's three 16-bit planes. Rows are walked from their right end to their
// left end in runs that stay inside one tile.
#include <algorithm>

#include "devfilters/lumevo/CLMVProcess.h"
#include "devfilters/lumevo/LumevoTravRecords.h"
#include "framework/CDestinationPixelCursor.h"
#include "framework/CSourcePixelCursor.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"
#include "trav/TRAV.h"

namespace {

const long kSrc = CTRAVBase::kErrorSource;
const long kCursorSlots = 4;

struct RowRect {
  long left, top, right, bottom;
  long Width() const { return right - left; }
  long Height() const { return bottom - top; }
};

// The callback rectangle (right, left, top, bottom) of a record's image:
// 1012 when inverted or outside the image.
IPlavexError* CheckCallbackRect(const long rect[4], const zrlmv::ImageRecord& r, RowRect* out) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  RowRect rr = {rect[trav::kRectLeft], rect[trav::kRectTop], rect[trav::kRectRight], rect[trav::kRectBottom]};
  if (rr.left > rr.right || rr.top > rr.bottom || rr.left < 0 || rr.top < 0 || rr.right > r.width ||
      rr.bottom > r.height)
    return PLAVEX_NEW(kSrc, 0, zrerr::kBadRect);
  *out = rr;
  return nullptr;
}

enum class Layout { kGrey8, kGrey16, kRgb8, kRgb16 };

bool LayoutOf(long cs, Layout* layout) {
  switch (static_cast<uint32_t>(cs)) {
    case plavex::kCsGrey8: *layout = Layout::kGrey8; return true;
    case plavex::kCsGrey16: *layout = Layout::kGrey16; return true;
    case plavex::kCsRgb8: *layout = Layout::kRgb8; return true;
    case plavex::kCsRgb16: *layout = Layout::kRgb16; return true;
    default: return false;
  }
}

// Converts the n pixels of a run ending at pixel p into the planes, the
// last pixel at plane index at (a grey image fills the three planes, or
// plane 0 only when p1 is null).
void UnpackRun(Layout layout, const uint8_t* p, long n, long at, uint16_t* p0, uint16_t* p1, uint16_t* p2) {
  const long first = at - n + 1;
  switch (layout) {
    case Layout::kGrey8: {
      const uint8_t* q = p - (n - 1);
      for (long i = 0; i < n; ++i) p0[first + i] = static_cast<uint16_t>(q[i] * 257);
      break;
    }
    case Layout::kGrey16: {
      const uint16_t* q = reinterpret_cast<const uint16_t*>(p) - (n - 1);
      for (long i = 0; i < n; ++i) p0[first + i] = q[i];
      break;
    }
    case Layout::kRgb8: {
      const uint8_t* q = p - 3 * (n - 1);
      for (long i = 0; i < n; ++i, q += 3) {
        p0[first + i] = static_cast<uint16_t>(q[0] * 257);
        p1[first + i] = static_cast<uint16_t>(q[1] * 257);
        p2[first + i] = static_cast<uint16_t>(q[2] * 257);
      }
      return;
    }
    case Layout::kRgb16: {
      const uint16_t* q = reinterpret_cast<const uint16_t*>(p) - 3 * (n - 1);
      for (long i = 0; i < n; ++i, q += 3) {
        p0[first + i] = q[0];
        p1[first + i] = q[1];
        p2[first + i] = q[2];
      }
      return;
    }
  }
  if (p1) {
    for (long i = 0; i < n; ++i) p1[first + i] = p2[first + i] = p0[first + i];
  }
}

// Writes the n pixels of a run ending at pixel p from the planes: 8-bit
// images take the high bytes.
void PackRun(Layout layout, uint8_t* p, long n, long at, const uint16_t* p0, const uint16_t* p1,
             const uint16_t* p2) {
  const long first = at - n + 1;
  switch (layout) {
    case Layout::kGrey8: {
      uint8_t* q = p - (n - 1);
      for (long i = 0; i < n; ++i) q[i] = static_cast<uint8_t>(p0[first + i] >> 8);
      break;
    }
    case Layout::kGrey16: {
      uint16_t* q = reinterpret_cast<uint16_t*>(p) - (n - 1);
      for (long i = 0; i < n; ++i) q[i] = p0[first + i];
      break;
    }
    case Layout::kRgb8: {
      uint8_t* q = p - 3 * (n - 1);
      for (long i = 0; i < n; ++i, q += 3) {
        q[0] = static_cast<uint8_t>(p0[first + i] >> 8);
        q[1] = static_cast<uint8_t>(p1[first + i] >> 8);
        q[2] = static_cast<uint8_t>(p2[first + i] >> 8);
      }
      break;
    }
    case Layout::kRgb16: {
      uint16_t* q = reinterpret_cast<uint16_t*>(p) - 3 * (n - 1);
      for (long i = 0; i < n; ++i, q += 3) {
        q[0] = p0[first + i];
        q[1] = p1[first + i];
        q[2] = p2[first + i];
      }
      break;
    }
  }
}

// Walks every row of rect from right to left in runs inside one tile and
// hands each run (its rightmost pixel, length, plane index of that pixel)
// to move.
template <class Move>
IPlavexError* WalkRuns(CSourcePixelCursor& cursor, const RowRect& rect, Move move) {
  const long w = rect.Width();
  for (long y = rect.top; y < rect.bottom; ++y) {
    const long rowStart = (y - rect.top) * w;
    for (long x = rect.right - 1; x >= rect.left;) {
      IPlavexError* err = cursor.Locate(x, y);
      if (err) return PLAVEX_ADD(kSrc, err);
      uint8_t* p = cursor.GetPixelPtr();
      if (!p) return PLAVEX_NEW(kSrc, 0, zrerr::kBadRect);
      const long n = std::min(cursor.m_nLeft + 1, x - rect.left + 1);
      move(p, n, rowStart + (x - rect.left));
      x -= n;
    }
  }
  return nullptr;
}

}  // namespace

void* CLMVProcess::ReadRowsCallback(const long rect[4], uint16_t* planes, const void* record) {
  if (!record || !planes) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  const zrlmv::ImageRecord r = zrlmv::DecodeRecord(record);
  RowRect rr;
  IPlavexError* err = CheckCallbackRect(rect, r, &rr);
  if (err) return err;
  if (!r.image) return PLAVEX_NEW(kSrc, 0, zrerr::kNoSource);
  long cs = 0;
  if ((err = r.image->GetColorSpace(&cs)) != nullptr) return PLAVEX_ADD(kSrc, err);
  Layout layout;
  if (!LayoutOf(cs, &layout)) return PLAVEX_NEW(kSrc, 0, zrerr::kColorSpace);
  const size_t plane = static_cast<size_t>(rr.Width()) * rr.Height();
  uint16_t* p0 = planes;
  // A grey statistics image fills plane 0 only.
  const bool onePlane = layout == Layout::kGrey16 && r.kind == trav::kKindStatistics;
  uint16_t* p1 = onePlane ? nullptr : planes + plane;
  uint16_t* p2 = onePlane ? nullptr : planes + 2 * plane;
  CSourcePixelCursor cursor(0, r.image, kCursorSlots);
  return WalkRuns(cursor, rr, [&](uint8_t* p, long n, long at) { UnpackRun(layout, p, n, at, p0, p1, p2); });
}

void* CLMVProcess::WriteRowsCallback(const long rect[4], const uint16_t* planes, const void* record) {
  if (!record || !planes) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  const zrlmv::ImageRecord r = zrlmv::DecodeRecord(record);
  RowRect rr;
  IPlavexError* err = CheckCallbackRect(rect, r, &rr);
  if (err) return err;
  if (!r.image || r.kind == trav::kKindSource) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // Work, destination and statistics records hold images.
  IPlavexImage* image = static_cast<IPlavexImage*>(const_cast<IPlavexDataSource*>(r.image));
  long cs = 0;
  if ((err = image->GetColorSpace(&cs)) != nullptr) return PLAVEX_ADD(kSrc, err);
  Layout layout;
  if (!LayoutOf(cs, &layout)) return PLAVEX_NEW(kSrc, 0, zrerr::kColorSpace);
  const size_t plane = static_cast<size_t>(rr.Width()) * rr.Height();
  const uint16_t* p0 = planes;
  const bool grey = layout == Layout::kGrey8 || layout == Layout::kGrey16;
  const uint16_t* p1 = grey ? nullptr : planes + plane;
  const uint16_t* p2 = grey ? nullptr : planes + 2 * plane;
  {
    CDestinationPixelCursor cursor(image, kCursorSlots);
    err = WalkRuns(cursor, rr, [&](uint8_t* p, long n, long at) { PackRun(layout, p, n, at, p0, p1, p2); });
  }
  if (!err && r.kind == trav::kKindDestination && rr.Width() > 0 && rr.Height() > 0) {
    PlavexRect changed = {rr.left, rr.top, rr.right, rr.bottom};
    err = PLAVEX_ADD(kSrc, PlavexSendDataNotification(image, IPlavexDataDestination::kNotifyData, &changed));
  }
  return err;
}
