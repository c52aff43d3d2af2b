// Shared pieces of the colour-management tests: the generated profile
// folder, pixel patterns, and conversions through the colour engine's C
// interface as the reference for the filter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "plavex/Plavex.h"

namespace vrxtest {

// Native path of a profile of the generated folder.
std::string ProfilePath(const std::string& name);
// The same file as the library names it: the common-files folder, then
// "\Zerin\Profiles\" and the name (Windows separators).
std::string LibraryProfilePath(const std::string& name);

// A framework image of width x height in colorSpace whose samples are a
// mixed pattern covering the sample range (8 or 16 bits).
IPlavexImage* MakePatternImage(IPlavexManager* manager, long width, long height, long colorSpace);

// Converts rows (GetAlignedRowBytes apart) through the engine's C interface
// on whole rows. Returns the engine's result; out receives the converted
// rows with the output's aligned row bytes.
struct EngineCall {
  std::string source, destination;
  long inBits = 8, outBits = 8, intent = 0, proof = 1;
  long inColorSpace = 0, outColorSpace = 0;
  // Optional user curves (log2 entries, chain or replace).
  bool inChain = true, outChain = true;
  long inLog2 = 0, inCurveBits = 0, outLog2 = 0, outCurveBits = 0;
  const unsigned short* inTables[4] = {nullptr, nullptr, nullptr, nullptr};
  const unsigned short* outTables[4] = {nullptr, nullptr, nullptr, nullptr};
};
int ConvertRows(const EngineCall& call, const std::vector<uint8_t>& in, long width, long height,
                std::vector<uint8_t>* out);

// Bytes of a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace vrxtest
