// Camera base profiles in the layout the camera-profile builder patches:
// 'desc', 'cprt', 'wtpt', 'A2B0' and 'B2A0' in that order, 'A2B0' a 16-bit
// table of 3 inputs with 4096-entry input tables, 32 grid points and 3
// outputs, the part from 'wtpt' on 221528 bytes.
#pragma once
#include <cstdint>
#include <string>

#include "support/icc/IccProfileBuilder.h"

namespace zrtest {

Bytes MakeCameraBaseProfile(const std::string& description = "Zerin camera base profile for QRW",
                            const std::string& copyright = "(c) Zerin");

// Offset, size of tag entry i (0 to 4) of a profile's tag table.
uint32_t TagOffset(const Bytes& profile, int entry);
uint32_t TagSize(const Bytes& profile, int entry);
void SetTagEntry(Bytes& profile, int entry, uint32_t signature, uint32_t offset, uint32_t size);

}  // namespace zrtest
