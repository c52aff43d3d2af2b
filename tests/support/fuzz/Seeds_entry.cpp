// Seeds of the whole road through the C entry: JPEG files with every
// metadata segment, progressive and grey ones, TIFF and raw files, and the
// first few seeds of each other file-format reader.
#include "support/fuzz/FuzzSeedParts.h"
#include "support/jpeg/JpegFixture.h"
#include "support/sample/MakeSample.h"

namespace zrfuzz {

SeedList Seeds_bmp();
SeedList Seeds_png();
SeedList Seeds_quicktime();
SeedList Seeds_wave();
SeedList Seeds_tiff_strips();
SeedList Seeds_raw_decoder();

SeedList Seeds_entry() {
  SeedList out;
  zrtest::SampleOptions small;
  small.width = 48;
  small.height = 32;
  small.thumbWidth = 16;
  small.thumbHeight = 16;
  out.push_back(zrtest::MakeSampleJpeg(IccProfiles().front(), small));
  out.push_back(zrtest::MakeSampleJpeg({}, small));
  const Bytes thumb = SmallJpeg("420", 16, 16, false, 0, false);
  out.push_back(jpegfix::InsertAfterSoi(
      SmallJpeg("420", 40, 24, true),
      Join({jpegfix::Segment(0xFFE1, ExifPayload(ExifStructure(true, MakerNoteFull(false, true), thumb))),
            IccSegments(IccProfiles()[1], 2)})));
  out.push_back(SmallJpeg("grey", 24, 16, false, 1));
  out.push_back(jpegfix::InsertAfterSoi(jpegfix::StripApp0(SmallJpeg("444", 24, 16)), JfxxSegment(0x11)));
  out.push_back(jpegfix::InsertAfterSoi(jpegfix::StripApp0(SmallJpeg("422", 24, 16)), PhotoshopSegment(true)));
  out.push_back(TiffFile(false));
  out.push_back(RawFile(true));
  out.push_back(TiffWithPreview(false));
  for (SeedList (*other)() : {&Seeds_bmp, &Seeds_png, &Seeds_quicktime, &Seeds_wave, &Seeds_tiff_strips,
                              &Seeds_raw_decoder}) {
    const SeedList more = other();
    for (size_t i = 0; i < more.size() && i < 3; ++i) out.push_back(more[i]);
  }
  return out;
}

}  // namespace zrfuzz
