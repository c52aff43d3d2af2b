#include "color/engine/CZrcmMmxGrid.h"

namespace {

// Index and 15-bit fraction of a 16-bit input: t = v (p - 1) 65537 + 65536.
template <uint32_t P>
inline void MmxIndex(uint32_t v, uint32_t* index, int32_t* frac) {
  uint64_t t = static_cast<uint64_t>(v) * ((P - 1) * 65537ull) + 65536ull;
  *index = static_cast<uint32_t>(t >> 32);
  *frac = static_cast<int32_t>(static_cast<uint32_t>(t) >> 17);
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

// Three inputs with four values per node, written out (axes 0, 1, 2).
int32_t MmxInterp3x4Fast(const uint16_t* src, uint16_t* dst, const uint16_t* nodes,
                         uint32_t count) {
  constexpr uint32_t s2 = 4, s1 = 32 * 4, s0 = 32 * 32 * 4;
  for (uint32_t px = 0; px < count; ++px) {
    const uint16_t* in = src + 3 * px;
    uint32_t i[3];
    int32_t f[3];
    for (int k = 0; k < 3; ++k) {
      MmxIndex<32>(in[k], &i[k], &f[k]);
      if (i[k] >= 31) {
        i[k] = 30;
        f[k] = f[k] ? f[k] : 32768;
      }
    }
    const uint16_t* c = nodes + i[0] * s0 + i[1] * s1 + i[2] * s2;
    uint16_t* out = dst + 4 * px;
    for (int ch = 0; ch < 4; ++ch) {
      int32_t x00 = c[ch] >> 1, x01 = c[s2 + ch] >> 1, x10 = c[s1 + ch] >> 1,
              x11 = c[s1 + s2 + ch] >> 1;
      x00 = MmxStep(x00, c[s0 + ch] >> 1, f[0]);
      x01 = MmxStep(x01, c[s0 + s2 + ch] >> 1, f[0]);
      x10 = MmxStep(x10, c[s0 + s1 + ch] >> 1, f[0]);
      x11 = MmxStep(x11, c[s0 + s1 + s2 + ch] >> 1, f[0]);
      const int32_t y0 = MmxStep(x00, x10, f[1]), y1 = MmxStep(x01, x11, f[1]);
      out[ch] = static_cast<uint16_t>(MmxStep(y0, y1, f[2]) << 1);
    }
  }
  return 0;
}

const int kOrder0[] = {0};
const int kOrder012[] = {0, 1, 2};
const int kOrder1230[] = {1, 2, 3, 0};
const int kOrder0231[] = {0, 2, 3, 1};

int32_t MmxInterp1x1(const uint16_t* s, uint16_t* d, const uint16_t* n, uint32_t c) {
  return MmxInterp<1, 1, 256>(s, d, n, c, kOrder0);
}
int32_t MmxInterp1x4(const uint16_t* s, uint16_t* d, const uint16_t* n, uint32_t c) {
  return MmxInterp<1, 4, 256>(s, d, n, c, kOrder0);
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
  return MmxInterp<4, 4, 16>(s, d, n, c, kOrder0231);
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
