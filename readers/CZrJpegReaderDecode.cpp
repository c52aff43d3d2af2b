// JPEG reader: baseline entropy decoding, the two inverse DCTs and the MCU
// routines that write pixels into the band buffer.
#include <algorithm>
#include <cstring>

#include "readers/CZrJpegReader.h"
#include "readers/ZrJpegErrors.h"
#include "readers/ZrJpegZigZag.h"

#define JERR(code) PLAVEX_NEW(m_source, 0, (code))
#define JADD(err) PLAVEX_ADD(m_source, (err))

namespace {

// Clamp table: values are looked up by their low 10 bits, so -512..-1 give 0
// and 256..511 give 255.
struct ClampTable {
  uint8_t t[1024];
  constexpr ClampTable() : t() {
    for (int i = 0; i < 1024; ++i) t[i] = i < 256 ? static_cast<uint8_t>(i) : (i < 512 ? 255 : 0);
  }
};
constexpr ClampTable kClamp;

inline uint8_t Clamp(int32_t v) { return kClamp.t[v & 1023]; }

// Bounds that keep the 32-bit arithmetic of the transforms exact. Valid
// 8-bit data stays far inside them; only corrupt data is clipped.
constexpr int32_t kCoefLimit = 16000;
constexpr int32_t kSampleLimit = 511;

inline int32_t Dequant(int32_t c, uint32_t q) {
  if (c == 0) return 0;
  c = std::min(std::max(c, -kCoefLimit), kCoefLimit);
  const int32_t v = c * static_cast<int32_t>(q);
  return std::min(std::max(v, -kCoefLimit), kCoefLimit);
}

inline int32_t LimitSample(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, -kSampleLimit - 1), kSampleLimit));
}

// One 8-point pass of the accurate integer transform (13-bit constants).
template <typename T>
inline void Idct8(T c0, T c1, T c2, T c3, T c4, T c5, T c6, T c7, T out[8]) {
  T z1 = (c2 + c6) * 4433;
  const T t2 = z1 - c6 * 15137;
  const T t3 = z1 + c2 * 6270;
  const T t0 = (c0 + c4) * 8192;
  const T t1 = (c0 - c4) * 8192;
  const T t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
  T a = c7, b = c5, c = c3, d = c1;
  z1 = a + d;
  T z2 = b + c;
  T z3 = a + c;
  T z4 = b + d;
  const T z5 = (z3 + z4) * 9633;
  a *= 2446;
  b *= 16819;
  c *= 25172;
  d *= 12299;
  z1 *= -7373;
  z2 *= -20995;
  z3 = z3 * -16069 + z5;
  z4 = z4 * -3196 + z5;
  a += z1 + z3;
  b += z2 + z4;
  c += z2 + z3;
  d += z1 + z4;
  out[0] = t10 + d;
  out[7] = t10 - d;
  out[1] = t11 + c;
  out[6] = t11 - c;
  out[2] = t12 + b;
  out[5] = t12 - b;
  out[3] = t13 + a;
  out[4] = t13 - a;
}

template <typename T>
void IdctRows(const int32_t* ws, int32_t* block, uint32_t scale) {
  const T half = static_cast<T>(1) << 17;
  if (scale == 1) {
    for (int r = 0; r < 8; ++r) {
      const int32_t* w = ws + 8 * r;
      T o[8];
      Idct8<T>(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], o);
      for (int i = 0; i < 8; ++i) block[8 * r + i] = LimitSample((o[i] + half) >> 18);
    }
  } else {
    for (int r = 0; r < 4; ++r) {
      const int32_t* w = ws + 16 * r;  // column-pass rows 0, 2, 4, 6
      T o[8];
      Idct8<T>(w[0], w[1], w[2], w[3], 0, 0, 0, 0, o);
      int32_t* dst = block + 8 * r;
      for (int i = 0; i < 4; ++i) dst[i] = LimitSample((o[2 * i] + half) >> 18);
      dst[4] = dst[5] = dst[6] = dst[7] = 0;
    }
  }
}

}  // namespace

// --- entropy input ----------------------------------------------------------

void CZrJpegReader::SeekEntropy(uint32_t position) {
  m_entropyBase = position;
  m_entropyPos = 0;
  m_entropyFill = 0;
}

