// The TIFF strip readers (uncompressed, PackBits, Deflate and JPEG strips)
// on fuzzed files, through the container reader.
#include "tests/fuzz/FuzzTiffDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zrfuzz::FuzzTiffFile(data, size);
  return 0;
}
