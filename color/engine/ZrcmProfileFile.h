// Reads a whole profile file into a buffer. The one place where the engine
// touches the file system.
#pragma once
#include "color/engine/CZrcmBuffer.h"

namespace zrcm {
// Profiles larger than this are not read (a profile holds at most a few
// grids of 16-bit values).
constexpr long kMaxProfileSize = 64 * 1024 * 1024;

// 0, 2 when the buffer cannot be sized, or the engine's file error when the
// file cannot be opened or read (never an errno value, which would read as
// another engine code).
int32_t ReadProfileFile(const char* path, CZrcmBuffer<uint8_t>& image);
}
