// PICTools stand-in: one stdcall entry for JPEG decoding (operation 11010).
//
// The parameter block is 2108 bytes of little-endian fields. Requests: 1
// initialise, 2 execute, 3 continue after a response, 4 terminate. Results: 1
// done, 2 failed, otherwise a response the caller answers and then sends 3:
// 7 asks for the output buffer (output queue fields), 8 for more input (input
// queue fields, or the no-more-input flag).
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
  kOffSize = 4,
  kOffStatus = 12,
  kOffOperation = 16,
  kOffWidth = 24,
  kOffHeight = 28,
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
  // Private to the library: its state between requests.
  kOffPrivate = 2000,
};
}  // namespace pictools

extern "C" ZR_EXPORT int32_t ZR_STDCALL Pegasus(void* block, int32_t request);
