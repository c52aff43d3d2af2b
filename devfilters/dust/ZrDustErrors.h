// Error sources and domains of the dust-removal classes: every error they
// make or pass on carries the tag 'dust'; zlib results travel in the domain
// 'zlib' with zlib's own code.
#pragma once
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexError.h"

namespace zrdust {

enum : long {
  kTag = PLAVEX_FOURCC('d', 'u', 's', 't'),
  kZlibDomain = PLAVEX_FOURCC('z', 'l', 'i', 'b'),
};

}  // namespace zrdust

// A new error of domain 0 with this line, tagged 'dust'.
#define DUST_FAIL(code) PLAVEX_NEW(zrdust::kTag, 0, (code))
// A zlib result as an error of domain 'zlib'.
#define DUST_ZLIB_FAIL(zcode) PLAVEX_NEW(zrdust::kTag, zrdust::kZlibDomain, (zcode))
// Wraps an error (null passes through) with this line and the tag.
#define DUST_ADD(err) PLAVEX_ADD(zrdust::kTag, (err))
