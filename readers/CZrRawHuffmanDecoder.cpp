/*
 * Turns chunks of a compressed bit stream into rows of 16-bit samples, keeping enough state to
 * stop and go on at any sample. Init must succeed first, since it loads the curve and builds the
 * code table; then SetInput and SetOutput supply buffers and DecodeRows runs until one of them is
 * short. DecodeRows takes the first two samples of a row through DecodeDifference and the rest in
 * a faster loop on local copies of the state, going back to DecodeDifference near the end of a
 * chunk.
 */
#include "readers/CZrRawHuffmanDecoder.h"

#include <cstring>

#include "readers/base/ZrRawDecodeParams.h"
#include "zrwin/windows.h"

namespace {
constexpr uint32_t kMaxValue = 4095;
constexpr uint32_t kSymbols = 13;
}  // namespace

bool CZrRawHuffmanDecoder::ReadTableKey(uint8_t key[32]) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zerin\\File Library", 0, KEY_QUERY_VALUE, &handle) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0, size = 32;
  const LSTATUS rc = RegQueryValueExA(handle, "RawTableKey", nullptr, &type, key, &size);
  RegCloseKey(handle);
  // A shorter value also reads successfully, so the returned size is checked too; otherwise part
  // of key would stay unset.
  return rc == ERROR_SUCCESS && type == REG_BINARY && size == 32;
}

bool CZrRawHuffmanDecoder::Init(uint32_t width, uint32_t height, const ZrRawDecodeParams* params) {
  m_width = width;
  m_height = height;
  m_rowsLeft = height;
  m_lookupWidth = 10;
  m_inputLeft = m_inputLength = 0;
  m_input = m_inputStart = nullptr;
  m_output = nullptr;
  m_outputLeft = 0;
  // Two columns are the least, because each row starts with two vertically predicted samples; the
  // upper bound keeps width * 2 within 32 bits.
  if (width < 2 || width > 0x3FFFFFFFu) return false;
  m_rowBytes = width * 2;
  std::memset(m_initial, 0, sizeof m_initial);
  // Entry 0 means no code, so entries left from an earlier Init must not survive.
  std::memset(m_table, 0, sizeof m_table);
  if (params) {
    // Predictors 0 and 1 serve columns 0 and 1 of even rows, 2 and 3 those of odd rows.
    for (int i = 0; i < 4; ++i) m_initial[i / 2][i % 2] = params->predictors[i];
    if (params->curveLength == 0 || params->curveLength > 4096 || !params->curve) return false;
    std::memcpy(m_curve, params->curve, static_cast<size_t>(params->curveLength) * 2);
    // Repeating the last entry gives every value up to kMaxValue an output: with 1000 entries,
    // values 1000 to 4095 all map to entry 999.
    for (uint32_t i = params->curveLength; i < 4096; ++i) m_curve[i] = params->curve[params->curveLength - 1];
    if (!BuildTable(params->tableSpec, params->tableSpecLength)) return false;
  }
  std::memcpy(m_vertical, m_initial, sizeof m_vertical);
  m_horizontal[0] = m_horizontal[1] = 0;
  m_bits = 0;
  m_bitCount = 0;
  m_column = m_rowParity = m_columnParity = 0;
  m_last = 0;
  return true;
}

bool CZrRawHuffmanDecoder::BuildTable(const uint8_t* spec, uint32_t length) {
  if (!spec || length < 32) return false;
  uint8_t key[32], s[32];
  if (!ReadTableKey(key)) return false;
  for (int i = 0; i < 32; ++i) s[i] = static_cast<uint8_t>(spec[i] ^ key[i]);
  // After three skipped bytes come 16 counts, one per code length, then 13 symbols, which ends
  // exactly at byte 32.
  const uint8_t* counts = s + 3;
  const uint8_t* symbols = s + 19;
  uint32_t total = 0, longest = 0;
  for (uint32_t len = 1; len <= 16; ++len) {
    total += counts[len - 1];
    if (counts[len - 1]) longest = len;
  }
  if (total == 0 || total > kSymbols) return false;
  for (uint32_t i = 0; i < total; ++i) {
    // With codes of at most 16 bits, this limit keeps a code plus its difference within 32 bits.
    if (symbols[i] > 16) return false;
  }
  const uint32_t width = longest > 10 ? longest : 10;
  m_lookupWidth = width;
  uint32_t code = 0, k = 0;
  for (uint32_t len = 1; len <= width; ++len) {
    for (uint32_t n = 0; n < counts[len - 1]; ++n, ++k) {
      // Every code of this length must lie below 2^len: more would index
      // past the table (an oversubscribed set of counts).
      if (code >= (1u << len)) return false;
      // A code fills every index that begins with it: at width 10, the 2-bit code 01 fills entries
      // 256 to 511, so one lookup finds it whatever bits follow.
      const uint32_t span = 1u << (width - len);
      const uint16_t entry = static_cast<uint16_t>((len << 8) | symbols[k]);
      uint16_t* p = m_table + (code << (width - len));
      for (uint32_t i = 0; i < span; ++i) p[i] = entry;
      ++code;
    }
    // The next length continues from the following code with a zero appended: after 00 and 01, the
    // 3-bit codes start at 100.
    code <<= 1;
  }
  return true;
}

