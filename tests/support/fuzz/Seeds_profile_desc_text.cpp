// Seeds of the profile-description reader: profiles with a description
// first, fourth, long, and none.
#include <cstdint>
#include <vector>

#include "support/icc/IccProfileBuilder.h"

namespace zrfuzz {

// The loop's profiles hold 'desc' as their sole tag, so it is entry 0 of the table.
std::vector<std::vector<uint8_t>> Seeds_profile_desc_text() {
  using namespace zrtest;
  std::vector<std::vector<uint8_t>> seeds;
  for (const char* text : {"Zerin R500 for QRW Mode1 v2.0.0.3000", "sRGB", ""}) {
    IccProfileBuilder p(IccSig("scnr"), IccSig("RGB "), IccSig("Lab "));
    p.AddTag(IccSig("desc"), IccDesc(text));
    seeds.push_back(p.Build());
  }
  // Tags keep the order of the AddTag calls, so 'desc' becomes entry 3 and a reader has to pass
  // three others first.
  IccProfileBuilder fourth(IccSig("mntr"), IccSig("RGB "), IccSig("XYZ "));
  fourth.AddTag(IccSig("wtpt"), IccXYZ(0.9642, 1.0, 0.8249));
  fourth.AddTag(IccSig("rXYZ"), IccXYZ(0.4, 0.2, 0.0));
  // Gamma in 8.8 fixed point: 563 / 256 is about 2.2.
  fourth.AddTag(IccSig("kTRC"), IccCurvGamma(563));
  fourth.AddTag(IccSig("desc"), IccDesc("ZERIN 1.0 ..."));
  seeds.push_back(fourth.Build());
  // A search for 'desc' runs to the end of this table.
  IccProfileBuilder none(IccSig("mntr"), IccSig("GRAY"), IccSig("XYZ "));
  none.AddTag(IccSig("kTRC"), IccCurvGamma(563));
  seeds.push_back(none.Build());
  return seeds;
}

}  // namespace zrfuzz
