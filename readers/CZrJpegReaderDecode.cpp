// JPEG reader: baseline entropy decoding, the two inverse DCTs and the MCU
// routines that write pixels into the band buffer.
#include <algorithm>
#include <cstring>
#include <emmintrin.h>

#include "readers/CZrJpegReader.h"
#include "readers/ZrJpegExtend.h"
#include "readers/ZrJpegZigZag.h"
#include "framework/base/ZrErrorCodes.h"
#include "pictools/PegasusRgbLanes.h"
#include "pictools/PegasusYcc.h"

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

// Fixed point of the transforms: a real constant c is held as round(c * 2^13),
// and the column pass keeps 2 bits more than the samples need (as libjpeg's
// accurate integer transform does). cK below is cos(K * pi / 16).
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int32_t Fix(double c) { return static_cast<int32_t>(c * (1 << kConstBits) + 0.5); }
constexpr int32_t kFixOne = Fix(1.0);
// The 8-point transform (Loeffler, Ligtenberg and Moschytz), scaled by sqrt(2).
constexpr int32_t kFix0_298631336 = Fix(0.298631336);  // sqrt(2) * (-c1 + c3 + c5 - c7)
constexpr int32_t kFix0_390180644 = Fix(0.390180644);  // sqrt(2) * (c3 - c5)
constexpr int32_t kFix0_541196100 = Fix(0.541196100);  // sqrt(2) * c6
constexpr int32_t kFix0_765366865 = Fix(0.765366865);  // sqrt(2) * (c2 - c6)
constexpr int32_t kFix0_899976223 = Fix(0.899976223);  // sqrt(2) * (c3 - c7)
constexpr int32_t kFix1_175875602 = Fix(1.175875602);  // sqrt(2) * c3
constexpr int32_t kFix1_501321110 = Fix(1.501321110);  // sqrt(2) * (c1 + c3 - c5 - c7)
constexpr int32_t kFix1_847759065 = Fix(1.847759065);  // sqrt(2) * (c2 + c6)
constexpr int32_t kFix1_961570560 = Fix(1.961570560);  // sqrt(2) * (c3 + c5)
constexpr int32_t kFix2_053119869 = Fix(2.053119869);  // sqrt(2) * (c1 + c3 - c5 + c7)
constexpr int32_t kFix2_562915447 = Fix(2.562915447);  // sqrt(2) * (c1 + c3)
constexpr int32_t kFix3_072711026 = Fix(3.072711026);  // sqrt(2) * (c1 + c3 + c5 - c7)
// The 2-point transform of the reduced sizes: odd coefficient k contributes
// sqrt(2) * (cos(k pi/16) + cos(3k pi/16) + cos(5k pi/16) + cos(7k pi/16)) to
// the first output (the 8-point outputs of one half, summed).
constexpr int32_t kFix0_720959822 = Fix(0.720959822);  // k = 7, negated
constexpr int32_t kFix0_850430095 = Fix(0.850430095);  // k = 5
constexpr int32_t kFix1_272758580 = Fix(1.272758580);  // k = 3, negated
constexpr int32_t kFix3_624509785 = Fix(3.624509785);  // k = 1
static_assert(kFixOne == 8192 && kFix0_298631336 == 2446 && kFix0_390180644 == 3196 && kFix0_541196100 == 4433 &&
                  kFix0_765366865 == 6270 && kFix0_899976223 == 7373 && kFix1_175875602 == 9633 &&
                  kFix1_501321110 == 12299 && kFix1_847759065 == 15137 && kFix1_961570560 == 16069 &&
                  kFix2_053119869 == 16819 && kFix2_562915447 == 20995 && kFix3_072711026 == 25172,
              "8-point constants");
static_assert(kFix0_720959822 == 5906 && kFix0_850430095 == 6967 && kFix1_272758580 == 10426 &&
                  kFix3_624509785 == 29692,
              "2-point constants");
// Descaling shifts: after the column pass the values keep kPass1Bits; after
// the row pass they lose those and the transform's factor of 8 as well. The
// 2-point transform scales by 4 once more in each pass.
constexpr int kColumnShift = kConstBits - kPass1Bits;           // 11
constexpr int kRowShift = kConstBits + kPass1Bits + 3;          // 18
constexpr int kReducedConstBits = kConstBits + 2;               // DC weight 2^15
constexpr int kReducedColumnShift = kColumnShift + 2;           // 13
constexpr int kReducedRowShift = kRowShift + 2;                 // 20
constexpr int32_t kReducedRowHalf = 1 << (kReducedRowShift - 1);
// A column whose AC coefficients are zero leaves the column pass as
// (c0 * 2^13 + 2^10) >> 11, that is c0 << kPass1Bits.
constexpr int32_t kDcGain = 1 << kPass1Bits;

inline int32_t Dequant(int32_t c, uint32_t q) {
  if (c == 0) return 0;
  c = std::min(std::max(c, -kCoefLimit), kCoefLimit);
  const int32_t v = c * static_cast<int32_t>(q);
  return std::min(std::max(v, -kCoefLimit), kCoefLimit);
}

