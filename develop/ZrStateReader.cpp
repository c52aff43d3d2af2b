/*
 * Walks a stored record with a 64-bit running total that is both the read position and the result.
 * Begin or BeginId must come first: it checks the id and sets the position to 16, and the typed
 * reads then go through Bytes for their bounds check. A field that does not fit pushes the total
 * past the size, so later fields are missing too and their outputs keep the values they had.
 */
#include "develop/ZrStateReader.h"

#include <cstring>
#include <limits>

uint16_t ZrLoadU16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t ZrLoadU32(const uint8_t* p) {
  // The casts come before the shifts because a top byte of 0x80 or more would overflow int.
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
double ZrLoadF64(const uint8_t* p) {
  uint64_t u = 0;
  // Assembling from the highest byte down makes the result independent of the machine's byte
  // order.
  for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}
void ZrStoreU16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void ZrStoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

CZrStateReader::CZrStateReader(const uint8_t* buffer, int32_t size)
    : m_buffer(buffer), m_size(buffer ? (size < 0 ? 0 : size) : 0) {}

bool CZrStateReader::BeginId(const uint8_t* stateId) {
  // A null buffer has nothing to read from, whatever size it claims.
  if (!m_buffer || m_size < 16) return false;
  // A null stateId accepts any id.
  if (stateId && std::memcmp(m_buffer, stateId, 16) != 0) return false;
  m_total = 16;
  return true;
}

bool CZrStateReader::Begin(const uint8_t* stateId, uint16_t* version) {
  if (!BeginId(stateId)) return false;
  uint16_t v = 0;
  // A missing version still moves the total to 18.
  if (!U16(&v)) v = 0;
  if (version) *version = v;
  return true;
}

bool CZrStateReader::Fits(int64_t width) const { return m_buffer && m_total + width <= m_size; }

int64_t CZrStateReader::Remaining() const { return m_total < m_size ? m_size - m_total : 0; }

const uint8_t* CZrStateReader::Bytes(int64_t count) {
  const uint8_t* at = Fits(count) ? m_buffer + m_total : nullptr;
  m_total += count;
  return at;
}

bool CZrStateReader::U8(uint8_t* v) {
  const uint8_t* p = Bytes(1);
  if (p) *v = p[0];
  return p != nullptr;
}
bool CZrStateReader::U16(uint16_t* v) {
  const uint8_t* p = Bytes(2);
  if (p) *v = ZrLoadU16(p);
  return p != nullptr;
}
bool CZrStateReader::I16(int16_t* v) {
  // The temporary leaves *v alone when the field is missing; a stored 0xFFFF becomes -1.
  uint16_t u;
  if (!U16(&u)) return false;
  *v = (int16_t)u;
  return true;
}
bool CZrStateReader::U32(uint32_t* v) {
  const uint8_t* p = Bytes(4);
  if (p) *v = ZrLoadU32(p);
  return p != nullptr;
}
bool CZrStateReader::I32(int32_t* v) {
  uint32_t u;
  if (!U32(&u)) return false;
  *v = (int32_t)u;
  return true;
}
bool CZrStateReader::F64(double* v) {
  const uint8_t* p = Bytes(8);
  if (p) *v = ZrLoadF64(p);
  return p != nullptr;
}

int32_t CZrStateReader::Result() const {
  if (m_total > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return (int32_t)m_total;
}
