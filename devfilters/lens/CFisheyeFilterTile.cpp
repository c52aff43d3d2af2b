// The fisheye filter's pixel pass: every pixel of the tile's invalid part
// from the source position the pixel table gives it, resampled with radial
// cubic weights from a padded copy of the source around those positions.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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

// The 16 radial cubic weights around (sx, sy): distances to the pixels
// (ix - 1 + c, iy - 1 + r), two at a time in SSE2 lanes, all square roots
// first. Every lane operation is the scalar CubicWeight's in the same order,
// so the weights have the same bits.
inline void Weights(double sx, double sy, long ix, long iy, double* w) {
  const __m128d x = _mm_set1_pd(sx);
  const __m128d offsets[2] = {_mm_set_pd(static_cast<double>(ix), static_cast<double>(ix - 1)),
                              _mm_set_pd(static_cast<double>(ix + 2), static_cast<double>(ix + 1))};
  __m128d dx2[2];
  for (int half = 0; half < 2; ++half) {
    const __m128d dx = _mm_sub_pd(x, offsets[half]);
    dx2[half] = _mm_mul_pd(dx, dx);
  }
  __m128d d[8];
  for (int r = 0; r < 4; ++r) {
    const double dy = sy - static_cast<double>(iy - 1 + r);
    const __m128d dy2 = _mm_set1_pd(dy * dy);
    d[2 * r] = _mm_sqrt_pd(_mm_add_pd(dx2[0], dy2));
    d[2 * r + 1] = _mm_sqrt_pd(_mm_add_pd(dx2[1], dy2));
  }
  const __m128d one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
  for (int i = 0; i < 8; ++i) {
    // d < 1: (1.5 d - 2.5) d d + 1
    const __m128d near = _mm_add_pd(
        _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(1.5), d[i]), _mm_set1_pd(2.5)), d[i]), d[i]), one);
    // 1 <= d < 2: ((-0.5 d + 2.5) d - 4) d + 2
    const __m128d far = _mm_add_pd(
        _mm_mul_pd(
            _mm_sub_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(-0.5), d[i]), _mm_set1_pd(2.5)), d[i]),
                       _mm_set1_pd(4.0)),
            d[i]),
        two);
    const __m128d isNear = _mm_cmplt_pd(d[i], one);
    const __m128d isFar = _mm_andnot_pd(isNear, _mm_cmplt_pd(d[i], two));
    _mm_storeu_pd(w + 2 * i, _mm_or_pd(_mm_and_pd(isNear, near), _mm_and_pd(isFar, far)));
  }
}

// The three channels of a pixel as doubles, in two lanes: (c0, c1) and
// (c2, 1); the constant lane gathers the weight sum with the same additions.
// 8-bit samples as doubles by table: a load instead of a conversion.
struct ByteDoubles {
  double v[256];
  constexpr ByteDoubles() : v() {
    for (int i = 0; i < 256; ++i) v[i] = i;
  }
};
constexpr ByteDoubles kByteDoubles;

inline void LoadPixel(const uint8_t* p, __m128d* a, __m128d* b) {
  const double* t = kByteDoubles.v;
  *a = _mm_loadh_pd(_mm_load_sd(t + p[0]), t + p[1]);
  *b = _mm_loadh_pd(_mm_load_sd(t + p[2]), &kByteDoubles.v[1]);
}
inline void LoadPixel(const uint16_t* p, __m128d* a, __m128d* b) {
  *a = _mm_set_pd(p[1], p[0]);
  *b = _mm_set_pd(1.0, p[2]);
}

// Resamples position (sx, sy), inside the source, from the buffer into out
// (3 channels of T). The sums run over rows, then columns, each channel and
// the weight sum in a lane of its own: the same additions in the same order
// as one sum at a time.
template <class T>
inline void Resample(const CFisheyeFilter::SourceBuffer& buffer, double sx, double sy, T* out, double maximum) {
  // Non-negative: truncation is the floor.
  const long ix = static_cast<long>(sx);
  const long iy = static_cast<long>(sy);
  // Buffer column and row of source pixel (ix - 1, iy - 1).
  const long bx = ix - buffer.GetLeft();
  const long by = iy - buffer.GetTop();
  double w[16];
  Weights(sx, sy, ix, iy, w);
  __m128d sum01 = _mm_setzero_pd(), sum2w = _mm_setzero_pd();
  for (long r = 0; r < 4; ++r) {
    const T* row = reinterpret_cast<const T*>(buffer.Row(by + r)) + 3 * bx;
    for (long c = 0; c < 4; ++c) {
      __m128d a, b;
      LoadPixel(row + 3 * c, &a, &b);
      const __m128d weight = _mm_set1_pd(w[4 * r + c]);
      sum01 = _mm_add_pd(sum01, _mm_mul_pd(weight, a));
      sum2w = _mm_add_pd(sum2w, _mm_mul_pd(weight, b));
    }
  }
  double s01[2], s2w[2];
  _mm_storeu_pd(s01, sum01);
  _mm_storeu_pd(s2w, sum2w);
  const double scale = 1 / s2w[1];
  out[0] = ToChannel<T>(s01[0] * scale, maximum);
  out[1] = ToChannel<T>(s01[1] * scale, maximum);
  out[2] = ToChannel<T>(s2w[0] * scale, maximum);
}

