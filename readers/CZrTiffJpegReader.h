// TIFF files whose strips are JPEG-compressed (Compression 7): each strip is
// a JPEG stream of its own, with the file's JPEG tables ahead of it.
#pragma once
#include <vector>

#include "readers/CZrTiffReader.h"

class CZrTiffJpegReader : public CZrTiffReader {
 public:
  CZrTiffJpegReader(IZrByteStream* stream, CZrImageInfo* store) : CZrTiffReader(stream, store) {}

 protected:
  uint32_t StripCompression() const override { return 7; }
  IPlavexError* PrepareStrips() override;
  IPlavexError* ProduceJpegRow(uint32_t o, uint8_t* out) override;

 private:
  IPlavexError* DecodeStrip(uint32_t strip);

  uint32_t m_jpegScale = 1;      // the scale the strips decode at
  uint32_t m_components = 0;
  std::vector<uint8_t> m_strip;  // the current strip's bytes
  std::vector<uint8_t> m_pixels; // its decoded rows
  uint32_t m_pixelRowBytes = 0;
  uint32_t m_decodedRows = 0;
  uint32_t m_current = 0xFFFFFFFFu;
};