// Sixteen stores rather than a string instruction: the block is cleared
// for every block decoded.
inline void ClearBlock(int32_t* block) {
  const __m128i z = _mm_setzero_si128();
  __m128i* b = reinterpret_cast<__m128i*>(block);
  _mm_storeu_si128(b + 0, z);
  _mm_storeu_si128(b + 1, z);
  _mm_storeu_si128(b + 2, z);
  _mm_storeu_si128(b + 3, z);
  _mm_storeu_si128(b + 4, z);
  _mm_storeu_si128(b + 5, z);
  _mm_storeu_si128(b + 6, z);
  _mm_storeu_si128(b + 7, z);
  _mm_storeu_si128(b + 8, z);
  _mm_storeu_si128(b + 9, z);
  _mm_storeu_si128(b + 10, z);
  _mm_storeu_si128(b + 11, z);
  _mm_storeu_si128(b + 12, z);
  _mm_storeu_si128(b + 13, z);
  _mm_storeu_si128(b + 14, z);
  _mm_storeu_si128(b + 15, z);
}

// An AC coefficient (at most 15 value bits) times a quantization value (at
// most 16 bits) fits 32 bits: one clamp gives what Dequant gives.
inline int32_t DequantAc(int32_t c, uint32_t q) {
  const int32_t v = c * static_cast<int32_t>(q);
  return std::min(std::max(v, -kCoefLimit), kCoefLimit);
}

inline int32_t LimitSample(int32_t v) { return std::min(std::max(v, -kSampleLimit - 1), kSampleLimit); }

inline int32_t LimitSample(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, -kSampleLimit - 1), kSampleLimit));
}