IPlavexError* CZrJpegReader::FillEntropyBuffer() {
  m_entropyBase += m_entropyFill;
  m_entropyPos = 0;
  m_entropyFill = 0;
  uint32_t size = 0;
  IPlavexError* err = m_stream->GetSize(&size);
  if (err) return JADD(err);
  if (m_entropyBase >= size) return PLAVEX_NEW(m_source, 0, 1103);
  if (m_entropy.size() < 65536) m_entropy.resize(65536);
  const uint32_t n = std::min<uint32_t>(65536, size - m_entropyBase);
  if ((err = m_stream->Seek(static_cast<int32_t>(m_entropyBase), 0))) return JADD(err);
  if ((err = m_stream->Read(m_entropy.data(), n))) return JADD(err);
  m_entropyFill = n;
  return nullptr;
}

IPlavexError* CZrJpegReader::ReadEntropyByte(uint32_t* byte) {
  if (m_entropyPos >= m_entropyFill) {
    IPlavexError* err = FillEntropyBuffer();
    if (err) return err;
  }
  const uint32_t b = m_entropy[m_entropyPos++];
  if (b == 0xFF) {
    // The stuffed zero, or a marker's second byte, which is not examined.
    if (m_entropyPos >= m_entropyFill) {
      IPlavexError* err = FillEntropyBuffer();
      if (err) return err;
    }
    ++m_entropyPos;
  }
  *byte = b;
  return nullptr;
}

inline IPlavexError* CZrJpegReader::ReadBit(uint32_t* bit) {
  if (m_bitsLeft == 0) {
    IPlavexError* err = ReadEntropyByte(&m_bitByte);
    if (err) return err;
    m_bitsLeft = 8;
  }
  --m_bitsLeft;
  *bit = m_bitByte & (1u << m_bitsLeft);
  return nullptr;
}

IPlavexError* CZrJpegReader::ReadBits(int32_t n, uint32_t* value) {
  uint32_t v = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t bit;
    IPlavexError* err = ReadBit(&bit);
    if (err) return err;
    v = v << 1 | (bit ? 1u : 0u);
  }
  *value = v;
  return nullptr;
}

IPlavexError* CZrJpegReader::DecodeSymbol(const HuffmanTable* table, uint32_t* symbol) {
  if (!table || table->left.empty()) return JERR(zrjpg::kNoHuffmanTable);
  uint32_t node = 256;
  // The tree is at most 16 levels deep.
  for (int depth = 0; depth < 17 && node >= 256; ++depth) {
    uint32_t bit;
    IPlavexError* err = ReadBit(&bit);
    if (err) return err;
    const uint32_t i = node - 256;
    if (i >= table->left.size()) return JERR(zrjpg::kCorruptData);
    node = bit ? table->right[i] : table->left[i];
  }
  if (node >= 256) return JERR(zrjpg::kCorruptData);
  *symbol = node;
  return nullptr;
}

IPlavexError* CZrJpegReader::DecodeDcSymbol(uint32_t c, uint32_t* symbol) {
  return DecodeSymbol(m_scan[c].dc, symbol);
}

IPlavexError* CZrJpegReader::DecodeAcSymbol(uint32_t c, uint32_t* symbol) {
  return DecodeSymbol(m_scan[c].ac, symbol);
}

namespace {
inline int32_t Extend(uint32_t v, uint32_t s) {
  return (v & (1u << (s - 1))) ? static_cast<int32_t>(v)
                               : static_cast<int32_t>(v) + 1 - (static_cast<int32_t>(1) << s);
}
}  // namespace

IPlavexError* CZrJpegReader::DecodeBlock(uint32_t blockIndex, uint32_t c) {
  int32_t* block = m_blocks.data() + 64 * blockIndex;
  uint32_t s = 0;
  IPlavexError* err = DecodeDcSymbol(c, &s);
  if (err) return err;
  int32_t v = 0;
  if (s > 0) {
    if (s > 15) return JERR(zrjpg::kCorruptData);
    uint32_t bits;
    if ((err = ReadBits(s, &bits))) return err;
    v = Extend(bits, s);
  }
  // Wrap rather than overflow on corrupt data.
  m_scan[c].predictor = static_cast<int32_t>(static_cast<uint32_t>(m_scan[c].predictor) +
                                             static_cast<uint32_t>(v));
  block[0] = m_scan[c].predictor;
  uint32_t k = 1;
  while (k < 64) {
    uint32_t rs;
    if ((err = DecodeAcSymbol(c, &rs))) return err;
    const uint32_t r = rs >> 4;
    s = rs & 15;
    if (s > 0) {
      if (k + r > 63) return JERR(zrjpg::kCorruptData);
      for (uint32_t i = 0; i < r; ++i) block[kZrJpegZigZag[k + i]] = 0;
      k += r;
      uint32_t bits;
      if ((err = ReadBits(s, &bits))) return err;
      block[kZrJpegZigZag[k]] = Extend(bits, s);
    } else if (r == 0) {
      for (; k < 64; ++k) block[kZrJpegZigZag[k]] = 0;
      break;
    } else {
      if (k + r > 63) return JERR(zrjpg::kCorruptData);
      for (uint32_t i = 0; i <= r; ++i) block[kZrJpegZigZag[k + i]] = 0;
      k += r;
    }
    ++k;
  }
  return nullptr;
}

