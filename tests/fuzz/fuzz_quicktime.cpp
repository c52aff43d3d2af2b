// QuickTime movies through the image-file front end (see FuzzFrontEnd.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzFrontEnd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zrfuzz::ReadThroughFrontEnd(data, size);
  return 0;
}
