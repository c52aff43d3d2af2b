// The ICC profile reader on its own: header and tag table, then every tag
// of the table read by every tag reader (the one of its type and the others,
// which must refuse it). Models, curve tables and transforms are built by
// the transform target: their curve sampling costs far more than reading.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "color/engine/CZrcmProfile.h"

namespace {

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void ReadEveryWay(CZrcmProfile& profile, uint32_t signature) {
  CZrcmNumberArray numbers;
  profile.ReadXYZTag(signature, numbers);
  CZrcmNumberArray sf32;
  profile.ReadSf32Tag(signature, sf32);
  CZrcmDescTag desc;
  profile.ReadDescTag(signature, desc);
  CZrcmLut8Tag lut8;
  profile.ReadLut8Tag(signature, lut8);
  CZrcmLutTag lut16;
  profile.ReadLut16Tag(signature, lut16);
  CZrcmLutABTag atob;
  profile.ReadLutAtoBTag(signature, atob);
  CZrcmLutABTag btoa;
  profile.ReadLutBtoATag(signature, btoa);
  CZrcmCurve curve;
  profile.ReadCurveTag(signature, curve);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CZrcmBuffer<uint8_t> image;
  if (image.SetFrom(data, static_cast<uint32_t>(size)) != 0) return 0;
  CZrcmProfile profile;
  if (profile.ParseHeader(image) != 0) return 0;
  // The signatures of the tag table the header check accepted.
  const uint32_t count = profile.TagCount();
  for (uint32_t i = 0; i < count && 132 + 12 * (i + 1) <= size; ++i) {
    const uint32_t signature = U32(data + 132 + 12 * i);
    if (!profile.FindTag(signature)) continue;
    profile.GetTagType();
    ReadEveryWay(profile, signature);
  }
  return 0;
}
