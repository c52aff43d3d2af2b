// Decodes progressive JPEG files with libjpeg, band by band, scaled by 1/1,
// 1/2, 1/4 or 1/8 in the DCT, delivering the rows inside the image size
// divided by the scale (rounded down).
#pragma once
#include <cstdint>

#include "filelib/core/IZrByteStream.h"

class IPlavexImage;
struct ZrProgressiveJpegState;

class CZrProgressiveJpegDecoder {
 public:
  CZrProgressiveJpegDecoder();
  ~CZrProgressiveJpegDecoder();
  CZrProgressiveJpegDecoder(const CZrProgressiveJpegDecoder&) = delete;
  CZrProgressiveJpegDecoder& operator=(const CZrProgressiveJpegDecoder&) = delete;

  // Reads the stream in chunks of chunkBytes (1 MB for a main image).
  IPlavexError* Start(IZrByteStream* stream, uint32_t rowsPerBand, uint32_t scale,
                      uint32_t chunkBytes = 1048576);
  IPlavexError* DecodeRows(IPlavexImage* destination);
  bool IsDone() const { return m_rowsDelivered >= m_outputHeight; }
  void GetProgress(uint32_t* done, uint32_t* total) const;
  void Close();

  uint32_t GetOutputWidth() const { return m_outputWidth; }
  uint32_t GetOutputHeight() const { return m_outputHeight; }

 private:
  IZrByteStream* m_stream = nullptr;
  uint32_t m_rowsPerBand = 0;
  uint32_t m_scale = 1;
  uint32_t m_outputWidth = 0, m_outputHeight = 0;
  uint32_t m_rowsDelivered = 0;
  ZrProgressiveJpegState* m_state = nullptr;  // the decompressor and its source
};
