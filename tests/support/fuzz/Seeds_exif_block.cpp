// Seeds of the TIFF directories and maker notes read as the Exif block of a
// JPEG file: the TIFF structures the APP1 segment carries after "Exif\0\0".
#include "support/fuzz/FuzzSeedParts.h"
#include "support/rewrite/RewriteFixtures.h"

namespace zrfuzz {

SeedList Seeds_exif_block() {
  const Bytes thumb = SmallJpeg("420", 16, 16, false, 0, false);
  SeedList out;
  for (bool big : {false, true}) {
    out.push_back(ExifStructure(big, MakerNoteFull(!big), thumb));
    out.push_back(ExifStructure(big, MakerNoteFull(big), {}));
    out.push_back(ExifStructure(big, MakerNotePlain(big), thumb));
  }
  out.push_back(ExifStructure(false, MakerNoteCompact(), {}));
  out.push_back(ExifStructure(false, {}, {}));
  for (bool big : {false, true}) out.push_back(rewritetest::PhoneGpsExif(big));
  return out;
}

}  // namespace zrfuzz