// One 8-point pass of the accurate integer transform (13-bit constants).
template <typename T>
inline void Idct8(T c0, T c1, T c2, T c3, T c4, T c5, T c6, T c7, T out[8]) {
  T z1 = (c2 + c6) * kFix0_541196100;
  const T t2 = z1 - c6 * kFix1_847759065;
  const T t3 = z1 + c2 * kFix0_765366865;
  const T t0 = (c0 + c4) * kFixOne;
  const T t1 = (c0 - c4) * kFixOne;
  const T t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
  T a = c7, b = c5, c = c3, d = c1;
  z1 = a + d;
  T z2 = b + c;
  T z3 = a + c;
  T z4 = b + d;
  const T z5 = (z3 + z4) * kFix1_175875602;
  a *= kFix0_298631336;
  b *= kFix2_053119869;
  c *= kFix3_072711026;
  d *= kFix1_501321110;
  z1 *= -kFix0_899976223;
  z2 *= -kFix2_562915447;
  z3 = z3 * -kFix1_961570560 + z5;
  z4 = z4 * -kFix0_390180644 + z5;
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
  const T half = static_cast<T>(1) << (kRowShift - 1);
  if (scale == 1) {
    for (int r = 0; r < 8; ++r) {
      const int32_t* w = ws + 8 * r;
      if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
        // Only the first input: every output is its even-part term.
        const int32_t v = LimitSample(static_cast<T>((static_cast<T>(w[0]) * kFixOne + half) >> kRowShift));
        for (int i = 0; i < 8; ++i) block[8 * r + i] = v;
        continue;
      }
      T o[8];
      if ((w[4] | w[5] | w[6] | w[7]) == 0) {
        // The same sums with the zero terms folded away.
        Idct8<T>(w[0], w[1], w[2], w[3], 0, 0, 0, 0, o);
      } else {
        Idct8<T>(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], o);
      }
      for (int i = 0; i < 8; ++i) block[8 * r + i] = LimitSample(static_cast<T>((o[i] + half) >> kRowShift));
    }
  } else {
    for (int r = 0; r < 4; ++r) {
      const int32_t* w = ws + 16 * r;  // column-pass rows 0, 2, 4, 6
      int32_t* dst = block + 8 * r;
      if ((w[1] | w[2] | w[3]) == 0) {
        const int32_t v = LimitSample(static_cast<T>((static_cast<T>(w[0]) * kFixOne + half) >> kRowShift));
        dst[0] = dst[1] = dst[2] = dst[3] = v;
        dst[4] = dst[5] = dst[6] = dst[7] = 0;
        continue;
      }
      T o[8];
      Idct8<T>(w[0], w[1], w[2], w[3], 0, 0, 0, 0, o);
      for (int i = 0; i < 4; ++i) dst[i] = LimitSample(static_cast<T>((o[2 * i] + half) >> kRowShift));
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
  m_entropyExhausted = false;
  if (m_fillError) {
    m_fillError->Release();
    m_fillError = nullptr;
  }
}

IPlavexError* CZrJpegReader::FillEntropyBuffer() {
  m_entropyBase += m_entropyFill;
  m_entropyPos = 0;
  m_entropyFill = 0;
  uint32_t size = 0;
  IPlavexError* err = m_stream->GetSize(&size);
  if (err) return JADD(err);
  if (m_entropyBase >= size) return PLAVEX_NEW(m_source, 0, zrerr::kShortData);
  if (m_entropy.size() < 65536) m_entropy.resize(65536);
  const uint32_t n = std::min<uint32_t>(65536, size - m_entropyBase);
  if ((err = m_stream->Seek(static_cast<int32_t>(m_entropyBase), 0))) return JADD(err);
  if ((err = m_stream->Read(m_entropy.data(), n))) return JADD(err);
  m_entropyFill = n;
  return nullptr;
}

// Whole bytes are added while the buffer has room for them. Reading ahead
// stops at the end of the data (or a stream error), which is kept and only
// reported once bits beyond it are needed.
void CZrJpegReader::FillBits() {
  uint32_t acc = m_bitBuffer, count = m_bitCount;
  const uint8_t* data = m_entropy.data();
  uint32_t pos = m_entropyPos;
  // Fast: enough bytes in the buffer for any byte pair.
  while (count <= 24 && pos + 1 < m_entropyFill) {
    const uint32_t b = data[pos];
    pos += b == 0xFF ? 2 : 1;
    acc = acc << 8 | b;
    count += 8;
  }
  m_entropyPos = pos;
  while (count <= 24 && !m_entropyExhausted) {
    if (m_entropyPos >= m_entropyFill) {
      if ((m_fillError = FillEntropyBuffer())) {
        m_entropyExhausted = true;
        break;
      }
    }
    const uint32_t b = m_entropy[m_entropyPos++];
    if (b == 0xFF && m_entropyPos >= m_entropyFill) {
      if ((m_fillError = FillEntropyBuffer())) {
        // The 0xFF is not delivered: the position stays on it.
        m_entropyBase -= 1;
        m_entropyExhausted = true;
        break;
      }
    }
    if (b == 0xFF) ++m_entropyPos;
    acc = acc << 8 | b;
    count += 8;
  }
  m_bitBuffer = acc;
  m_bitCount = count;
}

IPlavexError* CZrJpegReader::TakeFillError() {
  IPlavexError* err = m_fillError;
  m_fillError = nullptr;
  return err ? err : PLAVEX_NEW(m_source, 0, zrerr::kShortData);
}

// Number of whole bytes read ahead into the bit buffer and their size in the
// stream (a 0xFF takes two bytes there); partialByte gets the byte whose
// remaining bits come first.
uint32_t CZrJpegReader::LookaheadBytes(uint32_t* partialByte) const {
  const uint32_t whole = m_bitCount / 8;
  uint32_t streamBytes = 0;
  for (uint32_t i = 0; i < whole; ++i) {
    streamBytes += ((m_bitBuffer >> (8 * i)) & 0xFF) == 0xFF ? 2 : 1;
  }
  if (partialByte) *partialByte = whole < 4 ? (m_bitBuffer >> (8 * whole)) & 0xFF : 0;
  return streamBytes;
}

void CZrJpegReader::SyncEntropy() {
  const uint32_t whole = m_bitCount / 8;
  if (whole == 0 && !m_entropyExhausted) return;
  const uint32_t position = TellEntropy() - LookaheadBytes(nullptr);
  m_bitBuffer = whole < 4 ? m_bitBuffer >> (8 * whole) : 0;
  m_bitCount %= 8;
  if (position >= m_entropyBase && !m_entropyExhausted) {
    m_entropyPos = position - m_entropyBase;
  } else {
    SeekEntropy(position);
  }
}

void CZrJpegReader::RecordState(McuRowState* st) const {
  uint32_t partial = 0;
  st->position = TellEntropy() - LookaheadBytes(&partial);
  st->bitsLeft = m_bitCount % 8;
  st->bitByte = partial;
  st->restartCounter = m_restartCounter;
  for (int i = 0; i < 3; ++i) st->predictors[i] = m_scan[i].predictor;
}

void CZrJpegReader::RestoreState(const McuRowState& st) {
  SeekEntropy(st.position);
  m_bitBuffer = st.bitByte;
  m_bitCount = st.bitsLeft;
  m_restartCounter = st.restartCounter;
  for (int i = 0; i < 3; ++i) m_scan[i].predictor = st.predictors[i];
}

inline IPlavexError* CZrJpegReader::ReadBit(uint32_t* bit) {
  if (m_bitCount == 0) {
    FillBits();
    if (m_bitCount == 0) return TakeFillError();
  }
  --m_bitCount;
  *bit = (m_bitBuffer >> m_bitCount) & 1;
  return nullptr;
}

inline IPlavexError* CZrJpegReader::ReadBits(int32_t n, uint32_t* value) {
  const uint32_t un = static_cast<uint32_t>(n);
  if (m_bitCount < un) {
    FillBits();
    if (m_bitCount < un) return TakeFillError();
  }
  m_bitCount -= un;
  *value = (m_bitBuffer >> m_bitCount) & ((1u << un) - 1);
  return nullptr;
}

IPlavexError* CZrJpegReader::DecodeSymbol(const HuffmanTable* table, uint32_t* symbol) {
  if (!table || table->left.empty()) return JERR(zrerr::kNoHuffmanTable);
  uint32_t node = 256;
  int depth = 0;
  if (m_bitCount < kLookBits) FillBits();
  if (m_bitCount >= kLookBits) {
    const uint32_t p = (m_bitBuffer >> (m_bitCount - kLookBits)) & (kLookSize - 1);
    const uint32_t e = table->look[p];
    if (e) {
      m_bitCount -= e >> 8;
      *symbol = e & 255;
      return nullptr;
    }
    if (table->lookNode[p]) {
      m_bitCount -= kLookBits;
      node = table->lookNode[p];
      depth = kLookBits;
    }
  }
  // Codes longer than the lookahead, and the last bits of the data: one bit
  // at a time. The tree is at most 16 levels deep.
  for (; depth < 17 && node >= 256; ++depth) {
    uint32_t bit = 0;
    IPlavexError* err = ReadBit(&bit);
    if (err) return err;
    const uint32_t i = node - 256;
    if (i >= table->left.size()) return JERR(zrerr::kCorruptData);
    node = bit ? table->right[i] : table->left[i];
  }
  if (node >= 256) return JERR(zrerr::kCorruptData);
  *symbol = node;
  return nullptr;
}

IPlavexError* CZrJpegReader::DecodeBlock(uint32_t blockIndex, uint32_t c) {
  int32_t* block = m_blocks.data() + 64 * blockIndex;
  const HuffmanTable* dc = m_scan[c].dc;
  if (!dc || dc->left.empty()) return JERR(zrerr::kNoHuffmanTable);
  // The bit reader's state in locals while the block is decoded; it goes
  // back to the members around every call that reads bits itself.
  uint32_t acc = m_bitBuffer, count = m_bitCount, pos = m_entropyPos;
  const uint8_t* data = m_entropy.data();
  uint32_t fill = m_entropyFill;
  auto store = [&] {
    m_bitBuffer = acc;
    m_bitCount = count;
    m_entropyPos = pos;
  };
  auto load = [&] {
    acc = m_bitBuffer;
    count = m_bitCount;
    pos = m_entropyPos;
    data = m_entropy.data();
    fill = m_entropyFill;
  };
  // At least 25 bits where the data has them: any code of the lookahead
  // with its value bits (a DC value has at most 15).
  auto refill = [&]() __attribute__((always_inline)) {
    while (count <= 24 && pos + 1 < fill) {
      const uint32_t b = data[pos];
      pos += b == 0xFF ? 2 : 1;
      acc = acc << 8 | b;
      count += 8;
    }
    if (count <= 24) {
      store();
      FillBits();
      load();
    }
  };
  IPlavexError* err = nullptr;
  refill();
  uint32_t s = 0;
  bool haveSymbol = false;
  if (count >= kLookBits) {
    const uint32_t e = dc->look[(acc >> (count - kLookBits)) & (kLookSize - 1)];
    if (e) {
      count -= e >> 8;
      s = e & 255;
      haveSymbol = true;
    }
  }
  if (!haveSymbol) {
    store();
    err = DecodeSymbol(dc, &s);
    load();
    if (err) return err;
  }
  int32_t v = 0;
  if (s > 0) {
    if (s > 15) {
      store();
      return JERR(zrerr::kCorruptData);
    }
    uint32_t bits = 0;
    if (count >= s) {
      count -= s;
      bits = (acc >> count) & ((1u << s) - 1);
    } else {
      store();
      err = ReadBits(static_cast<int32_t>(s), &bits);
      load();
      if (err) return err;
    }
    v = ZrJpegExtend(bits, s);
  }
  // Wrap rather than overflow on corrupt data.
  m_scan[c].predictor = static_cast<int32_t>(static_cast<uint32_t>(m_scan[c].predictor) +
                                             static_cast<uint32_t>(v));
  // Coefficients are stored dequantised: only the non-zero ones cost a
  // multiplication.
  const uint32_t* q = m_scan[c].quant->values;
  ClearBlock(block);
  block[0] = Dequant(m_scan[c].predictor, q[0]);
  // The members hold the position after the DC value, where a fault in the
  // AC codes leaves them.
  store();
  const HuffmanTable* ac = m_scan[c].ac;
  if (!ac || ac->left.empty()) return JERR(zrerr::kNoHuffmanTable);
  const int32_t* acFast = ac->acFast;
  const uint16_t* look = ac->look;
  uint32_t k = 1;
  bool dcOnly = true;
  while (k < 64) {
    refill();
    uint32_t rs;
    bool haveValue = false;
    if (count >= kLookBits) {
      const uint32_t p = (acc >> (count - kLookBits)) & (kLookSize - 1);
      const int32_t f = acFast[p];
      if (f) {
        // Code and value bits in one step.
        k += (static_cast<uint32_t>(f) >> 8) & 15;
        if (k > 63) return JERR(zrerr::kCorruptData);
        count -= static_cast<uint32_t>(f) & 255;
        const uint32_t at = kZrJpegZigZag[k];
        block[at] = DequantAc(f >> 16, q[at]);
        dcOnly = false;
        ++k;
        continue;
      }
      const uint32_t e = look[p];
      if (e) {
        count -= e >> 8;
        rs = e & 255;
        haveValue = true;
      }
    }
    if (!haveValue) {
      store();
      err = DecodeSymbol(ac, &rs);
      load();
      if (err) return err;
    }
    const uint32_t r = rs >> 4;
    s = rs & 15;
    if (s > 0) {
      if (k + r > 63) return JERR(zrerr::kCorruptData);
      k += r;
      uint32_t bits = 0;
      if (count >= s) {
        count -= s;
        bits = (acc >> count) & ((1u << s) - 1);
      } else {
        store();
        err = ReadBits(static_cast<int32_t>(s), &bits);
        load();
        if (err) return err;
      }
      const uint32_t at = kZrJpegZigZag[k];
      block[at] = DequantAc(ZrJpegExtend(bits, s), q[at]);
      dcOnly = false;
    } else if (r == 0) {
      break;
    } else {
      if (k + r > 63) return JERR(zrerr::kCorruptData);
      k += r;
    }
    ++k;
  }
  store();
  if (blockIndex < sizeof m_dcOnly) m_dcOnly[blockIndex] = dcOnly ? 1 : 0;
  return nullptr;
}

// --- inverse DCTs -----------------------------------------------------------

namespace {

// The accurate transform on eight lanes at once with SSE2. Inputs and the
// values between the passes fit 16 bits whenever the 32-bit scalar form
// applies (magnitudes up to the coefficient limit), and products of 16-bit
// values and 13-bit constants are summed exactly in 32 bits, so the results
// are the scalar ones.
struct V32 {
  __m128i lo, hi;
};
inline V32 operator+(V32 a, V32 b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
inline V32 operator-(V32 a, V32 b) { return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)}; }
inline V32 Widen(__m128i a) {
  return {_mm_srai_epi32(_mm_unpacklo_epi16(a, a), 16), _mm_srai_epi32(_mm_unpackhi_epi16(a, a), 16)};
}
// (x + round) >> shift, packed to 16 bits with saturation.
template <int kShift>
inline __m128i Descale(V32 a) {
  const __m128i r = _mm_set1_epi32(1 << (kShift - 1));
  return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(a.lo, r), kShift),
                         _mm_srai_epi32(_mm_add_epi32(a.hi, r), kShift));
}

