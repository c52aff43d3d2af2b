// Export macro and common definitions of the image framework.
#pragma once
#include <cstdint>
#include "zrwin/zrabi.h"
#include "zrwin/wintypes.h"

#define PLAVEX_API ZR_EXPORT

// Four-character codes ('xfrm', 'ZRCM', ...) as 32-bit values, first character
// in the most significant byte as a multi-character literal has it.
#define PLAVEX_FOURCC(a, b, c, d) \
  ((long)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))
