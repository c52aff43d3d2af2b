// PICTools stand-in: one stdcall entry for JPEG decoding (operation 11010)
// and baseline JPEG compression (operation 10010).
//
// The parameter block is 2108 bytes of little-endian fields. Requests: 1
// initialise, 2 execute, 3 continue after a response, 4 terminate. Results: 1
// done, 2 failed, otherwise a response the caller answers and then sends 3:
// 7 asks for the output buffer (output queue fields), 8 for more input (input
// queue fields, or the no-more-input flag).
//
// Compression: the block carries a BITMAPINFOHEADER at 20 (width at 24,
// minus the height at 28 for top-down rows, bits per pixel 8 or 24 at 34),
// the luminance and chrominance quality values (0 finest to 255) at 1860 and
// 1864 and the subsampling code (0 4:4:4, 1 4:2:2, 2 4:2:0) at 1868.
// Response 8 takes whole rows from the input queue (top down, unpadded, R, G,
// B; bit 0 of the input flags marks the last row supplied); response 7 hands
// over the output queue, full, for the caller to empty (front = rear =
// start). Result 1 leaves the last bytes in the queue for the caller.
#pragma once
#include <cstdint>

#include "zrwin/zrabi.h"

namespace pictools {
enum : int32_t { kRequestInit = 1, kRequestExecute = 2, kRequestContinue = 3, kRequestTerminate = 4 };
enum : int32_t { kResultDone = 1, kResultFailed = 2, kResponseOutput = 7, kResponseInput = 8 };
// Status a caller writes at kOffStatus when it cannot answer a response; any
// of them makes the library fail.
enum : int32_t {
  kStatusOk = 0,
  kStatusReadFailed = -1006,    // the input could not be read
  kStatusNoMemory = -1007,      // the output buffer could not be made
  kStatusOutputTwice = -1021,   // an output buffer was asked for again
  kStatusNoInput = -1025,       // input asked for after the last byte
  kStatusBadResponse = -1505,   // a response the caller does not know
};
enum : uint32_t {
  kBlockSize = 2108,
  kOpDecodeJpeg = 11010,
  kOpCompressJpeg = 10010,
  kOffSize = 4,
  kOffStatus = 12,
  kOffOperation = 16,
  kOffWidth = 24,
  kOffHeight = 28,
  kOffBitCount = 34,      // u16
  kOffCompression = 36,
  kOffContext = 1168,
  kOffInStart = 1184,
  kOffInFront = 1188,
  kOffInRear = 1192,
  kOffInEnd = 1196,
  kOffInFlags = 1204,
  kOffOutStart = 1212,
  kOffOutFront = 1216,
  kOffOutRear = 1220,
  kOffOutEnd = 1224,
  kOffOptions = 1844,
  kOffBitsPerPixel = 1852,
  kOffReduction = 1856,
  kOffLumQuality = 1860,
  kOffChromQuality = 1864,
  kOffSubsampling = 1868,
  // Private to the library: its state between requests.
  kOffPrivate = 2000,
};
}  // namespace pictools

extern "C" ZR_EXPORT int32_t ZR_STDCALL Pegasus(void* block, int32_t request);
