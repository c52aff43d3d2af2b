// Row fetch shared by the neighbourhood filters of this folder: copies a run
// of one source row into a row buffer through the source cursor, from the
// rightmost pixel leftwards in tile runs. Positions outside the image are
// mapped by the cursor's edge mode (clamping by default) and copied one at a
// time.
#pragma once
#include "framework/CSourcePixelCursor.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace zrnoise {

// put(dstIndex, src, n): converts n source pixels starting at src (the
// leftmost) into buffer positions dstIndex.. dstIndex + n - 1.
template <class Put>
IPlavexError* FetchSourceRow(CSourcePixelCursor& cursor, long x0, long y, long count, long pixelBytes, Put put) {
  long remaining = count;
  while (remaining > 0) {
    const long x = x0 + remaining - 1;
    IPlavexError* err = cursor.Locate(x, y);
    if (err) return err;
    const BYTE* px = cursor.GetPixelPtr();
    if (!px) return PLAVEX_NEW(zrsrc::kNoiseRows, 0, zrerr::kNoSource);
    long n = cursor.m_nLeft + 1;
    if (n > remaining) n = remaining;
    put(remaining - n, px - (n - 1) * pixelBytes, n);
    remaining -= n;
  }
  return nullptr;
}

}  // namespace zrnoise
