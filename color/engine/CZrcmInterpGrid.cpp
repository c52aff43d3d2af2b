/*
 * Interpolates sampled grids in integer arithmetic. Sample first fills a table that turns any
 * 16-bit input into a node index and a fraction, then lets the base class sample the nodes;
 * Interpolate needs both buffers and leaves dst untouched if either is missing. Three-input grids
 * take hand-written paths, scalar for one output and SSE2 for more, while one and four inputs
 * share a generic corner reduction. Axes are reduced in ascending order throughout, and since each
 * step truncates, another order could change the results.
 */
#include "color/engine/CZrcmInterpGrid.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <new>

void CZrcmInterpGrid::Lock() {
  m_nodes.Lock();
  m_index.Lock();
}

void CZrcmInterpGrid::Unlock() {
  m_nodes.Unlock();
  m_index.Unlock();
}

int32_t CZrcmInterpGrid::Sample(ZrcmKernel kernel, const CZrcmKernelContext* context) {
  if (m_points < 2) return kZrcmBadProfile;
  // Two entries for each of the 65536 input values.
  if (m_index.Resize(131072, 1) != kZrcmOk) return kZrcmOutOfMemory;
  uint16_t* t = m_index.Data();
  const double scale = (m_points - 1) * (1.0 / 65535.0);
  // With 32 points, v = 32768 gives x = 15.50024, stored as index 15 and fraction 16391. The
  // fraction stays below 32768, which the lerps rely on.
  for (int v = 65535; v >= 0; --v) {
    double x = v * scale;
    uint32_t index = static_cast<uint32_t>(x);
    t[2 * v] = static_cast<uint16_t>(index);
    t[2 * v + 1] = static_cast<uint16_t>((x - index) * 32768.0);
  }
  return CZrcmSampledGrid::Sample(kernel, context);
}

