// The writer interface of TIFF-structured files: a copy step the caller
// repeats until done, with progress.
#pragma once
#include <cstdint>

#include "plavex/PlavexError.h"

class IZrTiffWriter {
 public:
  virtual IPlavexError* CopyImageDataStep() = 0;
  virtual bool IsDone() = 0;
  // Bytes copied and bytes in total of the image data being copied; 0 and 0
  // when done.
  virtual void GetProgress(uint32_t* copied, uint32_t* total) = 0;
  // Four operations this writer does not offer (1013).
  virtual IPlavexError* Reserved3(uint32_t, uint32_t) = 0;
  virtual IPlavexError* Reserved4(uint32_t, uint32_t) = 0;
  virtual IPlavexError* Reserved5(uint32_t, uint32_t) = 0;
  virtual IPlavexError* Reserved6(uint32_t, uint32_t) = 0;
  virtual ~IZrTiffWriter() {}
};
