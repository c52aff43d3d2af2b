// Seeds of the TIFF directories and maker notes read as a TIFF file.
#include "support/fuzz/FuzzSeedParts.h"

namespace zrfuzz {

SeedList Seeds_tiff_file() {
  SeedList out;
  for (bool big : {false, true}) {
    out.push_back(TiffFile(big));
    out.push_back(RawFile(big));
    out.push_back(TiffWithPreview(big));
    out.push_back(ExifStructure(big, MakerNoteFull(!big), SmallJpeg("420", 16, 16, false, 0, false)));
  }
  out.push_back(ExifStructure(false, MakerNoteCompact(), {}));
  out.push_back(ExifStructure(true, MakerNotePlain(true), {}));
  return out;
}

}  // namespace zrfuzz
