#include "readers/CZrTiffDeflateReader.h"

#include <cstring>
#include <new>

#include "framework/base/ZrErrorCodes.h"

namespace {
const long kSrc = 224;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return err ? PLAVEX_ADD(kSrc, err) : nullptr; }
}  // namespace

IPlavexError* CZrTiffDeflateReader::RewriteWithImageDescriptors(IZrByteStream*, ZrImageDescriptor*, uint32_t) {
  return PLAVEX_NEW(0, 0, zrerr::kUnsupported);
}
IPlavexError* CZrTiffDeflateReader::RewriteWithImageSources(IZrByteStream*, IPlavexDataSource**, uint32_t) {
  return PLAVEX_NEW(0, 0, zrerr::kUnsupported);
}
IPlavexError* CZrTiffDeflateReader::Rewrite(IZrByteStream*) { return PLAVEX_NEW(0, 0, zrerr::kUnsupported); }

IPlavexError* CZrTiffDeflateReader::UndoPredictor(uint8_t* destination, const uint8_t* source, uint32_t rows,
                                                  uint32_t rowBytes, uint32_t samples) {
  if (!destination || !source || rows == 0) return Fail(zrerr::kBadArgument);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* in = source + static_cast<size_t>(r) * rowBytes;
    uint8_t* out = destination + static_cast<size_t>(r) * rowBytes;
    const uint32_t first = samples < rowBytes ? samples : rowBytes;
    if (out != in) std::memcpy(out, in, first);
    for (uint32_t i = first; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(out[i - samples] + in[i]);
  }
  return nullptr;
}

IPlavexError* CZrTiffDeflateReader::PrepareStrips() {
  const uint16_t predictor = m_record->predictor;
  if (predictor != 1 && predictor != 2) return Fail(zrerr::kFileFormat);
  if (predictor == 2 && m_record->bitsPerSample[0] != 8) return Fail(zrerr::kUnsupported);
  try {
    m_skip.resize(m_inputRowBytes);
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  m_inflater.Reset();
  m_current = 0xFFFFFFFFu;
  return nullptr;
}

IPlavexError* CZrTiffDeflateReader::InflateRow(uint8_t* out) {
  const uint32_t n = m_inputRowBytes;
  uint32_t filled = 0;
  while (filled < n) {
    // A strip whose stream ends, or whose data ends inside its stream,
    // before the row is whole.
    if (m_ended) return Fail(zrerr::kNotAvailable);
    uint32_t length = n - filled;
    IPlavexError* err = m_inflater.Inflate(out + filled, &length);
    if (err) return Add(err);
    filled += length;
    uint32_t state = 0;
    if (m_inflater.IsStreamEnd(&state)) {
      m_ended = true;
    } else if (state == CZrInflater::kNeedInput) {
      return Fail(zrerr::kNotAvailable);
    }
  }
  if (m_record->predictor == 2) UndoPredictor(out, out, 1, n, m_record->samplesPerPixel);
  ++m_nextRow;
  return nullptr;
}

IPlavexError* CZrTiffDeflateReader::ReadCompressedRow(uint32_t index, uint8_t* out) {
  const uint32_t strip = index / m_stripRows;
  if (strip >= m_strips) return Fail(zrerr::kBadStrip);
  if (strip != m_current || index < m_nextRow) {
    m_current = 0xFFFFFFFFu;
    IPlavexError* err = ReadStrip(strip, &m_strip, &m_stripLength);
    if (err) return Add(err);
    if (m_stripLength == 0) return Fail(zrerr::kBadStrip);
    m_inflater.Reset();
    m_inflater.SetInput(m_strip.data(), m_stripLength);
    m_ended = false;
    m_current = strip;
    m_nextRow = strip * m_stripRows;
  }
  IPlavexError* err = nullptr;
  while (!err && m_nextRow < index) err = InflateRow(m_skip.data());
  if (!err) err = InflateRow(out);
  if (err) m_current = 0xFFFFFFFFu;
  return err;
}
