// TIFF field types.
#pragma once
#include <cstdint>

namespace zrtiff {
enum : uint16_t {
  kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5,
  kSByte = 6, kUndefined = 7, kSShort = 8, kSLong = 9, kSRational = 10,
};
}  // namespace zrtiff