// k0 * a + k1 * b per lane, as 32-bit sums: the multiply-add instruction on
// interleaved pairs.
inline V32 MulAdd(__m128i a, __m128i b, int16_t k0, int16_t k1) {
  const __m128i k = _mm_set_epi16(k1, k0, k1, k0, k1, k0, k1, k0);
  return {_mm_madd_epi16(_mm_unpacklo_epi16(a, b), k), _mm_madd_epi16(_mm_unpackhi_epi16(a, b), k)};
}

// The terms of the 8-point pass regrouped into pairs, each pair one
// multiply-add: the sums are the scalar form's, integer for integer (inputs
// within the coefficient limit keep every pair sum inside 16 bits and every
// product sum inside 32).
template <int kShift>
inline void Idct8Lanes(const __m128i c[8], __m128i out[8]) {
  // Even part: t2 = (c2 + c6) * 0.541 - c6 * 1.848, t3 = (c2 + c6) * 0.541 + c2 * 0.765.
  const V32 t3 = MulAdd(c[2], c[6], kFix0_541196100 + kFix0_765366865, kFix0_541196100);
  const V32 t2 = MulAdd(c[2], c[6], kFix0_541196100, kFix0_541196100 - kFix1_847759065);
  const V32 t0 = MulAdd(c[0], c[4], kFixOne, kFixOne);
  const V32 t1 = MulAdd(c[0], c[4], kFixOne, -kFixOne);
  const V32 t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
  // Odd part with a = c7, b = c5, c = c3, d = c1; z5 = (a + b + c + d) * 1.176
  // folded into the terms of z3 = a + c and z4 = b + d.
  const __m128i z3 = _mm_add_epi16(c[7], c[3]), z4 = _mm_add_epi16(c[5], c[1]);
  const V32 z3t = MulAdd(z3, z4, kFix1_175875602 - kFix1_961570560, kFix1_175875602);
  const V32 z4t = MulAdd(z3, z4, kFix1_175875602, kFix1_175875602 - kFix0_390180644);
  const V32 ra = MulAdd(c[7], c[1], kFix0_298631336 - kFix0_899976223, -kFix0_899976223) + z3t;
  const V32 rd = MulAdd(c[7], c[1], -kFix0_899976223, kFix1_501321110 - kFix0_899976223) + z4t;
  const V32 rb = MulAdd(c[5], c[3], kFix2_053119869 - kFix2_562915447, -kFix2_562915447) + z4t;
  const V32 rc = MulAdd(c[5], c[3], -kFix2_562915447, kFix3_072711026 - kFix2_562915447) + z3t;
  out[0] = Descale<kShift>(t10 + rd);
  out[7] = Descale<kShift>(t10 - rd);
  out[1] = Descale<kShift>(t11 + rc);
  out[6] = Descale<kShift>(t11 - rc);
  out[2] = Descale<kShift>(t12 + rb);
  out[5] = Descale<kShift>(t12 - rb);
  out[3] = Descale<kShift>(t13 + ra);
  out[4] = Descale<kShift>(t13 - ra);
}