namespace {
// The product fits in 32 bits: at most 65535 * 32767 = 2147385345. Division truncates toward zero
// where a shift would round down: a = 10, b = 7, f = 16384 gives 9, not 8.
inline int32_t Lerp(int32_t a, int32_t b, int32_t f) { return a + (b - a) * f / 32768; }

// Three inputs, written out: the axis-0 step, then axis 1, then axis 2.
template <int O>
void Interpolate3(const uint16_t* nodes, const uint16_t* table, const uint16_t* src,
                  uint16_t* dst, uint32_t count) {
  // Three-output nodes still occupy four values, so that count shares the strides of four outputs.
  // The literal 32 must match kPoints for three inputs.
  constexpr uint32_t kWidth = O == 1 ? 1 : 4;
  constexpr uint32_t s2 = kWidth, s1 = 32 * kWidth, s0 = 32 * 32 * kWidth;
  for (uint32_t px = 0; px < count; ++px) {
    const uint16_t* in = src + 3 * px;
    const uint16_t* t0 = table + 2 * in[0];
    const uint16_t* t1 = table + 2 * in[1];
    const uint16_t* t2 = table + 2 * in[2];
    const int32_t f0 = t0[1], f1 = t1[1], f2 = t2[1];
    const uint16_t* c = nodes + t0[0] * s0 + t1[0] * s1 + t2[0] * s2;
    uint16_t* out = dst + kWidth * px;
    for (int ch = 0; ch < O; ++ch) {
      int32_t x00 = c[ch], x01 = c[s2 + ch], x10 = c[s1 + ch], x11 = c[s1 + s2 + ch];
      // On the last axis-0 node the fraction is 0, and skipping the step matters there: far
      // neighbours that also step past the end of axis 1 would lie beyond the spare slice. The
      // other axes need no such test, as their overshoot stays within that slice and carries
      // weight 0.
      if (f0) {
        x00 = Lerp(x00, c[s0 + ch], f0);
        x01 = Lerp(x01, c[s0 + s2 + ch], f0);
        x10 = Lerp(x10, c[s0 + s1 + ch], f0);
        x11 = Lerp(x11, c[s0 + s1 + s2 + ch], f0);
      }
      const int32_t y0 = Lerp(x00, x10, f1), y1 = Lerp(x01, x11, f1);
      out[ch] = static_cast<uint16_t>(Lerp(y0, y1, f2));
    }
  }
}

// a + trunc((b - a) f / 32768) on eight unsigned 16-bit lanes, f < 32768:
// the quotient of |b - a| is the high word of |b - a| times 2f, added or
// taken away by sign; 16-bit wrapping gives the exact result, which lies
// between a and b.
inline __m128i LerpLanes(__m128i a, __m128i b, __m128i f2) {
  // Saturating subtraction makes one of the two differences zero in each lane, so up and down
  // never both apply.
  const __m128i up = _mm_mulhi_epu16(_mm_subs_epu16(b, a), f2);
  const __m128i down = _mm_mulhi_epu16(_mm_subs_epu16(a, b), f2);
  return _mm_sub_epi16(_mm_add_epi16(a, up), down);
}

inline __m128i Load8(const uint16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Three inputs with four-value nodes; the two neighbours along the last
// axis are adjacent and share a register. Outputs O values per pixel.
template <int O>
void Interpolate3Wide(const uint16_t* nodes, const uint16_t* table, const uint16_t* src,
                      uint16_t* dst, uint32_t count) {
  constexpr uint32_t s1 = 32 * 4, s0 = 32 * 32 * 4;
  for (uint32_t px = 0; px < count; ++px) {
    const uint16_t* in = src + 3 * px;
    const uint16_t* t0 = table + 2 * in[0];
    const uint16_t* t1 = table + 2 * in[1];
    const uint16_t* t2 = table + 2 * in[2];
    const uint16_t* c = nodes + t0[0] * s0 + t1[0] * s1 + t2[0] * 4;
    // Each load covers two nodes: the low half is the near neighbour on axis 2, the high half the
    // far one.
    __m128i x0 = Load8(c), x1 = Load8(c + s1);
    if (t0[1]) {
      // Doubled fractions reach 65534; the cast keeps the bit pattern, which mulhi reads as
      // unsigned.
      const __m128i f0 = _mm_set1_epi16(static_cast<int16_t>(2 * t0[1]));
      x0 = LerpLanes(x0, Load8(c + s0), f0);
      x1 = LerpLanes(x1, Load8(c + s0 + s1), f0);
    }
    const __m128i y = LerpLanes(x0, x1, _mm_set1_epi16(static_cast<int16_t>(2 * t1[1])));
    // The byte shift brings the far axis-2 node down beside the near one. Just the low four lanes
    // of z are meaningful afterwards.
    const __m128i z =
        LerpLanes(y, _mm_srli_si128(y, 8), _mm_set1_epi16(static_cast<int16_t>(2 * t2[1])));
    uint16_t* out = dst + 4 * px;
    if (O == 4) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), z);
    } else {
      uint16_t v[8];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(v), z);
      // Copies three values and leaves the fourth of the pixel in dst as it was.
      std::memcpy(out, v, 2 * O);
    }
  }
}
}  // namespace

