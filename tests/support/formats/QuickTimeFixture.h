// A writer of the cameras' QuickTime movies for tests: the preview atom
// "pnot", the preview picture with its JPEG 230 bytes in, the movie data
// with the frame, and the movie atom with its header, an optional "iods",
// one video track down to its sample description, and "udta" holding the
// maker's shooting-data block.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qtfix {

typedef std::pair<uint32_t, uint32_t> Rational;

// The shooting-data block (offsets from the start of "udta").
struct Shooting {
  std::string description = "ZERIN DIGITAL CAMERA";  // 103, 24 bytes, NUL-padded
  std::string model = "ZR-Q10";                      // 127, 8 bytes
  uint16_t orientation = 1;                          // 135
  Rational exposureTime = {1, 60};                   // 137
  Rational fNumber = {28, 10};                       // 145
  Rational exposureBias = {1, 3};                    // 153
  Rational maxAperture = {30, 10};                   // 161
  uint16_t metering = 5;                             // 169
  uint16_t whiteBalance = 2;                         // 171
  uint16_t flash = 1;                                // 173
  Rational focalLength = {72, 10};                   // 175
  std::string software = "ZR Q10 V1.02";             // 278, 16 bytes
  uint16_t colourCode = 1;                           // 294
  uint16_t exposureProgram = 2;                      // 296
  uint16_t iso = 400;                                // 298
  uint16_t focusMode = 1;                            // 300
  Rational digitalZoom = {3, 2};                     // 302
  uint16_t adjustment = 0;                           // 310
  uint16_t lensAdapter = 2;                          // 312
  Rational value314 = {5, 4};                        // 314
  Rational value322 = {7, 2};                        // 322
  uint16_t field330 = 0x15;                          // 330
  uint16_t colourField = 0;                          // 332
  uint16_t field334 = 1;                             // 334
};

struct Options {
  std::vector<uint8_t> preview;  // JPEG
  int16_t previewWidth = 0, previewHeight = 0;
  std::vector<uint8_t> frame;    // JPEG
  uint32_t modificationTime = 3135142981u;  // seconds since 1904
  uint32_t spatialQuality = 0x200;
  uint16_t width = 0, height = 0;           // of the sample description
  uint32_t resolution = 72u << 16;          // 16.16
  uint16_t depth = 24;
  bool iods = true;
  bool userData = true;
  Shooting shooting;
};

struct Movie {
  std::vector<uint8_t> bytes;
  uint32_t previewStart = 0, movieDataStart = 0, movieStart = 0, userDataStart = 0, sampleStart = 0;
  // Every atom as (start, size), in file order, for cutting tests.
  std::vector<std::pair<uint32_t, uint32_t>> atoms;
};
Movie Write(const Options& options);

}  // namespace qtfix