inline void Transpose8(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Dequantised coefficients in, samples out (the layout of the scalar form
// at scale 1 or 2). False, with the block untouched, when a value between
// the passes exceeds the coefficient limit: the 64-bit scalar form applies.
bool IdctAccurateLanes(const int32_t* in, int32_t* block, uint32_t scale) {
  __m128i v[8];
  const __m128i zero = _mm_setzero_si128();
  const int rows = scale == 1 ? 8 : 4;
  for (int r = 0; r < 8; ++r) {
    if (r >= rows) {
      v[r] = zero;
      continue;
    }
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * r));
    const __m128i hi = scale == 1 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * r + 4)) : zero;
    v[r] = _mm_packs_epi32(lo, hi);
  }
  __m128i ws[8];
  Idct8Lanes<kColumnShift>(v, ws);  // lanes: columns; ws[y]: row y
  __m128i mx = ws[0], mn = ws[0];
  for (int r = 1; r < 8; ++r) {
    mx = _mm_max_epi16(mx, ws[r]);
    mn = _mm_min_epi16(mn, ws[r]);
  }
  const __m128i limit = _mm_set1_epi16(kCoefLimit);
  const __m128i over = _mm_or_si128(_mm_cmpgt_epi16(mx, limit),
                                    _mm_cmplt_epi16(mn, _mm_sub_epi16(zero, limit)));
  if (_mm_movemask_epi8(over) != 0) return false;
  Transpose8(ws);  // ws[x]: column x, lanes: rows
  __m128i out[8];
  Idct8Lanes<kRowShift>(ws, out);  // out[i]: sample i of every row
  const __m128i lowest = _mm_set1_epi16(-kSampleLimit - 1), highest = _mm_set1_epi16(kSampleLimit);
  for (int i = 0; i < 8; ++i) out[i] = _mm_min_epi16(_mm_max_epi16(out[i], lowest), highest);
  Transpose8(out);  // out[r]: row r
  if (scale == 1) {
    for (int r = 0; r < 8; ++r) {
      const V32 w = Widen(out[r]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * r), w.lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * r + 4), w.hi);
    }
  } else {
    // The even samples of the even rows.
    alignas(16) int16_t s[8];
    for (int r = 0; r < 4; ++r) {
      _mm_store_si128(reinterpret_cast<__m128i*>(s), out[2 * r]);
      int32_t* dst = block + 8 * r;
      dst[0] = s[0];
      dst[1] = s[2];
      dst[2] = s[4];
      dst[3] = s[6];
      dst[4] = dst[5] = dst[6] = dst[7] = 0;
    }
  }
  return true;
}

}  // namespace