void CZrRawHuffmanDecoder::SetInput(const uint8_t* data, uint32_t length, bool last) {
  m_input = m_inputStart = data;
  m_inputLeft = m_inputLength = data ? length : 0;
  m_last = last ? 1 : 0;
}

void CZrRawHuffmanDecoder::SetOutput(uint8_t* buffer, uint32_t bytes) {
  m_output = buffer;
  m_outputLeft = buffer ? bytes : 0;
}

// Bytes go directly below the bits already held: with 12 held, the next is shifted by 44. Stopping
// above 56 keeps that shift from going negative.
void CZrRawHuffmanDecoder::Fill() {
  while (m_bitCount <= 56 && m_inputLeft) {
    m_bits |= static_cast<uint64_t>(*m_input++) << (56 - m_bitCount);
    --m_inputLeft;
    m_bitCount += 8;
  }
}

namespace {
// One difference from the top bits of hi (a code and its difference fit
// 32 bits): its length in *taken.
inline int32_t Difference(uint32_t hi, uint32_t entry, uint32_t* taken) {
  const uint32_t length = entry >> 8, size = entry & 0xFF;
  *taken = length + size;
  // Without branches, which the data would mispredict: the value bits (none
  // for size 0), then the sign of a magnitude category as in lossless JPEG:
  // values below half the range are negative.
  const uint32_t raw = ((hi << length) >> 1) >> (31 - size);
  // For size 3, half is 4: raw 5 stays 5, while raw 2 becomes 2 - 7 = -5. For size 0 both are 0
  // and so is the difference.
  const uint32_t half = (1u << size) >> 1;
  const uint32_t negative = static_cast<uint32_t>(static_cast<int32_t>(raw - half) >> 31);
  return static_cast<int32_t>(raw + (negative & (1u - (1u << size))));
}
}  // namespace

CZrRawHuffmanDecoder::Result CZrRawHuffmanDecoder::DecodeDifference(int32_t* difference) {
  if (m_bitCount < 32) Fill();
  // Missing bits at the end of the stream read as zeros for the lookup.
  if (m_bitCount < m_lookupWidth && !m_last) return kNeedInput;
  const uint32_t hi = static_cast<uint32_t>(m_bits >> 32);
  const uint32_t entry = m_table[hi >> (32 - m_lookupWidth)];
  if (entry == 0) return kBadData;
  uint32_t taken = 0;
  const int32_t d = Difference(hi, entry, &taken);
  // The lookup may have matched padding zeros, so the length is checked before any bits are
  // dropped. With 11 bits held and 13 needed, the state stays untouched and the call can be
  // repeated after SetInput.
  if (m_bitCount < taken) return m_last ? kEndOfData : kNeedInput;
  m_bits <<= taken;
  m_bitCount -= taken;
  *difference = d;
  return kFilled;
}

