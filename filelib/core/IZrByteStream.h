// The byte stream every reader and writer works on.
#pragma once
#include <cstdint>
#include <ctime>

#include "plavex/PlavexError.h"
#include "plavex/PlavexTypes.h"

class IZrByteStream {
 public:
  enum : uint8_t { kModeRead = 1, kModeWrite = 2 };

  // Mode 1 opens for reading, any other value for writing.
  virtual IPlavexError* Open(uint8_t mode) = 0;
  virtual IPlavexError* Close() = 0;
  virtual void Release() = 0;
  // The byte at the current position where the content is in memory, else null.
  virtual const uint8_t* GetDirectPointer() = 0;
  // Exactly count bytes, or error 1103 with the position unchanged (a file
  // that fails part-way may have filled part of the buffer).
  virtual IPlavexError* Read(void* buffer, uint32_t count) = 0;
  virtual IPlavexError* Write(const void* data, uint32_t count) = 0;
  // Origin 0 from the start, 1 from the position, 2 from the end.
  virtual IPlavexError* Seek(int32_t offset, int32_t origin) = 0;
  virtual IPlavexError* Tell(int32_t* position) = 0;
  // The file's creation time as local calendar fields.
  virtual IPlavexError* GetFileTime(struct tm* out) = 0;
  virtual IPlavexError* GetFileName(PlavexFile* out) = 0;
  virtual IPlavexError* GetSize(uint32_t* size) = 0;
  virtual ~IZrByteStream() {}
};
