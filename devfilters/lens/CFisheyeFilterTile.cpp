// The fisheye filter's pixel pass: every pixel of the tile's invalid part
// from the source position the pixel table gives it, resampled with radial
// cubic weights from a padded copy of the source around those positions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "devfilters/lens/CFisheyeFilter.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kSrc = CFisheyeFilter::kFilterCode;

// Channel value of a weighted sum: truncated toward zero, clamped.
template <class T>
inline T ToChannel(double v, double maximum) {
  if (!(v > 0)) return 0;
  if (v >= maximum) return static_cast<T>(maximum);
  return static_cast<T>(v);
}

// The bounding box of the whole pixels under the positions that fall inside
// the source; false when none does.
struct PositionBox {
  long left = 0, top = 0, right = -1, bottom = -1;
  bool Empty() const { return right < left; }
  void Add(long x, long y) {
    if (Empty()) {
      left = right = x;
      top = bottom = y;
      return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

inline bool Inside(double sx, double sy, long w, long h) { return sx >= 0 && sx < w && sy >= 0 && sy < h; }

// Resamples position (sx, sy) from the buffer into out (3 channels of T).
template <class T>
inline void Resample(const CFisheyeFilter::SourceBuffer& buffer, double sx, double sy, T* out, double maximum) {
  const long ix = static_cast<long>(std::floor(sx));
  const long iy = static_cast<long>(std::floor(sy));
  // Buffer column and row of source pixel (ix - 1, iy - 1).
  const long bx = ix - buffer.GetLeft();
  const long by = iy - buffer.GetTop();
  double weightSum = 0, sum0 = 0, sum1 = 0, sum2 = 0;
  for (long r = 0; r < 4; ++r) {
    const T* row = reinterpret_cast<const T*>(buffer.Row(by + r)) + 3 * bx;
    const double dy = sy - static_cast<double>(iy - 1 + r);
    for (long c = 0; c < 4; ++c) {
      const double dx = sx - static_cast<double>(ix - 1 + c);
      const double w = CFisheyeFilter::CubicWeight(std::sqrt(dx * dx + dy * dy));
      weightSum += w;
      sum0 += w * row[3 * c];
      sum1 += w * row[3 * c + 1];
      sum2 += w * row[3 * c + 2];
    }
  }
  const double scale = 1 / weightSum;
  out[0] = ToChannel<T>(sum0 * scale, maximum);
  out[1] = ToChannel<T>(sum1 * scale, maximum);
  out[2] = ToChannel<T>(sum2 * scale, maximum);
}

template <class T>
void RemapRows(const CFisheyeFilter::Geometry& g, const double* table, const PlavexRect& area, long w, long h,
               const CFisheyeFilter::SourceBuffer* buffer, const T fill[3], uint8_t* first, long rowBytes,
               double maximum) {
  for (long y = area.top; y < area.bottom; ++y) {
    T* out = reinterpret_cast<T*>(first + (y - area.top) * rowBytes);
    for (long x = area.left; x < area.right; ++x, out += 3) {
      double sx, sy;
      if (buffer && CFisheyeFilter::MapPoint(g, table, x, y, &sx, &sy) && Inside(sx, sy, w, h)) {
        Resample<T>(*buffer, sx, sy, out, maximum);
      } else {
        out[0] = fill[0];
        out[1] = fill[1];
        out[2] = fill[2];
      }
    }
  }
}

}  // namespace

IPlavexError* CFisheyeFilter::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  if (!HasLensData() || !m_lens.Get())
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kNoSource, "Fisheye Filter not initialized");
  const IPlavexDataSource** sources = m_ppSources;
  long count = m_nSources;
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  PlavexRect area, tileRect;
  if (!tile->GetInvalidRect(&area)) return nullptr;
  IPlavexError* err = tile->GetRect(&tileRect);
  if (err) return PLAVEX_ADD(kSrc, err);

  const IPlavexDataSource* first;
  long w = 0, h = 0, colorSpace = 0;
  err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetSize(&w, &h);
  if (!err) err = first->GetColorSpace(&colorSpace);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (colorSpace != static_cast<long>(plavex::kCsRgb8) && colorSpace != static_cast<long>(plavex::kCsRgb16))
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  const bool wide = colorSpace == static_cast<long>(plavex::kCsRgb16);
  const long bpp = wide ? 6 : 3;
  const double* table = PixelTable();

  long rowBytes = 0;
  void* data = nullptr;
  if ((err = tile->GetRowBytes(&rowBytes)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return PLAVEX_ADD(kSrc, err);
  uint8_t* firstPixel =
      static_cast<uint8_t*>(data) + (area.top - tileRect.top) * rowBytes + (area.left - tileRect.left) * bpp;

  // The buffer covers exactly the pixels the positions of this area read,
  // so no 4 x 4 neighbourhood can fall outside it, whatever the table.
  const Geometry g = GetGeometry(w, h);
  PositionBox box;
  for (long y = area.top; y < area.bottom; ++y) {
    for (long x = area.left; x < area.right; ++x) {
      double sx, sy;
      if (MapPoint(g, table, x, y, &sx, &sy) && Inside(sx, sy, w, h))
        box.Add(static_cast<long>(std::floor(sx)), static_cast<long>(std::floor(sy)));
    }
  }
  SourceBuffer buffer;
  const bool any = !box.Empty();
  if (any) {
    err = buffer.Size(wide ? SourceBuffer::kRgb16 : SourceBuffer::kRgb8, box.left, box.top, box.right + 1,
                      box.bottom + 1);
    if (!err) err = buffer.Fill(first, w, h);
  }

  if (!err) {
    // Outside the source: the mode's background with the alternate flag,
    // else 0.
    const uint8_t* bg = BackgroundColor(m_nMode);
    if (wide) {
      uint16_t fill[3] = {0, 0, 0};
      if (m_bAlternate)
        for (int c = 0; c < 3; ++c) fill[c] = static_cast<uint16_t>(bg[c] * 257);
      RemapRows<uint16_t>(g, table, area, w, h, any ? &buffer : nullptr, fill, firstPixel, rowBytes, 65535.0);
    } else {
      uint8_t fill[3] = {0, 0, 0};
      if (m_bAlternate)
        for (int c = 0; c < 3; ++c) fill[c] = bg[c];
      RemapRows<uint8_t>(g, table, area, w, h, any ? &buffer : nullptr, fill, firstPixel, rowBytes, 255.0);
    }
  }

  IPlavexError* unlockErr = tile->Unlock();
  if (err) {
    err = PLAVEX_ADD(kSrc, err);
    if (unlockErr) err = IPlavexError::AddWorker(err, kSrc, __LINE__, unlockErr);
    return err;
  }
  if (unlockErr) return PLAVEX_ADD(kSrc, unlockErr);
  return PLAVEX_ADD(kSrc, tile->Validate());
}
