// TRAV stand-in: raw tone and detail recovery on whole images, in two runs.
// The statistics run reads a source and writes a reduced grey map of local
// mean log-luminance; the render run develops one band of the source at a
// time with those statistics, staging the band with a margin of 24 pixels
// in a work image. TRAV touches pixels only through the caller's row
// callbacks and memory only through its allocate and free callbacks,
// within the grant of its memory-limit callback.
//
// Call order per run: TRAVInit, (statistics run: TRAVSetStatisticsImageInfo),
// TRAVBegin, TRAVProcess until TRAVComplete, TRAVEnd; TRAVAbort ends a run
// early. Entries are plain C functions (the caller cleans the stack).
//
// Records are little-endian bytes at the offsets below; pointers are one
// 32-bit word. Rectangles are given as right, left, top, bottom.
//
// Statuses: 0 success; -16 a callback failed, its result in *errorOut;
// -19 a malformed record or a refused request, a static text in *errorOut;
// -2 the library is not loaded, -3 a call out of order, -4 a bad argument.
#pragma once
#include <cstdint>

#include "zrwin/zrabi.h"

namespace trav {

enum : long {
  kOk = 0,
  kNotLoaded = -2,
  kOutOfOrder = -3,
  kBadArgument = -4,
  kCallbackFailed = -16,
  kMessage = -19,
};

// Callbacks. Each returns the caller's error object, null on success.
typedef void* (*AllocateFn)(void** out, uint32_t size);
typedef void* (*FreeFn)(void* p);
typedef void* (*MemoryLimitFn)(uint32_t minimum, uint32_t requested, uint32_t reserved, uint32_t* granted);
// Rows of rect (right, left, top, bottom) of the image of record, as three
// consecutive planes of width x height u16 values (red or grey, green,
// blue), each row-major. A grey 16-bit statistics image has plane 0 only.
typedef void* (*ReadRowsFn)(const long rect[4], uint16_t* planes, const void* record);
typedef void* (*WriteRowsFn)(const long rect[4], const uint16_t* planes, const void* record);

enum { kRectRight = 0, kRectLeft = 1, kRectTop = 2, kRectBottom = 3 };

// Image record, 36 bytes (the caller's; TRAV hands it back to the callbacks).
enum : uint32_t {
  kRecordSize = 36,
  kRecImage = 0,
  kRecSecondImage = 4,
  kRecChrono = 8,
  kRecKind = 12,
  kRecWidth = 16,
  kRecHeight = 20,
  kRecLastRow = 24,
  kRecBits = 28,
  kRecRgb = 32,
};
enum : uint32_t { kKindSource = 0, kKindWork = 1, kKindDestination = 2, kKindStatistics = 3 };

// Image block, 32 bytes: record pointer, width, height, mode, rectangle.
enum : uint32_t {
  kBlockSize = 32,
  kBlkRecord = 0,
  kBlkWidth = 4,
  kBlkHeight = 8,
  kBlkMode = 12,
  kBlkRight = 16,
  kBlkLeft = 20,
  kBlkTop = 24,
  kBlkBottom = 28,
};
enum : uint32_t { kModeImage = 3, kModeStatistics = 1 };

// Set-up record, 284 bytes.
enum : uint32_t {
  kSetupSize = 284,
  kSetSize = 0,          // u16 284
  kSetOne = 4,           // u32 1
  kSetOneToo = 8,        // u32 1
  kSetSixteen = 12,      // u32 16
  kSetResolution = 16,   // u16
  kSetLastRow = 20,      // u32 source height - 1
  kSetFlag = 24,         // u32 0 or 1
  kSetFlagByte = 28,     // u32
  kSetReadRows = 32,
  kSetWriteRows = 36,
  kSetAllocate = 40,
  kSetFree = 44,
  kSetMemoryLimit = 48,
  kSetRun = 52,          // u32 0 statistics, 1 render
  kSetStatSource = 56,   // block (statistics run)
  kSetSource = 124,      // blocks of the render run
  kSetWork = 156,
  kSetStatistics = 188,
  kSetDestination = 220,
  kSetFixed = 252,       // u32 0, -1, 0, -1
  kSetBanded = 268,      // u32 0 or 1
  kSetParams = 272,      // u8 a, b, c
};

// Set-up result, 12 bytes: u16 12 (set by the caller), then the statistics
// image's width and height (filled by the statistics run's TRAVInit).
enum : uint32_t { kResultSize = 12, kResWidth = 4, kResHeight = 8 };

enum { kBandMargin = 24, kMinType = 2, kMaxType = 11 };

}  // namespace trav

extern "C" {
ZR_EXPORT long TRAVLoad(void);
ZR_EXPORT void TRAVUnload(void);
// A new object of type 2..11; null when the type is refused or the library
// is not loaded.
ZR_EXPORT void* TRAVNew(long type, long reserved1, long reserved2);
ZR_EXPORT void TRAVDelete(void* object);
ZR_EXPORT long TRAVInit(void* object, const void* setup, void* result, void** errorOut);
ZR_EXPORT long TRAVSetStatisticsImageInfo(void* object, const void* block);
ZR_EXPORT long TRAVBegin(void* object, void** errorOut);
// Does at most steps rows of work; progress receives 0..100 of the run
// (statistics) or band (render).
ZR_EXPORT long TRAVProcess(void* object, long steps, long* progress, void** errorOut);
ZR_EXPORT long TRAVComplete(void* object);
ZR_EXPORT long TRAVEnd(void* object, void** errorOut);
ZR_EXPORT long TRAVAbort(void* object, void** errorOut);
// Stand-in only: the number of loads not yet matched by an unload.
ZR_EXPORT long TRAVGetLoadCount(void);
}
