// The profile-description reader on fuzzed profile bytes, with and without
// the version cut.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "color/rawprofile/ZrProfileDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  for (bool keepVersion : {false, true}) {
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) return 0;
    CZrString text;
    ReadProfileDescText(file, &text, keepVersion);
    std::fclose(file);
  }
  return 0;
}
