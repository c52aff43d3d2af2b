/*
 * Serves output rows from JPEG-compressed TIFF strips by decoding a whole strip into m_pixels and
 * copying single rows out of it. PrepareStrips must come first, as it settles the decoding scale
 * and sizes that buffer. ProduceJpegRow finds the strip for a row and calls DecodeStrip only when
 * another strip is held, so rows asked for in order decode each strip once.
 */
#include "readers/CZrTiffJpegReader.h"

#include <cstring>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "readers/ZrTiffJpegStrip.h"
#include "framework/base/ZrSourceIds.h"

namespace {
const long kSrc = zrsrc::kTiffJpeg;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return err ? PLAVEX_ADD(kSrc, err) : nullptr; }
}  // namespace

IPlavexError* CZrTiffJpegReader::PrepareStrips() {
  const CZrTiffImageRecord& r = *m_record;
  m_components = r.samplesPerPixel;
  // Four-component JPEG data is not decoded, as in JPEG files.
  if (m_components != 1 && m_components != 3) return Fail(zrerr::kTooManyComponents);
  if (r.bitsPerSample[0] != 8) return Fail(zrerr::kBadDepth);
  if (r.jpegTables) {
    const uint8_t* t = r.jpegTables;
    const uint32_t n = r.jpegTablesLength;
    // Shared tables must be framed by the JPEG start and end markers; testing n first keeps t[n -
    // 2] inside the data.
    if (n < 4 || t[0] != 0xFF || t[1] != 0xD8 || t[n - 2] != 0xFF || t[n - 1] != 0xD9) {
      return Fail(zrerr::kBadStrip);
    }
  }
  // Strips whose rows the scale does not divide decode at full size.
  m_jpegScale = m_stripRows % m_scale == 0 ? m_scale : 1;
  m_pixelRowBytes = ZrTiffJpegScaledSize(r.width, m_jpegScale) * m_components;
  const uint64_t rows = ZrTiffJpegScaledSize(m_stripRows, m_jpegScale);
  try {
    m_pixels.resize(static_cast<size_t>(rows * m_pixelRowBytes));
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  m_current = 0xFFFFFFFFu;
  return nullptr;
}

IPlavexError* CZrTiffJpegReader::DecodeStrip(uint32_t strip) {
  // Cleared before m_pixels is overwritten, so that after a failure the next request decodes again
  // instead of copying from a half-written buffer.
  m_current = 0xFFFFFFFFu;
  uint32_t length = 0;
  IPlavexError* err = ReadStrip(strip, &m_strip, &length);
  if (err) return Add(err);
  ZrTiffJpegStrip s;
  s.tables = m_record->jpegTables;
  s.tablesLength = m_record->jpegTablesLength;
  s.data = m_strip.data();
  s.length = length;
  s.photometric = m_record->photometric;
  s.scale = m_jpegScale;
  s.width = m_record->width;
  s.height = StripRows(strip);
  s.components = m_components;
  s.out = m_pixels.data();
  s.rowBytes = m_pixelRowBytes;
  s.maxRows = static_cast<uint32_t>(m_pixels.size() / m_pixelRowBytes);
  if (length == 0 || DecodeTiffJpegStrip(&s) != kZrJpegStripOk) return Fail(zrerr::kBadStrip);
  m_decodedRows = s.rows;
  m_current = strip;
  return nullptr;
}

IPlavexError* CZrTiffJpegReader::ProduceJpegRow(uint32_t o, uint8_t* out) {
  const uint32_t s = m_scale;
  // The row in strip rows at the decoding scale.
  const uint64_t g = m_jpegScale == s ? o : static_cast<uint64_t>(o) * s;
  // With m_scale 4 and 16-row strips, a strip gives 4 rows and output row 5 is row 1 of strip 1.
  // With 10-row strips m_jpegScale is 1, so output row 3 becomes full-size row 12, row 2 of strip
  // 1.
  const uint32_t perStrip = m_stripRows / m_jpegScale;
  const uint64_t strip = g / perStrip;
  const uint32_t within = static_cast<uint32_t>(g % perStrip);
  if (strip >= m_strips) return Fail(zrerr::kBadStrip);
  if (strip != m_current) {
    IPlavexError* err = DecodeStrip(static_cast<uint32_t>(strip));
    if (err) return err;
  }
  // A strip may yield fewer rows than its nominal height; the buffer beyond them holds no data of
  // this strip.
  if (within >= m_decodedRows) return Fail(zrerr::kBadStrip);
  const uint8_t* row = m_pixels.data() + static_cast<size_t>(within) * m_pixelRowBytes;
  if (m_jpegScale == s) {
    std::memcpy(out, row, m_outRowBytes);
  } else {
    // Every s-th pixel of the full-size strip.
    for (uint32_t p = 0; p < m_outWidth; ++p) {
      // With s 4 and three components, output pixel 2 comes from byte 24 of the row.
      std::memcpy(out + p * m_components, row + static_cast<size_t>(p) * s * m_components, m_components);
    }
  }
  return nullptr;
}
