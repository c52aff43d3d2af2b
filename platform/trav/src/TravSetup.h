// The set-up record and image blocks, read field by field.
#pragma once
#include <cstdint>

#include "trav/TRAV.h"

namespace trav {

struct Block {
  const void* record = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mode = 0;
  long right = 0, left = 0, top = 0, bottom = 0;
  long Width() const { return right - left; }
  long Height() const { return bottom - top; }
};

struct Setup {
  bool render = false;
  uint32_t resolution = 0;
  uint32_t flag = 0;
  uint32_t flagByte = 0;
  ReadRowsFn read = nullptr;
  WriteRowsFn write = nullptr;
  AllocateFn allocate = nullptr;
  FreeFn free = nullptr;
  MemoryLimitFn memoryLimit = nullptr;
  Block source;       // statistics run: the block at 56; render run: at 124
  Block work;         // render run
  Block statistics;   // render run
  Block destination;  // render run
  uint32_t banded = 0;
  uint8_t a = 0, b = 0, c = 0;
};

uint32_t Load32(const uint8_t* p);
uint16_t Load16(const uint8_t* p);

// Reads a block; false when it is malformed (the reason in *message).
bool ReadBlock(const uint8_t* bytes, uint32_t expectedMode, Block* block, const char** message);
// Reads the whole set-up record; false with a reason when it is malformed.
bool ReadSetup(const uint8_t* bytes, Setup* setup, const char** message);

}  // namespace trav
