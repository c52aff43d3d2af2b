// A user curve that the engine's caller applies on the input or output side
// of one channel: the table's 2^log2 entries hold values 0..2^bits - 1; kind 0 replaces
// the profile's curve of that channel, kind 1 chains with it.
#pragma once
#include <cstdint>
#include "color/engine/CZrcmBuffer.h"

struct CZrcmUserCurve {
  enum Kind : uint32_t { kReplace = 0, kChain = 1 };
  CZrcmBuffer<uint16_t> table;
  uint32_t bits = 0;
  uint32_t kind = kReplace;
};
