#include "support/develop/DevelopFiles.h"

#include <algorithm>

#include "support/jpeg/JpegFixture.h"
#include "support/tiff/TiffBuilder.h"

namespace devtest {

std::vector<uint8_t> JpegWithSettings(const std::vector<uint8_t>& jpeg, const std::string& model,
                                      const std::vector<uint8_t>& settings, uint16_t orientation) {
  tifftest::TiffBuilder exif;
  const int ifd0 = exif.AddIfd();
  const int sub = exif.AddIfd();
  exif.Ascii(ifd0, 271, "Zerin");
  exif.Ascii(ifd0, 272, model);
  exif.Short(ifd0, 274, {orientation});
  exif.IfdPointer(ifd0, 34665, sub);
  tifftest::TiffBuilder note;
  const int nd = note.AddIfd();
  note.Short(nd, 0x02, {0, 200});
  if (!settings.empty()) note.Bytes(nd, 0xE01, tifftest::kUndefined, settings);
  exif.Bytes(sub, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
  return jpegfix::InsertAfterSoi(jpeg, tifftest::ExifSegment(exif), true);
}

namespace {

// The white-balance levels the raw files carry (red, blue), as gains.
const double kRedGain = 1.8, kBlueGain = 1.4;

// Colour patches of the scene, 12-bit red, green, blue before the camera's
// white balance: primaries and their mixes, neutrals from dark to light, and
// a few mixed hues, none bright enough to clip under a stop of exposure.
const uint16_t kPatches[12][3] = {
    {2000, 700, 500},  {650, 1900, 750},  {500, 750, 2000},  {1900, 1800, 600},
    {700, 1700, 1900}, {1800, 700, 1700}, {250, 250, 250},   {1100, 1100, 1100},
    {2200, 2200, 2200}, {1500, 1000, 650}, {800, 1200, 1700}, {250, 700, 400},
};

}  // namespace

std::vector<uint16_t> DetailSamples(uint32_t width, uint32_t height, uint32_t seed) {
  std::vector<uint16_t> s(static_cast<size_t>(width) * height);
  // The patches' grid: four columns, three rows, a dark seam between them.
  const uint32_t columns = 4, rows = 3;
  uint32_t noise = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t py = std::min(rows - 1, y * rows / height);
    const bool seamY = y * rows % height < rows * 2;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t px = std::min(columns - 1, x * columns / width);
      const bool seamX = x * columns % width < columns * 2;
      // The colour of the pattern's site: red, green or blue.
      const int colour = (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2);
      double v = kPatches[py * columns + px][colour];
      if (seamX || seamY) v = 120;
      // A diagonal edge across the whole picture darkens one side by a third,
      // and fine stripes of two pixels texture the other.
      if (x * height > y * width) v *= 0.66;
      else if ((x + y) / 2 % 2 == 0) v *= 1.1;
      v /= colour == 0 ? kRedGain : colour == 2 ? kBlueGain : 1.0;
      noise = noise * 1664525u + 1013904223u;
      v += static_cast<double>((noise >> 20) % 33) - 16;
      s[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(std::clamp(v, 0.0, 4095.0));
    }
  }
  return s;
}

std::vector<uint16_t> DevelopCurve() {
  std::vector<uint16_t> c(4096);
  for (uint32_t i = 0; i < c.size(); ++i) {
    const double t = i / 4095.0;
    c[i] = static_cast<uint16_t>(4095.0 * (0.8 * t + 0.2 * t * t) + 0.5);
  }
  return c;
}

rawtest::RawFileSpec RawSpec(const std::string& model, uint32_t width, uint32_t height,
                             const std::vector<uint8_t>& settings, uint32_t seed) {
  rawtest::RawFileSpec s;
  s.width = width;
  s.height = height;
  s.samples = DetailSamples(width, height, seed);
  s.curve = DevelopCurve();
  s.model = model;
  s.bitsPerSampleTag = 12;
  s.whiteBalanceLevels = {{static_cast<uint32_t>(kRedGain * 1000), 1000},
                          {static_cast<uint32_t>(kBlueGain * 1000), 1000},
                          {1, 1},
                          {1, 1}};
  s.settings = settings;
  return s;
}

}  // namespace devtest