template <int I, int O>
int32_t TZrcmInterpGrid<I, O>::Interpolate(const uint16_t* src, uint16_t* dst, uint32_t count) {
  if (I == 3) {
    if (!m_nodes.Data() || !m_index.Data()) return kZrcmOk;
    if (O == 1) Interpolate3<O>(m_nodes.Data(), m_index.Data(), src, dst, count);
    else Interpolate3Wide<O>(m_nodes.Data(), m_index.Data(), src, dst, count);
    return kZrcmOk;
  }
  constexpr uint32_t kWidth = O == 1 ? 1 : 4;
  constexpr uint32_t kCorners = 1u << I;
  const uint16_t* nodes = m_nodes.Data();
  const uint16_t* table = m_index.Data();
  if (!nodes || !table) return kZrcmOk;
  // Offsets of the corners of a cell, in u16; bit k of the corner number
  // selects the neighbour along input axis k.
  uint32_t axisStride[I];
  uint32_t stride = kWidth;
  for (int k = I - 1; k >= 0; --k) {
    axisStride[k] = stride;
    stride *= kPoints;
  }
  uint32_t cornerOffset[kCorners];
  // For four inputs and one output the strides are 4096, 256, 16 and 1, so corner 5 (axes 0 and 2)
  // lies at 4112.
  for (uint32_t j = 0; j < kCorners; ++j) {
    uint32_t off = 0;
    for (int k = 0; k < I; ++k)
      if (j & (1u << k)) off += axisStride[k];
    cornerOffset[j] = off;
  }
  for (uint32_t px = 0; px < count; ++px) {
    const uint16_t* in = src + px * I;
    int32_t frac[I];
    uint32_t base = 0;
    for (int k = 0; k < I; ++k) {
      base += table[2 * in[k]] * axisStride[k];
      frac[k] = table[2 * in[k] + 1];
    }
    const uint16_t* cell = nodes + base;
    uint16_t* out = dst + px * kWidth;
    for (int c = 0; c < O; ++c) {
      int32_t v[kCorners];
      uint32_t n = kCorners / 2;
      // Axis 0 first; its step is left out (and its far neighbours not read)
      // when its fraction is 0.
      if (frac[0] == 0) {
        // Even corner numbers have bit 0 clear, so these are the near nodes on axis 0.
        for (uint32_t m = 0; m < n; ++m) v[m] = cell[cornerOffset[2 * m] + c];
      } else {
        for (uint32_t m = 0; m < n; ++m) {
          int32_t a = cell[cornerOffset[2 * m] + c], b = cell[cornerOffset[2 * m + 1] + c];
          v[m] = a + (b - a) * frac[0] / 32768;
        }
      }
      for (int k = 1; k < I; ++k) {
        n >>= 1;
        // With the earlier axes folded away, neighbouring entries differ in axis k alone.
        for (uint32_t m = 0; m < n; ++m) {
          int32_t a = v[2 * m], b = v[2 * m + 1];
          v[m] = a + (b - a) * frac[k] / 32768;
        }
      }
      out[c] = static_cast<uint16_t>(v[0]);
    }
  }
  return kZrcmOk;
}

// Interpolate is defined in this source file, so each combination must be instantiated here for
// other sources to link; a new one also needs a case in CreateInterpGrid.
template class TZrcmInterpGrid<1, 1>;
template class TZrcmInterpGrid<1, 3>;
template class TZrcmInterpGrid<1, 4>;
template class TZrcmInterpGrid<3, 1>;
template class TZrcmInterpGrid<3, 3>;
template class TZrcmInterpGrid<3, 4>;
template class TZrcmInterpGrid<4, 1>;
template class TZrcmInterpGrid<4, 3>;
template class TZrcmInterpGrid<4, 4>;

// The key joins the counts as decimal digits: 3 inputs and 4 outputs give 34. The caller owns the
// object; null means either an unsupported pair or a failed allocation.
CZrcmInterpGrid* CreateInterpGrid(uint32_t inputs, uint32_t outputs) {
  switch (inputs * 10 + outputs) {
    case 11: return new (std::nothrow) CZrcmInterpGrid1x1();
    case 13: return new (std::nothrow) CZrcmInterpGrid1x3();
    case 14: return new (std::nothrow) CZrcmInterpGrid1x4();
    case 31: return new (std::nothrow) CZrcmInterpGrid3x1();
    case 33: return new (std::nothrow) CZrcmInterpGrid3x3();
    case 34: return new (std::nothrow) CZrcmInterpGrid3x4();
    case 41: return new (std::nothrow) CZrcmInterpGrid4x1();
    case 43: return new (std::nothrow) CZrcmInterpGrid4x3();
    case 44: return new (std::nothrow) CZrcmInterpGrid4x4();
    default: return nullptr;
  }
}
