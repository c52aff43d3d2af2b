// The compressed raw strip decoder and the mosaic layouts on fuzzed raw
// files, through the container reader, with the registry's unscrambling key
// at its installed value.
#include "tests/fuzz/FuzzTiffDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zrfuzz::FuzzTiffFile(data, size);
  return 0;
}
