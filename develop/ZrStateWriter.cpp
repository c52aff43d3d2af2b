/*
 * Serialises fields into a caller's buffer while counting the size the whole record needs. The
 * total grows for each field, but the write position moves only when the field fits, so a null
 * buffer just measures and a short one gets whole fields up to the first that does not fit. Begin
 * leaves room for a length, and Finish must come last to fill it in and return the total.
 */
#include "develop/ZrStateWriter.h"

#include <cstring>
#include <limits>

#include "develop/IZrState.h"

CZrStateWriter::CZrStateWriter(uint8_t* buffer, int32_t size)
    : m_buffer(buffer), m_size(size < 0 ? 0 : size), m_pos(buffer) {}

bool CZrStateWriter::Fits(int64_t count) const {
  return m_buffer != nullptr && m_size >= m_total + count;
}

void CZrStateWriter::Put(const uint8_t* bytes, int32_t count) {
  if (Fits(count)) {
    std::memcpy(m_pos, bytes, (size_t)count);
    m_pos += count;
  }
  m_total += count;
}

void CZrStateWriter::Bytes(const void* data, int32_t count) {
  if (count <= 0) return;
  if (Fits(count)) {
    // A null source writes zeros, which Zeros relies on.
    if (data)
      std::memmove(m_pos, data, (size_t)count);
    else
      std::memset(m_pos, 0, (size_t)count);
    m_pos += count;
  }
  m_total += count;
}

void CZrStateWriter::Zeros(int32_t count) { Bytes(nullptr, count); }

void CZrStateWriter::U8(uint8_t v) { Put(&v, 1); }

void CZrStateWriter::U16(uint16_t v) {
  uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
  Put(b, 2);
}

void CZrStateWriter::U32(uint32_t v) {
  uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  Put(b, 4);
}

void CZrStateWriter::F64(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = (uint8_t)(u >> (8 * i));
  Put(b, 8);
}

void CZrStateWriter::Begin(const uint8_t* stateId, uint16_t version) {
  Bytes(stateId, 16);
  U16(version);
  BeginLength();
}

void CZrStateWriter::BeginLength() {
  if (Fits(4)) {
    m_length = m_pos;
    m_pos += 4;
  }
  m_total += 4;
}

// Returns null when the space does not fit, though the total still counts it; the reserved bytes
// are not cleared.
uint8_t* CZrStateWriter::Reserve(int32_t count) {
  uint8_t* at = nullptr;
  if (Fits(count)) {
    at = m_pos;
    m_pos += count;
  }
  m_total += count;
  return at;
}

void CZrStateWriter::Nested(IZrState& record) {
  int32_t inner = record.GetSize();
  if (inner <= 0) return;
  // A nested record is written only when all of it fits, and counted either way.
  if (Fits(inner)) {
    int32_t wrote = record.Write(m_pos, inner);
    m_pos += (wrote < inner ? wrote : inner);
  }
  m_total += inner;
}

int32_t CZrStateWriter::Finish() {
  if (m_buffer && m_length && m_pos > m_length) {
    // Counts the length field and what was written after it: a 24-byte vignette record gives 24 -
    // 18 = 6, or 4 in a 22-byte buffer, while the return stays 24.
    uint32_t len = (uint32_t)(m_pos - m_length);
    m_length[0] = (uint8_t)len;
    m_length[1] = (uint8_t)(len >> 8);
    m_length[2] = (uint8_t)(len >> 16);
    m_length[3] = (uint8_t)(len >> 24);
  }
  if (m_total > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return (int32_t)m_total;
}
