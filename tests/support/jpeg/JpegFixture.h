// JPEG fixtures made with libjpeg for the tests: synthetic pictures encoded
// with chosen sampling, restart interval and progression.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

struct JpegOptions {
  int width = 64;
  int height = 48;
  int components = 3;    // 1 grey, 3 YCbCr from RGB
  int hSamp = 2;         // luminance sampling factors (chroma 1x1)
  int vSamp = 2;
  int quality = 90;
  int restartRows = 0;   // restart interval in MCU rows, 0 none
  bool progressive = false;
};

// A smooth test picture with edges: row-major, components interleaved.
std::vector<uint8_t> MakeTestPicture(int width, int height, int components);

// Encodes pixels (row-major, interleaved) as a JPEG file in memory.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, const JpegOptions& options);

// Decodes with libjpeg without smoothing (replicated chroma, integer DCT),
// optionally scaled by 1/scale (1, 2, 4, 8). Returns false on a decode error.
bool DecodeJpegReference(const std::vector<uint8_t>& file, int scale, std::vector<uint8_t>* pixels,
                         int* width, int* height, int* components);

}  // namespace zrtest
