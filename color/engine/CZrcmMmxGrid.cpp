#include "color/engine/CZrcmMmxGrid.h"

#include <emmintrin.h>
#include <cstring>

namespace {

// Index and 15-bit fraction of a 16-bit input: t = v (p - 1) 65537 + 65536.
template <uint32_t P>
inline void MmxIndex(uint32_t v, uint32_t* index, int32_t* frac) {
  // With q = v (p - 1), t = q 65536 + q + 65536: its high word is
  // (q + (q + 65536) / 65536) / 65536 and its low word wraps in 32 bits, so
  // no 64-bit product is needed.
  const uint32_t q = v * (P - 1);
  *index = (q + ((q + 65536u) >> 16)) >> 16;
  *frac = static_cast<int32_t>((q * 65537u + 65536u) >> 17);
}

// One 16-bit lane step: a + ((b - a) f >> 15), arithmetic shift. Halved
// nodes lie in 0..32767, so differences and results never leave the 16-bit
// lane and 32-bit arithmetic gives the same bits.
inline int32_t MmxStep(int32_t a, int32_t b, int32_t f) { return a + (((b - a) * f) >> 15); }

// Offsets of the corners of a cell; corner bit i selects the neighbour along
// axis order[i]. An axis of fraction 0 takes the node itself as its
// neighbour: same result, and nothing beyond the grid is read at the top.
template <int I>
inline void MmxCorners(const uint32_t* axisStride, const int* order, const int32_t* frac,
                       uint32_t* offsets) {
  offsets[0] = 0;
  for (int i = 0; i < I; ++i) {
    const uint32_t step = frac[order[i]] ? axisStride[order[i]] : 0;
    const uint32_t n = 1u << i;
    for (uint32_t j = 0; j < n; ++j) offsets[n + j] = offsets[j] + step;
  }
}

// Interpolates one value over the corners, axes reduced in `order`.
template <int I>
inline uint16_t MmxCell(const uint16_t* cell, const uint32_t* offsets, const int* order,
                        const int32_t* frac) {
  constexpr uint32_t kCorners = 1u << I;
  int32_t v[kCorners];
  for (uint32_t j = 0; j < kCorners; ++j) v[j] = cell[offsets[j]] >> 1;
  uint32_t n = kCorners;
  for (int i = 0; i < I; ++i) {
    n >>= 1;
    const int32_t f = frac[order[i]];
    for (uint32_t m = 0; m < n; ++m) v[m] = MmxStep(v[2 * m], v[2 * m + 1], f);
  }
  return static_cast<uint16_t>(v[0] << 1);
}

template <int I, int W, uint32_t P>
int32_t MmxInterp(const uint16_t* src, uint16_t* dst, const uint16_t* nodes, uint32_t count,
                  const int* order) {
  uint32_t axisStride[I];
  uint32_t stride = W;
  for (int k = I - 1; k >= 0; --k) {
    axisStride[k] = stride;
    stride *= P;
  }
  // One-output kernels work on groups of four pixels.
  uint32_t total = W == 1 ? (count + 3) & ~3u : count;
  // Corner offsets are the same for every cell: the top node of an axis is
  // reached from the cell below it with the full weight 32768, which gives
  // exactly the node (a + (b - a) = b), so no cell reaches beyond the grid.
  uint32_t offsets[1u << I];
  const int32_t ones[4] = {1, 1, 1, 1};
  MmxCorners<I>(axisStride, order, ones, offsets);
  for (uint32_t px = 0; px < total; ++px) {
    const uint16_t* in = src + px * I;
    uint32_t base = 0;
    int32_t frac[I];
    for (int k = 0; k < I; ++k) {
      uint32_t index;
      MmxIndex<P>(in[k], &index, &frac[k]);
      if (index >= P - 1) {
        index = P - 2;
        frac[k] = frac[k] ? frac[k] : 32768;
      }
      base += index * axisStride[k];
    }
    const uint16_t* cell = nodes + base;
    uint16_t* out = dst + px * W;
    if (W == 4 && I == 1 && (frac[0] == 0 || frac[0] == 32768)) {
      const uint16_t* node = frac[0] ? cell + W : cell;
      for (int c = 0; c < 4; ++c) out[c] = node[c];
      continue;
    }
    if (W == 1) {
      out[0] = MmxCell<I>(cell, offsets, order, frac);
      continue;
    }
    // The four values of a node move together, as in one MMX register.
    constexpr uint32_t kCorners = 1u << I;
    int32_t v[kCorners][4];
    for (uint32_t j = 0; j < kCorners; ++j)
      for (int c = 0; c < 4; ++c) v[j][c] = cell[offsets[j] + c] >> 1;
    uint32_t n = kCorners;
    for (int i = 0; i < I; ++i) {
      n >>= 1;
      const int32_t f = frac[order[i]];
      for (uint32_t m = 0; m < n; ++m)
        for (int c = 0; c < 4; ++c) v[m][c] = MmxStep(v[2 * m][c], v[2 * m + 1][c], f);
    }
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint16_t>(v[0][c] << 1);
  }
  return 0;
}

// Index and fraction of one axis for the fixed corner offsets: the top node
// is reached from the cell below it with the full weight 32768.
template <uint32_t P>
inline uint32_t MmxAxis(uint32_t v, int32_t* frac) {
  uint32_t index;
  MmxIndex<P>(v, &index, frac);
  if (index >= P - 1) {
    index = P - 2;
    *frac = *frac ? *frac : 32768;
  }
  return index;
}

// Weights of a lane step in pmaddwd pairs: the fraction (0..32768) split in
// two halves that each fit a signed 16-bit lane, so (b - a) f is exact.
inline __m128i StepWeights(int32_t f) {
  const int32_t f1 = f >> 1, f2 = f - f1;
  return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(f2) << 16) | uint32_t(f1)));
}

