// LittleCMS as the reference of colour conversions in tests.
#pragma once
#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace zrtest {

// The tone curve the library's colour engine gives a gamma stored as the
// u8.8 value 563 (2.2) or 460 (1.8), evaluated at u in [0, 1].
double EngineGammaCurve(int storedGamma, double u);

// A LittleCMS profile from bytes whose gamma curves stored as 563 or 460 are
// replaced by the engine's curves for those values, so that a comparison
// measures the conversion, not the two libraries' reading of those gammas.
cmsHPROFILE OpenReferenceProfile(const std::vector<uint8_t>& bytes);

}  // namespace zrtest
