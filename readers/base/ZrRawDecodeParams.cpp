/*
 * Keeps the curve and table specification in malloc blocks that the struct owns, which its setters
 * replace and its destructor frees.
 */
#include "readers/base/ZrRawDecodeParams.h"

#include <cstdlib>
#include <cstring>

ZrRawDecodeParams::~ZrRawDecodeParams() {
  std::free(curve);
  std::free(tableSpec);
}

bool ZrRawDecodeParams::SetCurve(const uint16_t* values, uint32_t count) {
  uint16_t* block = nullptr;
  if (count) {
    block = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(count) * 2));
    if (!block) return false;
    std::memcpy(block, values, static_cast<size_t>(count) * 2);
  }
  // The old block goes only after the new one is filled, so a failed allocation keeps the curve,
  // and values may point into the current one.
  std::free(curve);
  curve = block;
  curveLength = count;
  return true;
}

bool ZrRawDecodeParams::SetTableSpec(const uint8_t* bytes, uint32_t length) {
  uint8_t* block = nullptr;
  if (length) {
    block = static_cast<uint8_t*>(std::malloc(length));
    if (!block) return false;
    std::memcpy(block, bytes, length);
  }
  std::free(tableSpec);
  tableSpec = block;
  tableSpecLength = length;
  return true;
}

bool ZrRawDecodeParams::CopyFrom(const ZrRawDecodeParams& other) {
  if (&other == this) return true;
  header = other.header;
  std::memcpy(predictors, other.predictors, sizeof predictors);
  // Both setters allocate their own blocks, so the two structs can be destroyed independently.
  return SetCurve(other.curve, other.curveLength) &&
         SetTableSpec(other.tableSpec, other.tableSpecLength);
}