// Both transforms take q null for a block whose coefficients are already
// dequantised (as the block decoder leaves them).
void CZrJpegReader::IdctAccurate(int32_t* block, const uint32_t* q) const {
  int32_t dequantised[64];
  const int32_t* in = block;
  if (q) {
    for (int i = 0; i < 64; ++i) dequantised[i] = Dequant(block[i], q[i]);
    in = dequantised;
  }
  if (m_laneTransforms && IdctAccurateLanes(in, block, m_scale)) return;
  int32_t ws[64];
  const int cols = m_scale == 1 ? 8 : 4;
  const int rows = m_scale == 1 ? 8 : 4;
  int32_t peak = 0;
  for (int x = 0; x < cols; ++x) {
    const int32_t* col = in + x;
    // Zero AC coefficients give the DC term in every row; the full transform
    // would give the same (kDcGain).
    const bool acZero = rows == 8 ? (col[8] | col[16] | col[24] | col[32] | col[40] | col[48] | col[56]) == 0
                                  : (col[8] | col[16] | col[24]) == 0;
    if (acZero) {
      const int32_t dc = col[0] * kDcGain;
      for (int y = 0; y < 8; ++y) ws[8 * y + x] = dc;
      peak = std::max(peak, std::abs(dc));
      continue;
    }
    int32_t c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int y = 0; y < rows; ++y) c[y] = col[8 * y];
    int32_t o[8];
    if ((c[4] | c[5] | c[6] | c[7]) == 0) {
      Idct8<int32_t>(c[0], c[1], c[2], c[3], 0, 0, 0, 0, o);
    } else {
      Idct8<int32_t>(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], o);
    }
    for (int y = 0; y < 8; ++y) {
      const int32_t v = (o[y] + (1 << (kColumnShift - 1))) >> kColumnShift;
      ws[8 * y + x] = v;
      peak = std::max(peak, std::abs(v));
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
  int32_t dequantised[64];
  const int32_t* in = block;
  if (q) {
    for (int i = 0; i < 64; ++i) dequantised[i] = Dequant(block[i], q[i]);
    in = dequantised;
  }
  const bool four = m_scale == 4;
  // Coefficients within the limit keep the column sums inside 32 bits; the
  // row sums too while the column values stay below kRowLimit (85759 is the
  // sum of the constants' magnitudes), else they are formed in 64 bits.
  constexpr int32_t kRowLimit = 25000;
  int32_t w[2][8] = {};
  int32_t peak = 0;
  static const int kCols[5] = {0, 1, 3, 5, 7};
  for (int ci = 0; ci < 5; ++ci) {
    const int x = kCols[ci];
    const int32_t c0 = in[x];
    const int32_t c1 = in[8 + x];
    const int32_t c3 = in[24 + x];
    const int32_t c5 = in[40 + x];
    const int32_t c7 = in[56 + x];
    if ((c1 | c3 | c5 | c7) == 0) {
      w[0][x] = c0 * kDcGain;
      w[1][x] = four ? c0 * kDcGain : 0;
    } else {
      const int32_t t10 = c0 * (1 << kReducedConstBits);
      const int32_t t0 = c7 * -kFix0_720959822 + c5 * kFix0_850430095 + c3 * -kFix1_272758580 + c1 * kFix3_624509785;
      w[0][x] = (t10 + t0 + (1 << (kReducedColumnShift - 1))) >> kReducedColumnShift;
      w[1][x] = four ? (t10 - t0 + (1 << (kReducedColumnShift - 1))) >> kReducedColumnShift : 0;
    }
    peak = std::max({peak, std::abs(w[0][x]), std::abs(w[1][x])});
  }
  const int rows = four ? 2 : 1;
  int32_t out[2][2] = {{0, 0}, {0, 0}};
  for (int r = 0; r < rows; ++r) {
    const int32_t* v = w[r];
    if (peak <= kRowLimit) {
      const int32_t t10 = v[0] * (1 << kReducedConstBits);
      const int32_t t0 =
          v[7] * -kFix0_720959822 + v[5] * kFix0_850430095 + v[3] * -kFix1_272758580 + v[1] * kFix3_624509785;
      out[r][0] = LimitSample((t10 + t0 + kReducedRowHalf) >> kReducedRowShift);
      out[r][1] = four ? LimitSample((t10 - t0 + kReducedRowHalf) >> kReducedRowShift) : 0;
    } else {
      const int64_t t10 = static_cast<int64_t>(v[0]) * (1 << kReducedConstBits);
      const int64_t t0 = static_cast<int64_t>(v[7]) * -kFix0_720959822 + static_cast<int64_t>(v[5]) * kFix0_850430095 +
                         static_cast<int64_t>(v[3]) * -kFix1_272758580 + static_cast<int64_t>(v[1]) * kFix3_624509785;
      out[r][0] = LimitSample((t10 + t0 + kReducedRowHalf) >> kReducedRowShift);
      out[r][1] = four ? LimitSample((t10 - t0 + kReducedRowHalf) >> kReducedRowShift) : 0;
    }
  }
  block[0] = out[0][0];
  block[1] = out[0][1];
  block[8] = out[1][0];
  block[9] = out[1][1];
}

