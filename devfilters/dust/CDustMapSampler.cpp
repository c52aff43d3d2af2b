/*
 * Interpolates map rows horizontally on demand and blends two of them for each output row.
 * SampleRow asks Row for the two neighbouring map rows, and Row answers from its two slots or
 * reads and interpolates a new one. Consecutive output rows that fall between the same map rows
 * therefore cost no further reads.
 */
#include "devfilters/dust/CDustMapSampler.h"

#include <climits>

#include "devfilters/dust/ZrDustErrors.h"

namespace {

const long kSlots = 3;
const uint32_t kClean = 128;

}  // namespace

CDustMapSampler::CDustMapSampler(const IPlavexDataSource* map, const int32_t* xTable, long count)
    : m_reader(map, kSlots), m_x(xTable), m_count(count), m_rowIndex{LONG_MIN, LONG_MIN} {}

IPlavexError* CDustMapSampler::Prepare() {
  if (m_ready) return nullptr;
  if (m_count <= 0) return DUST_FAIL(zrerr::kBadArgument);
  // Only the columns the table touches are read: positions 10240 (2.5) to 37888 (9.25) need
  // columns 2 to 10, which is 9 bytes.
  m_first = m_x[0] >> 12;
  m_last = (m_x[m_count - 1] >> 12) + 1;
  try {
    m_raw.assign(static_cast<size_t>(m_last - m_first + 1), 0);
    m_rows[0].assign(static_cast<size_t>(m_count), 0);
    m_rows[1].assign(static_cast<size_t>(m_count), 0);
  } catch (const std::exception&) {
    return DUST_FAIL(zrerr::kOutOfMemory);
  }
  m_ready = true;
  return nullptr;
}

IPlavexError* CDustMapSampler::Row(long mapRow, long keep, const uint32_t** out) {
  for (int s = 0; s < 2; ++s)
    if (m_rowIndex[s] == mapRow) {
      *out = m_rows[s].data();
      return nullptr;
    }
  // The kept row may be the one the caller already holds a pointer to, so it must not be
  // overwritten.
  const int slot = m_rowIndex[0] == keep ? 1 : 0;
  IPlavexError* err = m_reader.Read(mapRow, m_first, m_last + 1, m_raw.data(), CSourcePixelCursor::kEdgeNone, kClean);
  if (err) return err;
  uint32_t* h = m_rows[slot].data();
  const uint8_t* raw = m_raw.data();
  for (long i = 0; i < m_count; ++i) {
    const int32_t X = m_x[i];
    const long x0 = (X >> 12) - m_first;
    // For a position left of the map, -1024 gives cell -1 and fraction 3072: a quarter of the
    // outside value and three quarters of column 0.
    const uint32_t fx = static_cast<uint32_t>(X) & 4095;
    h[i] = (4096 - fx) * raw[x0] + fx * raw[x0 + 1];
  }
  // Set only after the row is complete, so a failed read leaves the slot's old row valid.
  m_rowIndex[slot] = mapRow;
  *out = h;
  return nullptr;
}

IPlavexError* CDustMapSampler::SampleRow(int32_t y, uint8_t* out) {
  IPlavexError* err = Prepare();
  if (err) return err;
  const long y0 = y >> 12;
  const uint32_t fy = static_cast<uint32_t>(y) & 4095;
  const uint32_t* h0 = nullptr;
  if ((err = Row(y0, y0 + 1, &h0)) != nullptr) return err;
  if (fy == 0) {
    for (long i = 0; i < m_count; ++i) out[i] = static_cast<uint8_t>(h0[i] >> 12);
    return nullptr;
  }
  const uint32_t* h1 = nullptr;
  if ((err = Row(y0 + 1, y0, &h1)) != nullptr) return err;
  // The largest sum, 255 * 4096 * 4096, still fits in 32 unsigned bits.
  for (long i = 0; i < m_count; ++i) out[i] = static_cast<uint8_t>((h0[i] * (4096 - fy) + h1[i] * fy) >> 24);
  return nullptr;
}