// Source positions of the pixels of an area, computed once into the
// filter's scratch when the area is small enough to keep them (a tile of up
// to 512 x 512), else on demand.
class PositionCache {
 public:
  PositionCache(const CFisheyeFilter::Geometry& g, const double* table, const PlavexRect& area,
                std::vector<double>& scratch)
      : m_g(g), m_table(table), m_area(area), m_positions(scratch) {
    const int64_t n = int64_t(area.right - area.left) * (area.bottom - area.top);
    m_kept = false;
    if (n > 0 && n <= kMaxKept) {
      try {
        if (m_positions.size() < static_cast<size_t>(2 * n)) m_positions.resize(static_cast<size_t>(2 * n));
        m_kept = true;
      } catch (const std::bad_alloc&) {
      }
    }
    if (m_kept) {
      double* p = m_positions.data();
      for (long y = area.top; y < area.bottom; ++y) {
        long x = area.left;
        for (; x + 1 < area.right; x += 2, p += 4) MapPair(x, y, p);
        for (; x < area.right; ++x, p += 2) MapOne(x, y, p);
      }
    }
  }
  // The position of (x, y); false when it cannot be mapped.
  bool Get(long x, long y, double* sx, double* sy) const {
    if (!m_kept) return CFisheyeFilter::MapPoint(m_g, m_table, x, y, sx, sy);
    const double* p = m_positions.data() +
                      2 * (static_cast<size_t>(y - m_area.top) * (m_area.right - m_area.left) + (x - m_area.left));
    *sx = p[0];
    *sy = p[1];
    return true;
  }

 private:
  enum : int64_t { kMaxKept = 512 * 512 };

  void MapOne(long x, long y, double* p) const {
    if (!CFisheyeFilter::MapPoint(m_g, m_table, x, y, p, p + 1)) p[0] = p[1] = -1;
  }
  // MapPoint of (x, y) and (x + 1, y) in two SSE2 lanes: the same
  // operations, so the same bits; the centre and a zero radius go the
  // scalar way.
  void MapPair(long x, long y, double* p) const {
    if (m_g.R == 0) {
      MapOne(x, y, p);
      MapOne(x + 1, y, p + 2);
      return;
    }
    const double dy = static_cast<double>(y) - m_g.cy;
    const __m128d dx = _mm_sub_pd(_mm_set_pd(static_cast<double>(x + 1), static_cast<double>(x)),
                                  _mm_set1_pd(static_cast<double>(m_g.cx)));
    const __m128d r = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_set1_pd(dy * dy)));
    double rr[2];
    _mm_storeu_pd(rr, r);
    if (rr[0] == 0 || rr[1] == 0) {
      MapOne(x, y, p);
      MapOne(x + 1, y, p + 2);
      return;
    }
    const __m128d R = _mm_set1_pd(m_g.R);
    double u[2];
    _mm_storeu_pd(u, _mm_mul_pd(_mm_div_pd(r, R), _mm_set1_pd(4095.0)));
    const __m128d value = _mm_set_pd(CFisheyeFilter::InterpolateTable(m_table, u[1]),
                                     CFisheyeFilter::InterpolateTable(m_table, u[0]));
    const __m128d scale = _mm_div_pd(_mm_mul_pd(value, R), r);
    double ox[2], oy[2];
    _mm_storeu_pd(ox, _mm_add_pd(_mm_set1_pd(static_cast<double>(m_g.cx)), _mm_mul_pd(dx, scale)));
    _mm_storeu_pd(oy, _mm_add_pd(_mm_set1_pd(static_cast<double>(m_g.cy)), _mm_mul_pd(_mm_set1_pd(dy), scale)));
    for (int i = 0; i < 2; ++i) {
      const bool finite = std::isfinite(ox[i]) && std::isfinite(oy[i]);
      p[2 * i] = finite ? ox[i] : -1;
      p[2 * i + 1] = finite ? oy[i] : -1;
    }
  }

  const CFisheyeFilter::Geometry& m_g;
  const double* m_table;
  PlavexRect m_area;
  std::vector<double>& m_positions;
  bool m_kept;
};

template <class T>
void RemapRows(const PositionCache& positions, const PlavexRect& area, long w, long h,
               const CFisheyeFilter::SourceBuffer* buffer, const T fill[3], uint8_t* first, long rowBytes,
               double maximum) {
  for (long y = area.top; y < area.bottom; ++y) {
    T* out = reinterpret_cast<T*>(first + (y - area.top) * rowBytes);
    for (long x = area.left; x < area.right; ++x, out += 3) {
      double sx, sy;
      if (buffer && positions.Get(x, y, &sx, &sy) && Inside(sx, sy, w, h)) {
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
  const PositionCache positions(g, table, area, m_positions);
  PositionBox box;
  for (long y = area.top; y < area.bottom; ++y) {
    for (long x = area.left; x < area.right; ++x) {
      double sx, sy;
      if (positions.Get(x, y, &sx, &sy) && Inside(sx, sy, w, h))
        box.Add(static_cast<long>(sx), static_cast<long>(sy));
    }
  }
  SourceBuffer& buffer = *m_pBuffer;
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
      RemapRows<uint16_t>(positions, area, w, h, any ? &buffer : nullptr, fill, firstPixel, rowBytes, 65535.0);
    } else {
      uint8_t fill[3] = {0, 0, 0};
      if (m_bAlternate)
        for (int c = 0; c < 3; ++c) fill[c] = bg[c];
      RemapRows<uint8_t>(positions, area, w, h, any ? &buffer : nullptr, fill, firstPixel, rowBytes, 255.0);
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