CZrRawHuffmanDecoder::Result CZrRawHuffmanDecoder::DecodeRows() {
  while (m_rowsLeft) {
    // Space is checked only at a row's start, and m_output moves only at its end, so a row
    // interrupted by kNeedInput must be continued in the same buffer.
    if (m_column == 0 && m_outputLeft < m_rowBytes) return kFilled;
    uint16_t* out = reinterpret_cast<uint16_t*>(m_output) + m_column;
    while (m_column < 2) {
      int32_t d = 0;
      Result r = DecodeDifference(&d);
      if (r != kFilled) return r;
      const int32_t v = m_vertical[m_rowParity][m_column] + d;
      // As unsigned, a negative value becomes huge, so one comparison rejects both ends and keeps
      // the m_curve index in range.
      if (static_cast<uint32_t>(v) > kMaxValue) return kBadData;
      m_vertical[m_rowParity][m_column] = v;
      m_horizontal[m_column] = v;
      *out++ = m_curve[v];
      ++m_column;
    }
    // The rest of the row with the stream state in locals; the bits are
    // kept left-aligned, so the lookup and the difference come from the
    // top 32 bits.
    const uint32_t shift = 32 - m_lookupWidth;
    const uint32_t width = m_width;
    // The 64 bits as two words, so that nothing 64-bit is left to the
    // compiler on a 32-bit machine.
    uint32_t hi = static_cast<uint32_t>(m_bits >> 32), lo = static_cast<uint32_t>(m_bits);
    uint32_t count = m_bitCount;
    const uint8_t* in = m_input;
    uint32_t left = m_inputLeft;
    int32_t h0 = m_horizontal[0], h1 = m_horizontal[1];
    uint32_t column = m_column;
// While the loop runs, the locals hold the only current state; they must be written back before
// DecodeDifference or a return.
#define ZR_STORE_STATE() \
  m_bits = (static_cast<uint64_t>(hi) << 32) | lo, m_bitCount = count, m_input = in, m_inputLeft = left, m_column = column, m_horizontal[0] = h0, m_horizontal[1] = h1
    Result result = kFilled;
    while (column < width) {
      int32_t d = 0;
      if (count < 32) {
        if (left >= 4) {
          // Fewer than 32 bits are held, all in hi.
          const uint32_t next = (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | in[3];
          hi |= next >> count;
          // With 20 bits held, 12 bits of next complete hi and the other 20 start lo. Shifting in
          // two steps keeps count 0 valid, where a single shift by 32 would be undefined.
          lo = (next << 1) << (31 - count);
          in += 4;
          left -= 4;
          count += 32;
        } else {
          // The chunk's last bytes go the careful way.
          ZR_STORE_STATE();
          result = DecodeDifference(&d);
          if (result != kFilled) return result;
          // DecodeDifference moved the members on, so the locals are loaded again.
          hi = static_cast<uint32_t>(m_bits >> 32), lo = static_cast<uint32_t>(m_bits);
          count = m_bitCount, in = m_input, left = m_inputLeft;
          int32_t& h = (column & 1) ? h1 : h0;
          const int32_t v = h + d;
          if (static_cast<uint32_t>(v) > kMaxValue) return kBadData;
          h = v;
          *out++ = m_curve[v];
          ++column;
          continue;
        }
      }
      // At least 32 bits are held: a code and its difference fit.
      const uint32_t entry = m_table[hi >> shift];
      if (entry == 0) {
        result = kBadData;
        break;
      }
      uint32_t taken = 0;
      d = Difference(hi, entry, &taken);
      // A shift by 32 is undefined, so taking a whole word is a separate case.
      if (taken < 32) {
        hi = (hi << taken) | ((lo >> 1) >> (31 - taken));
        lo <<= taken;
      } else {
        hi = lo;
        lo = 0;
      }
      count -= taken;
      // Even and odd columns keep separate predictors: column 6 builds on column 4.
      int32_t& h = (column & 1) ? h1 : h0;
      const int32_t v = h + d;
      if (static_cast<uint32_t>(v) > kMaxValue) {
        result = kBadData;
        break;
      }
      h = v;
      *out++ = m_curve[v];
      ++column;
    }
    ZR_STORE_STATE();
    if (result != kFilled) return result;
    m_output += m_rowBytes;
    m_outputLeft -= m_rowBytes;
    m_column = 0;
    m_columnParity = 0;
    --m_rowsLeft;
    // Switching between two vertical pairs makes each row start from the one two above.
    m_rowParity ^= 1;
  }
  return kFilled;
}
#undef ZR_STORE_STATE

// The horizontal predictors are left out because the first two samples of a row set them anew.
void CZrRawHuffmanDecoder::SaveRowState(RowState* state) const {
  state->bits = m_bits;
  state->bitCount = m_bitCount;
  state->rowsLeft = m_rowsLeft;
  state->rowParity = m_rowParity;
  std::memcpy(state->vertical, m_vertical, sizeof m_vertical);
}

// Curve and table are not part of the state, so Init must have run with the same parameters. Until
// SetOutput is called again, DecodeRows returns kFilled with rows still left.
void CZrRawHuffmanDecoder::RestoreRowState(const RowState& state) {
  m_bits = state.bits;
  m_bitCount = state.bitCount;
  m_rowsLeft = state.rowsLeft;
  m_rowParity = state.rowParity;
  std::memcpy(m_vertical, state.vertical, sizeof m_vertical);
  m_horizontal[0] = m_horizontal[1] = 0;
  m_column = m_columnParity = 0;
  SetInput(nullptr, 0, false);
  SetOutput(nullptr, 0);
}

CZrRawHuffmanDecoder::RowState CZrRawHuffmanDecoder::InitialState() const {
  RowState s;
  s.rowsLeft = m_height;
  std::memcpy(s.vertical, m_initial, sizeof m_initial);
  return s;
}