void CZrJpegReader::TransformBlocks(uint32_t count, const uint32_t*) {
  for (uint32_t b = 0; b < count; ++b) {
    int32_t* block = m_blocks.data() + 64 * b;
    if (b < sizeof m_dcOnly && m_dcOnly[b]) {
      // The transforms of a block with only its DC coefficient give one
      // value everywhere: the same arithmetic, done once.
      const int64_t w0 = static_cast<int64_t>(block[0]) * kDcGain;
      if (m_idctMode == 1) {
        const int32_t v = LimitSample((w0 * kFixOne + (1 << (kRowShift - 1))) >> kRowShift);
        const int n = m_scale == 1 ? 8 : 4;
        for (int y = 0; y < n; ++y) {
          int32_t* row = block + 8 * y;
          for (int x = 0; x < n; ++x) row[x] = v;
          for (int x = n; x < 8; ++x) row[x] = 0;
        }
      } else {
        const int32_t v = LimitSample((w0 * (1 << kReducedConstBits) + kReducedRowHalf) >> kReducedRowShift);
        const bool four = m_scale == 4;
        block[0] = v;
        block[1] = four ? v : 0;
        block[8] = four ? v : 0;
        block[9] = four ? v : 0;
      }
      continue;
    }
    if (m_idctMode == 1) {
      IdctAccurate(block, nullptr);
    } else {
      IdctReduced(block, nullptr);
    }
  }
}

// --- MCU routines -----------------------------------------------------------

namespace {

// The clamp table's rule on 16-bit lanes: the low 10 bits, 0..255 kept,
// 256..511 to 255, 512..1023 to 0.
inline __m128i ClampLanes(__m128i v) {
  const __m128i u = _mm_and_si128(v, _mm_set1_epi16(1023));
  return _mm_andnot_si128(_mm_cmpgt_epi16(u, _mm_set1_epi16(511)), _mm_min_epi16(u, _mm_set1_epi16(255)));
}

// Eight samples of a transformed block row (within the sample limit) as
// 16-bit lanes.
inline __m128i Samples8(const int32_t* p) {
  return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)));
}

