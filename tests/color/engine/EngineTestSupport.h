// Helpers of the colour-engine tests: profiles written to a temporary
// folder, one-call conversions through the engine's C interface, and the
// LittleCMS reference with the profile curves the engine defines exactly.
#pragma once
#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>
#include "color/engine/ZrcmEngine.h"
#include "support/filelib/TempFolder.h"
#include "support/icc/IccProfileBuilder.h"

namespace enginetest {

std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

// Converts `pixels` pixels with a fresh engine; returns the engine result.
int Convert(const std::string& src, const std::string& dst, long inBits, long outBits,
            long intent, const void* in, void* out, long pixels);

// LittleCMS profile from bytes; gamma curves stored as 563 or 460 (u8.8) are
// replaced by the exact curves that the engine gives those two values.
cmsHPROFILE OpenReference(const std::vector<uint8_t>& bytes);
// The LittleCMS pixel format for a data space and bits (8 or 16).
cmsUInt32Number LcmsFormat(cmsColorSpaceSignature space, int bits);
// Lab (D50) of device values through a profile's A2B direction, in doubles.
std::vector<double> ToLab(cmsHPROFILE profile, const void* pixels, int bits, long count);
double DeltaE76(const double* a, const double* b);

// 17 x 17 x 17 lattice and a grey ramp for three channels, a 9^4 lattice and
// a K ramp for four, a full ramp for one; samples of 8 or 16 bits.
std::vector<uint16_t> TestPixels(int channels, int bits);

}  // namespace enginetest
