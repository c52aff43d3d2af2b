// JPEG test fixtures made with libjpeg: an encoder with sampling, restart and
// progressive options, a reference decoder without smoothing at 1/1 to 1/8,
// segment builders and image comparisons (jpegfix), and the older zrtest
// names, kept as thin wrappers over the same encoder and decoder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace jpegfix {

struct EncodeOptions {
  int width = 64;
  int height = 48;
  int components = 3;      // 1 grey, 3 YCbCr
  int hSamp[3] = {1, 1, 1};
  int vSamp[3] = {1, 1, 1};
  int quality = 90;
  int restartInterval = 0; // MCUs between restart markers, 0 = none
  int restartRows = 0;     // else MCU rows between restart markers, 0 = none
  bool progressive = false;
  // Progressive only: one DC scan per component instead of an interleaved one.
  bool separateDcScans = false;
  bool optimize = false;
  bool jfif = true;        // write the JFIF APP0 segment
  int componentIds[3] = {1, 2, 3};
};

// Sampling presets by name: "grey", "444", "422", "420", "440", "221212".
EncodeOptions Layout(const std::string& name, int width, int height);

// A smooth colour pattern with some detail, width x height x components.
std::vector<uint8_t> MakePixels(int width, int height, int components, uint32_t seed = 1);

// Empty on a libjpeg error.
std::vector<uint8_t> Encode(const EncodeOptions& options, const std::vector<uint8_t>& pixels);
std::vector<uint8_t> Encode(const EncodeOptions& options);

struct Decoded {
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> pixels;  // rows without padding
  bool ok = false;
};
// libjpeg's decode with the accurate integer IDCT and without fancy
// upsampling or block smoothing, scaled by 1/scale.
Decoded DecodeReference(const std::vector<uint8_t>& jpeg, int scale);

// A segment: marker (e.g. 0xFFE2), payload; the length field is computed.
std::vector<uint8_t> Segment(uint16_t marker, const std::vector<uint8_t>& payload);
// The JPEG with the given bytes inserted right after SOI (or after a leading
// JFIF APP0 when afterApp0 is set).
std::vector<uint8_t> InsertAfterSoi(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& bytes,
                                    bool afterApp0 = false);
// Offset of the first marker 0xFF <marker> found by walking the segments
// (SOS counts; returns -1 when not found).
long FindMarker(const std::vector<uint8_t>& jpeg, uint8_t marker);
// The JPEG without its JFIF APP0 segment (if it has one).
std::vector<uint8_t> StripApp0(const std::vector<uint8_t>& jpeg);
// The JPEG with the density of its leading JFIF APP0 segment set (unit 1
// dots per inch, 2 per centimetre, 0 an aspect ratio only); unchanged
// without one.
std::vector<uint8_t> WithJfifDensity(std::vector<uint8_t> jpeg, int unit, uint16_t x, uint16_t y);

std::vector<uint8_t> Bytes(const std::string& text, bool withNul = true);
void PutU16(std::vector<uint8_t>* v, uint32_t x);
void PutU32(std::vector<uint8_t>* v, uint32_t x);

// Largest absolute difference and PSNR over the top-left w x h of two
// images with the given row bytes and channels.
int MaxDiff(const uint8_t* a, long aRow, const uint8_t* b, long bRow, int w, int h, int channels);
double Psnr(const uint8_t* a, long aRow, const uint8_t* b, long bRow, int w, int h, int channels);

}  // namespace jpegfix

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