// --- inverse DCTs -----------------------------------------------------------

void CZrJpegReader::IdctAccurate(int32_t* block, const uint32_t* q) const {
  int32_t ws[64];
  const int cols = m_scale == 1 ? 8 : 4;
  const int rows = m_scale == 1 ? 8 : 4;
  int32_t peak = 0;
  for (int x = 0; x < cols; ++x) {
    int32_t c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool acZero = true;
    for (int y = 0; y < rows; ++y) {
      c[y] = Dequant(block[8 * y + x], q[8 * y + x]);
      if (y > 0 && c[y] != 0) acZero = false;
    }
    if (acZero) {
      const int32_t dc = c[0] * 4;
      for (int y = 0; y < 8; ++y) ws[8 * y + x] = dc;
      peak = std::max(peak, std::abs(dc));
      continue;
    }
    int32_t o[8];
    Idct8<int32_t>(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], o);
    for (int y = 0; y < 8; ++y) {
      ws[8 * y + x] = (o[y] + 1024) >> 11;
      peak = std::max(peak, std::abs(ws[8 * y + x]));
    }
  }
  for (int x = cols; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) ws[8 * y + x] = 0;
  }
  // 32-bit arithmetic holds the row pass for every column value up to the
  // coefficient limit; beyond it (corrupt data only) 64 bits are used.
  if (peak <= kCoefLimit) {
    IdctRows<int32_t>(ws, block, m_scale);
  } else {
    IdctRows<int64_t>(ws, block, m_scale);
  }
}

void CZrJpegReader::IdctReduced(int32_t* block, const uint32_t* q) const {
  const bool four = m_scale == 4;
  int64_t w[2][8] = {};
  static const int kCols[5] = {0, 1, 3, 5, 7};
  for (int ci = 0; ci < 5; ++ci) {
    const int x = kCols[ci];
    const int64_t c0 = Dequant(block[x], q[x]);
    const int64_t c1 = Dequant(block[8 + x], q[8 + x]);
    const int64_t c3 = Dequant(block[24 + x], q[24 + x]);
    const int64_t c5 = Dequant(block[40 + x], q[40 + x]);
    const int64_t c7 = Dequant(block[56 + x], q[56 + x]);
    if (c1 == 0 && c3 == 0 && c5 == 0 && c7 == 0) {
      w[0][x] = c0 * 4;
      w[1][x] = four ? c0 * 4 : 0;
      continue;
    }
    const int64_t t10 = c0 * 32768;
    const int64_t t0 = c7 * -5906 + c5 * 6967 + c3 * -10426 + c1 * 29692;
    w[0][x] = (t10 + t0 + 4096) >> 13;
    w[1][x] = four ? (t10 - t0 + 4096) >> 13 : 0;
  }
  const int rows = four ? 2 : 1;
  int32_t out[2][2] = {{0, 0}, {0, 0}};
  for (int r = 0; r < rows; ++r) {
    const int64_t* v = w[r];
    const int64_t t10 = v[0] * 32768;
    const int64_t t0 = v[7] * -5906 + v[5] * 6967 + v[3] * -10426 + v[1] * 29692;
    out[r][0] = LimitSample((t10 + t0 + 524288) >> 20);
    out[r][1] = four ? LimitSample((t10 - t0 + 524288) >> 20) : 0;
  }
  block[0] = out[0][0];
  block[1] = out[0][1];
  block[8] = out[1][0];
  block[9] = out[1][1];
}

void CZrJpegReader::TransformBlocks(uint32_t count, const uint32_t* components) {
  for (uint32_t b = 0; b < count; ++b) {
    const uint32_t* q = m_scan[components[b]].quant->values;
    if (m_idctMode == 1) {
      IdctAccurate(m_blocks.data() + 64 * b, q);
    } else {
      IdctReduced(m_blocks.data() + 64 * b, q);
    }
  }
}

// --- MCU routines -----------------------------------------------------------

