/*
 * Decodes PackBits strips one stored row at a time. ReadCompressedRow finds the strip that holds a
 * row, loads it when needed, unpacks the rows before the wanted one into a scratch buffer and then
 * the wanted one into the caller's. Read position and unfinished run are kept between calls, so
 * rows asked for in rising order need no second pass, while stepping back reloads the strip and
 * starts again at its top.
 */
#include "readers/CZrTiffPackBitsReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {
const long kSrc = zrsrc::kTiffPackBits;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return err ? PLAVEX_ADD(kSrc, err) : nullptr; }
}  // namespace

IPlavexError* CZrTiffPackBitsReader::PrepareStrips() {
  try {
    m_skip.resize(m_inputRowBytes);
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  m_current = 0xFFFFFFFFu;
  // The rule of this kind at reduced sizes: the first pixel of every s.
  m_averageReduce = false;
  return nullptr;
}

IPlavexError* CZrTiffPackBitsReader::UnpackRow(uint8_t* out) {
  const uint32_t n = m_inputRowBytes;
  uint32_t produced = 0;
  while (produced < n) {
    if (m_runLeft == 0) {
      if (m_position >= m_stripLength) return Fail(zrerr::kBadStrip);
      const int8_t c = static_cast<int8_t>(m_data[m_position++]);
      if (c == -128) continue;
      if (c >= 0) {
        m_literal = true;
        m_runLeft = static_cast<uint32_t>(c) + 1;
      } else {
        if (m_position >= m_stripLength) return Fail(zrerr::kBadStrip);
        m_literal = false;
        m_repeat = m_data[m_position++];
        // A control byte of -2 repeats the next byte 1 - (-2) = 3 times.
        m_runLeft = static_cast<uint32_t>(1 - c);
      }
    }
    // A run longer than the row is cut here; its rest stays in m_runLeft for the next row.
    const uint32_t k = std::min(m_runLeft, n - produced);
    if (m_literal) {
      // A run may not reach past its strip.
      if (k > m_stripLength - m_position) return Fail(zrerr::kBadStrip);
      std::memcpy(out + produced, m_data + m_position, k);
      m_position += k;
    } else {
      std::memset(out + produced, m_repeat, k);
    }
    m_runLeft -= k;
    produced += k;
  }
  ++m_nextRow;
  return nullptr;
}

IPlavexError* CZrTiffPackBitsReader::ReadCompressedRow(uint32_t index, uint8_t* out) {
  const uint32_t strip = index / m_stripRows;
  if (strip >= m_strips) return Fail(zrerr::kBadStrip);
  if (strip != m_current || index < m_nextRow) {
    m_current = 0xFFFFFFFFu;
    IPlavexError* err = StripBytes(strip, &m_strip, &m_data, &m_stripLength);
    if (err) return Add(err);
    m_current = strip;
    m_position = 0;
    m_runLeft = 0;
    m_nextRow = strip * m_stripRows;
  }
  while (m_nextRow < index) {
    IPlavexError* err = UnpackRow(m_skip.data());
    if (err) {
      // A failure leaves the strip mid-row, so the next request has to load it afresh.
      m_current = 0xFFFFFFFFu;
      return err;
    }
  }
  IPlavexError* err = UnpackRow(out);
  if (err) m_current = 0xFFFFFFFFu;
  return err;
}
