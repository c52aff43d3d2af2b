// Helpers of the colour engine's curve tables (a parsed curve's own table
// comes from BuildCurveTable, declared with the profile model).
#pragma once
#include <cstdint>

#include "color/engine/CZrcmBuffer.h"
#include "framework/base/ZrFloor.h"

// Inverts a monotonic table of n >= 2 entries into 65536 entries, each the
// position (times scale) where the table reaches it.
int32_t ZrcmInvertTable(const uint16_t* t, uint32_t n, double scale, CZrcmBuffer<uint16_t>& out);