// a + ((b - a) f >> 15) on eight 16-bit lanes of halved node values.
inline __m128i StepLanes(__m128i a, __m128i b, __m128i w) {
  const __m128i d = _mm_sub_epi16(b, a);
  const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(d, d), w), 15);
  const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(d, d), w), 15);
  return _mm_add_epi16(a, _mm_packs_epi32(lo, hi));
}

inline __m128i LoadHalved(const uint16_t* p) {
  return _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 1);
}

// Three inputs with four values per node (axes 0, 1, 2). Two neighbours
// along the last axis are adjacent in memory and share one register.
int32_t MmxInterp3x4Fast(const uint16_t* src, uint16_t* dst, const uint16_t* nodes,
                         uint32_t count) {
  constexpr uint32_t s1 = 32 * 4, s0 = 32 * 32 * 4;
  for (uint32_t px = 0; px < count; ++px) {
    const uint16_t* in = src + 3 * px;
    int32_t f[3];
    const uint32_t i[3] = {MmxAxis<32>(in[0], &f[0]), MmxAxis<32>(in[1], &f[1]),
                           MmxAxis<32>(in[2], &f[2])};
    const uint16_t* c = nodes + i[0] * s0 + i[1] * s1 + i[2] * 4;
    // (x00, x01) and (x10, x11): the cells' near and far corners along axis 0.
    const __m128i w0 = StepWeights(f[0]);
    const __m128i x0 = StepLanes(LoadHalved(c), LoadHalved(c + s0), w0);
    const __m128i x1 = StepLanes(LoadHalved(c + s1), LoadHalved(c + s0 + s1), w0);
    const __m128i y = StepLanes(x0, x1, StepWeights(f[1]));
    const __m128i z = StepLanes(y, _mm_srli_si128(y, 8), StepWeights(f[2]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 4 * px), _mm_slli_epi16(z, 1));
  }
  return 0;
}

