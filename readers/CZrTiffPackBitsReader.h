// TIFF files whose strips are PackBits-compressed (Compression 32773).
#pragma once
#include <vector>

#include "readers/CZrTiffReader.h"

class CZrTiffPackBitsReader : public CZrTiffReader {
 public:
  CZrTiffPackBitsReader(IZrByteStream* stream, CZrImageInfo* store) : CZrTiffReader(stream, store) {}

 protected:
  uint32_t StripCompression() const override { return 32773; }
  IPlavexError* PrepareStrips() override;
  IPlavexError* ReadCompressedRow(uint32_t index, uint8_t* out) override;

 private:
  // Unpacks the next stored row of the current strip into out.
  IPlavexError* UnpackRow(uint8_t* out);

  std::vector<uint8_t> m_strip;  // the current strip's bytes where the stream has no memory of its own
  const uint8_t* m_data = nullptr;
  std::vector<uint8_t> m_skip;   // rows skipped on the way
  uint32_t m_stripLength = 0;
  uint32_t m_position = 0;       // read position in the strip
  uint32_t m_current = 0xFFFFFFFFu;  // strip in m_strip
  uint32_t m_nextRow = 0;        // stored row the strip's position stands before
  uint32_t m_runLeft = 0;        // bytes of the current run still to produce
  bool m_literal = false;
  uint8_t m_repeat = 0;
};