// ((k0 * a + k1 * b + half) >> 8) + 128 for eight pairs, in 32-bit sums:
// the term a luminance sample is added to for one colour.
inline __m128i ChromaTerm(__m128i a, __m128i b, int16_t k0, int16_t k1) {
  using namespace pictools;
  const __m128i k = _mm_set_epi16(k1, k0, k1, k0, k1, k0, k1, k0);
  const __m128i half = _mm_set1_epi32(kYccHalf), centre = _mm_set1_epi32(128);
  const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), k);
  const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), k);
  return _mm_packs_epi32(_mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(lo, half), kYccFracBits), centre),
                         _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(hi, half), kYccFracBits), centre));
}

// The R, G and B terms of eight chroma samples.
inline void ChromaOffsets(const int32_t* cbRow, const int32_t* crRow, __m128i* r, __m128i* g, __m128i* b) {
  using namespace pictools;
  const __m128i cb = Samples8(cbRow), cr = Samples8(crRow), zero = _mm_setzero_si128();
  *r = ChromaTerm(cr, zero, kCrToR, 0);
  *g = ChromaTerm(cb, cr, -kCbToG, -kCrToG);
  *b = ChromaTerm(cb, zero, kCbToB, 0);
}

// Eight luminance samples plus their terms, clamped: one colour of eight pixels.
inline __m128i Colour(__m128i y, __m128i term) { return ClampLanes(_mm_add_epi16(y, term)); }

}  // namespace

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
  if (bs == 8 && m_laneTransforms) {
    const __m128i centre = _mm_set1_epi16(128);
    for (uint32_t y = 0; y < 8; ++y, out += m_outStride) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                       _mm_packus_epi16(Colour(Samples8(blk + 8 * y), centre), _mm_setzero_si128()));
    }
    return nullptr;
  }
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
  if (H <= 2 && bs == 8 && m_laneTransforms) {
    // The same integers in SSE2 lanes: a row of the MCU at a time.
    static const pictools::RgbLanes lanes;
    for (uint32_t y = 0; y < V * 8; ++y, out += m_outStride) {
      const int32_t* yRow = blocks + 64 * (H * (y / 8)) + 8 * (y % 8);
      const uint32_t cy = y * CV / V;
      const uint32_t cOff = 64 * (cy / 8) + 8 * (cy % 8);
      __m128i r, g, b;
      ChromaOffsets(cbPlane + cOff, crPlane + cOff, &r, &g, &b);
      const __m128i y0 = Samples8(yRow);
      if (H == 2) {
        // Each chroma term serves two neighbouring pixels.
        const __m128i y1 = Samples8(yRow + 64);
        lanes.Store48(_mm_packus_epi16(Colour(y0, _mm_unpacklo_epi16(r, r)), Colour(y1, _mm_unpackhi_epi16(r, r))),
                      _mm_packus_epi16(Colour(y0, _mm_unpacklo_epi16(g, g)), Colour(y1, _mm_unpackhi_epi16(g, g))),
                      _mm_packus_epi16(Colour(y0, _mm_unpacklo_epi16(b, b)), Colour(y1, _mm_unpackhi_epi16(b, b))),
                      out);
      } else {
        const __m128i zero = _mm_setzero_si128();
        lanes.Store24(_mm_packus_epi16(Colour(y0, r), zero), _mm_packus_epi16(Colour(y0, g), zero),
                      _mm_packus_epi16(Colour(y0, b), zero), out);
      }
    }
    return nullptr;
  }
  for (uint32_t y = 0; y < V * bs; ++y, out += m_outStride) {
    const int32_t* yRow = blocks + 64 * (H * (y / bs)) + 8 * (y % bs);
    const uint32_t cy = y * CV / V;
    const uint32_t cOff = 64 * (cy / bs) + 8 * (cy % bs);
    const int32_t* cbRow = cbPlane + cOff;
    const int32_t* crRow = crPlane + cOff;
    // ((y + 128) * 256 + t) >> 8 is y + 128 + (t >> 8): the chroma terms are
    // worked out once per chroma sample.
    using namespace pictools;
    int32_t rOff[8], gOff[8], bOff[8];
    for (uint32_t ci = 0; ci < bs; ++ci) {
      const int32_t cb = cbRow[ci], cr = crRow[ci];
      rOff[ci] = ((kCrToR * cr + kYccHalf) >> kYccFracBits) + 128;
      gOff[ci] = ((-kCbToG * cb - kCrToG * cr + kYccHalf) >> kYccFracBits) + 128;
      bOff[ci] = ((kCbToB * cb + kYccHalf) >> kYccFracBits) + 128;
    }
    uint8_t* p = out;
    for (uint32_t bx = 0; bx < H; ++bx, yRow += 64) {
      const uint32_t x0 = bx * bs;
      for (uint32_t i = 0; i < bs; ++i, p += 3) {
        const int32_t yy = yRow[i];
        const uint32_t ci = (x0 + i) / H;
        p[0] = Clamp(yy + rOff[ci]);
        p[1] = Clamp(yy + gOff[ci]);
        p[2] = Clamp(yy + bOff[ci]);
      }
    }
  }
  return nullptr;
}