// Four inputs with four values per node (axes 0, 2, 3, then 1).
int32_t MmxInterp4x4Fast(const uint16_t* src, uint16_t* dst, const uint16_t* nodes,
                         uint32_t count) {
  constexpr uint32_t s2 = 16 * 4, s1 = 16 * s2, s0 = 16 * s1;
  for (uint32_t px = 0; px < count; ++px) {
    const uint16_t* in = src + 4 * px;
    int32_t f[4];
    const uint32_t i[4] = {MmxAxis<16>(in[0], &f[0]), MmxAxis<16>(in[1], &f[1]),
                           MmxAxis<16>(in[2], &f[2]), MmxAxis<16>(in[3], &f[3])};
    const uint16_t* c = nodes + i[0] * s0 + i[1] * s1 + i[2] * s2 + i[3] * 4;
    const __m128i w0 = StepWeights(f[0]), w2 = StepWeights(f[2]);
    // Registers hold the two neighbours along axis 3; axis 0 first.
    const __m128i x00 = StepLanes(LoadHalved(c), LoadHalved(c + s0), w0);
    const __m128i x01 = StepLanes(LoadHalved(c + s2), LoadHalved(c + s0 + s2), w0);
    const __m128i x10 = StepLanes(LoadHalved(c + s1), LoadHalved(c + s0 + s1), w0);
    const __m128i x11 = StepLanes(LoadHalved(c + s1 + s2), LoadHalved(c + s0 + s1 + s2), w0);
    // Axis 2, then axis 3 for both axis-1 neighbours at once, then axis 1.
    const __m128i y0 = StepLanes(x00, x01, w2), y1 = StepLanes(x10, x11, w2);
    const __m128i z = StepLanes(_mm_unpacklo_epi64(y0, y1), _mm_unpackhi_epi64(y0, y1),
                                StepWeights(f[3]));
    const __m128i r = StepLanes(z, _mm_srli_si128(z, 8), StepWeights(f[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 4 * px), _mm_slli_epi16(r, 1));
  }
  return 0;
}

// One input with four values per node; a pixel on a node copies it whole.
int32_t MmxInterp1x4Fast(const uint16_t* src, uint16_t* dst, const uint16_t* nodes,
                         uint32_t count) {
  for (uint32_t px = 0; px < count; ++px) {
    uint32_t i;
    int32_t f;
    MmxIndex<256>(src[px], &i, &f);
    if (i >= 255) {
      i = 254;
      f = f ? f : 32768;
    }
    const uint16_t* c = nodes + 4 * i;
    uint16_t* out = dst + 4 * px;
    if (f == 0 || f == 32768) {
      const uint16_t* node = f ? c + 4 : c;
      std::memcpy(out, node, 8);
      continue;
    }
    const __m128i h = LoadHalved(c);
    const __m128i r = StepLanes(h, _mm_srli_si128(h, 8), StepWeights(f));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_slli_epi16(r, 1));
  }
  return 0;
}

const int kOrder0[] = {0};
const int kOrder012[] = {0, 1, 2};
const int kOrder1230[] = {1, 2, 3, 0};

int32_t MmxInterp1x1(const uint16_t* s, uint16_t* d, const uint16_t* n, uint32_t c) {
  return MmxInterp<1, 1, 256>(s, d, n, c, kOrder0);
}
int32_t MmxInterp1x4(const uint16_t* s, uint16_t* d, const uint16_t* n, uint32_t c) {
  return MmxInterp1x4Fast(s, d, n, c);
}
int32_t MmxInterp3x1(const uint16_t* s, uint16_t* d, const uint16_t* n, uint32_t c) {
  return MmxInterp<3, 1, 32>(s, d, n, c, kOrder012);
}
int32_t MmxInterp3x4(const uint16_t* s, uint16_t* d, const uint16_t* n, uint32_t c) {
  return MmxInterp3x4Fast(s, d, n, c);
}
int32_t MmxInterp4x1(const uint16_t* s, uint16_t* d, const uint16_t* n, uint32_t c) {
  return MmxInterp<4, 1, 16>(s, d, n, c, kOrder1230);
}
int32_t MmxInterp4x4(const uint16_t* s, uint16_t* d, const uint16_t* n, uint32_t c) {
  return MmxInterp4x4Fast(s, d, n, c);
}

const ZrcmMmxKernel kKernels[6] = {MmxInterp1x1, MmxInterp1x4, MmxInterp3x1,
                                   MmxInterp3x4, MmxInterp4x1, MmxInterp4x4};
}  // namespace

CZrcmMmxGrid::CZrcmMmxGrid(uint32_t points, uint32_t inputs, uint32_t outputs)
    : CZrcmSampledGrid(points, inputs, outputs) {
  int in = inputs == 1 ? 0 : inputs == 3 ? 1 : inputs == 4 ? 2 : -1;
  int out = outputs == 1 ? 0 : (outputs == 3 || outputs == 4) ? 1 : -1;
  const uint32_t expected = inputs == 1 ? 256 : inputs == 3 ? 32 : 16;
  if (in >= 0 && out >= 0 && points == expected) m_kernel = kKernels[in * 2 + out];
}

int32_t CZrcmMmxGrid::Interpolate(const uint16_t* src, uint16_t* dst, uint32_t count) {
  const uint16_t* nodes = m_nodes.Data();
  if (!m_kernel || !nodes) return 0;
  return m_kernel(src, dst, nodes, count);
}
