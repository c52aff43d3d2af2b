// The base-profile checks of the camera-profile builder on fuzzed bytes, as
// the base profile and as the stored profile; bytes that pass are written out
// as a built profile would be.
#include <cstdint>
#include <vector>

#include "color/rawprofile/CZrRawBaseProfile.h"

namespace {

CZrRawBaseProfile::TextTag Tag(uint32_t size) {
  CZrRawBaseProfile::TextTag tag;
  tag.size = size;
  tag.bytes.assign((size + 3) & ~3u, 0x20);
  return tag;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  CZrRawBaseProfile base;
  if (IPlavexError* err = base.Adopt(data, static_cast<uint32_t>(size), false)) {
    err->Release();
  } else {
    static const std::vector<uint16_t> plane(CZrRawBaseProfile::kGridNodes, 0x8000);
    const uint16_t* const planes[3] = {plane.data(), plane.data(), plane.data()};
    const CZrRawBaseProfile::TextTag desc = Tag(119), cprt = Tag(45);
    std::vector<uint8_t> out(CZrRawBaseProfile::PatchedSize(desc, cprt));
    base.WritePatched(out.data(), desc, cprt, planes);
  }
  if (IPlavexError* err = base.Adopt(data, static_cast<uint32_t>(size), true)) {
    err->Release();
  } else {
    std::vector<uint8_t> out(base.Size());
    base.WriteStored(out.data());
  }
  return 0;
}
