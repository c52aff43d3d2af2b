#include "readers/CZrTiffDeflateReader.h"

#include <cstring>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {
const long kSrc = zrsrc::kTiffDeflate;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return err ? PLAVEX_ADD(kSrc, err) : nullptr; }
}  // namespace

namespace {
// Running sums of a pixel's samples in scalars, which the row's bytes
// cannot alias.
void UndoRow1(uint8_t* p, uint32_t bytes) {
  uint32_t a = p[0];
  for (uint32_t i = 1; i < bytes; ++i) p[i] = static_cast<uint8_t>(a += p[i]);
}
void UndoRow3(uint8_t* p, uint32_t bytes) {
  uint32_t a = p[0], b = p[1], c = p[2];
  for (uint32_t i = 3; i + 3 <= bytes; i += 3) {
    a += p[i];
    b += p[i + 1];
    c += p[i + 2];
    p[i] = static_cast<uint8_t>(a);
    p[i + 1] = static_cast<uint8_t>(b);
    p[i + 2] = static_cast<uint8_t>(c);
  }
}
void UndoRow4(uint8_t* p, uint32_t bytes) {
  uint32_t a = p[0], b = p[1], c = p[2], d = p[3];
  for (uint32_t i = 4; i + 4 <= bytes; i += 4) {
    a += p[i];
    b += p[i + 1];
    c += p[i + 2];
    d += p[i + 3];
    p[i] = static_cast<uint8_t>(a);
    p[i + 1] = static_cast<uint8_t>(b);
    p[i + 2] = static_cast<uint8_t>(c);
    p[i + 3] = static_cast<uint8_t>(d);
  }
}
}  // namespace

IPlavexError* CZrTiffDeflateReader::UndoPredictor(uint8_t* destination, const uint8_t* source, uint32_t rows,
                                                  uint32_t rowBytes, uint32_t samples) {
  if (!destination || !source || rows == 0) return Fail(zrerr::kBadArgument);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* in = source + static_cast<size_t>(r) * rowBytes;
    uint8_t* out = destination + static_cast<size_t>(r) * rowBytes;
    if (rowBytes % samples == 0 && rowBytes >= samples && (samples == 1 || samples == 3 || samples == 4)) {
      if (out != in) std::memcpy(out, in, rowBytes);
      if (samples == 1) UndoRow1(out, rowBytes);
      if (samples == 3) UndoRow3(out, rowBytes);
      if (samples == 4) UndoRow4(out, rowBytes);
      continue;
    }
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
    const uint8_t* data = nullptr;
    IPlavexError* err = StripBytes(strip, &m_strip, &data, &m_stripLength);
    if (err) return Add(err);
    if (m_stripLength == 0) return Fail(zrerr::kBadStrip);
    m_inflater.Restart();
    m_inflater.SetInput(data, m_stripLength);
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
