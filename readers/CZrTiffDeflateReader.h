// TIFF files whose strips are Deflate-compressed (Compression 8), with the
// horizontal predictor for 8-bit samples.
#pragma once
#include <vector>

#include "readers/CZrInflater.h"
#include "readers/CZrTiffReader.h"

class CZrTiffDeflateReader : public CZrTiffReader {
 public:
  CZrTiffDeflateReader(IZrByteStream* stream, CZrImageInfo* store) : CZrTiffReader(stream, store) {}

  // Undoes horizontal differencing on rows of samples × width bytes: each
  // sample after the first pixel's adds the same sample of the pixel to its
  // left, modulo 256. Null rows or a row count of 0 give 1014.
  static IPlavexError* UndoPredictor(uint8_t* destination, const uint8_t* source, uint32_t rows,
                                     uint32_t rowBytes, uint32_t samples);

 protected:
  uint32_t StripCompression() const override { return 8; }
  IPlavexError* PrepareStrips() override;
  IPlavexError* ReadCompressedRow(uint32_t index, uint8_t* out) override;

 private:
  IPlavexError* InflateRow(uint8_t* out);

  CZrInflater m_inflater;
  std::vector<uint8_t> m_strip;  // the current strip's compressed bytes where the stream has no memory of its own
  std::vector<uint8_t> m_skip;
  uint32_t m_stripLength = 0;
  uint32_t m_current = 0xFFFFFFFFu;
  uint32_t m_nextRow = 0;
  bool m_ended = false;          // the strip's stream reached its end
};