bool CZrJpegReader::ChooseMcuRoutine() {
  switch (m_samplingCode) {
    case 0x11: m_mcuRoutine = &CZrJpegReader::DecodeMcuGrey; return true;
    case 0x111111:
      m_mcuRoutine = m_scan[0].id == 72 ? &CZrJpegReader::DecodeMcuRgb : &CZrJpegReader::DecodeMcuH1V1;
      return true;
    case 0x211111: m_mcuRoutine = &CZrJpegReader::DecodeMcuH2V1; return true;
    case 0x121111: m_mcuRoutine = &CZrJpegReader::DecodeMcuH1V2; return true;
    case 0x221111: m_mcuRoutine = &CZrJpegReader::DecodeMcuH2V2; return true;
    case 0x221212: m_mcuRoutine = &CZrJpegReader::DecodeMcuH2V2C12; return true;
    default: m_mcuRoutine = nullptr; return false;
  }
}

IPlavexError* CZrJpegReader::DecodeMcuGrey() {
  IPlavexError* err = DecodeBlock(0, 0);
  if (err) return JADD(err);
  static const uint32_t comps[1] = {0};
  TransformBlocks(1, comps);
  const uint32_t bs = 8 / m_scale;
  uint8_t* out = m_write + m_mcuColumn * bs;
  const int32_t* blk = m_blocks.data();
  for (uint32_t y = 0; y < bs; ++y, out += m_outStride) {
    for (uint32_t x = 0; x < bs; ++x) out[x] = Clamp(blk[8 * y + x] + 128);
  }
  return nullptr;
}

IPlavexError* CZrJpegReader::DecodeMcuRgb() {
  IPlavexError* err = nullptr;
  for (uint32_t b = 0; b < 3; ++b) {
    if ((err = DecodeBlock(b, b))) return JADD(err);
  }
  static const uint32_t comps[3] = {0, 1, 2};
  TransformBlocks(3, comps);
  const uint32_t bs = 8 / m_scale;
  uint8_t* out = m_write + m_mcuColumn * bs * 3;
  const int32_t* r = m_blocks.data();
  const int32_t* g = r + 64;
  const int32_t* b = r + 128;
  for (uint32_t y = 0; y < bs; ++y, out += m_outStride) {
    uint8_t* p = out;
    for (uint32_t x = 0; x < bs; ++x, p += 3) {
      const uint32_t i = 8 * y + x;
      p[0] = Clamp(r[i] + 128);
      p[1] = Clamp(g[i] + 128);
      p[2] = Clamp(b[i] + 128);
    }
  }
  return nullptr;
}

// H x V luminance blocks, then CV chroma blocks of each chroma component
// stacked vertically; chroma is replicated over the pixels it covers.
template <int H, int V, int CV>
IPlavexError* CZrJpegReader::DecodeMcuYcc() {
  constexpr uint32_t kLuma = H * V;
  constexpr uint32_t kBlocks = kLuma + 2 * CV;
  uint32_t comps[kBlocks];
  IPlavexError* err = nullptr;
  for (uint32_t b = 0; b < kBlocks; ++b) {
    comps[b] = b < kLuma ? 0 : (b < kLuma + CV ? 1 : 2);
    if ((err = DecodeBlock(b, comps[b]))) return JADD(err);
  }
  TransformBlocks(kBlocks, comps);
  const uint32_t bs = 8 / m_scale;
  const int32_t* blocks = m_blocks.data();
  const int32_t* cbPlane = blocks + 64 * kLuma;
  const int32_t* crPlane = cbPlane + 64 * CV;
  uint8_t* out = m_write + m_mcuColumn * H * bs * 3;
  for (uint32_t y = 0; y < V * bs; ++y, out += m_outStride) {
    const int32_t* yRow = blocks + 64 * (H * (y / bs)) + 8 * (y % bs);
    const uint32_t cy = y * CV / V;
    const uint32_t cOff = 64 * (cy / bs) + 8 * (cy % bs);
    const int32_t* cbRow = cbPlane + cOff;
    const int32_t* crRow = crPlane + cOff;
    uint8_t* p = out;
    for (uint32_t x = 0; x < H * bs; ++x, p += 3) {
      const int32_t yy = (yRow[64 * (x / bs) + x % bs] + 128) * 256;
      const int32_t cb = cbRow[x / H];
      const int32_t cr = crRow[x / H];
      p[0] = Clamp((yy + 359 * cr + 128) >> 8);
      p[1] = Clamp((yy - 88 * cb - 183 * cr + 128) >> 8);
      p[2] = Clamp((yy + 454 * cb + 128) >> 8);
    }
  }
  return nullptr;
}
