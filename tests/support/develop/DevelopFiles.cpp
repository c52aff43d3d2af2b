#include "support/develop/DevelopFiles.h"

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

rawtest::RawFileSpec RawSpec(const std::string& model, uint32_t width, uint32_t height,
                             const std::vector<uint8_t>& settings, uint32_t seed) {
  rawtest::RawFileSpec s;
  s.width = width;
  s.height = height;
  s.samples = rawtest::TestSamples(width, height, seed);
  s.curve = rawtest::TestCurve();
  s.model = model;
  s.bitsPerSampleTag = 12;
  s.whiteBalanceLevels = {{1800, 1000}, {1400, 1000}, {1, 1}, {1, 1}};
  s.settings = settings;
  return s;
}

}  // namespace devtest
