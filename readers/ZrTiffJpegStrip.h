// One JPEG-compressed TIFF strip decoded with libjpeg: the file's JPEG tables
// first (when it has them), colours as PhotometricInterpretation says (the
// strips carry no colour marker), chroma replicated, at 1/1 to 1/8.
#pragma once
#include <cstdint>

struct ZrTiffJpegStrip {
  const uint8_t* tables = nullptr;  // abbreviated table stream, or null
  uint32_t tablesLength = 0;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t photometric = 2;         // 1 or 0 grey, 2 RGB, 6 YCbCr
  uint32_t scale = 1;
  // The strip's size as the directory gives it.
  uint32_t width = 0, height = 0, components = 0;
  // Output: rows of rowBytes bytes, at most maxRows.
  uint8_t* out = nullptr;
  uint32_t rowBytes = 0;
  uint32_t maxRows = 0;
  uint32_t rows = 0;                // rows written
};

enum ZrTiffJpegResult {
  kZrJpegStripOk = 0,
  kZrJpegStripBadData,   // libjpeg failed, or the strip is not of the strip's size
};

// Sizes of the decoded strip at its scale.
uint32_t ZrTiffJpegScaledSize(uint32_t size, uint32_t scale);
ZrTiffJpegResult DecodeTiffJpegStrip(ZrTiffJpegStrip* strip);
