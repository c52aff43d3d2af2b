// Byte stream on a caller's memory block (not owned). Reads and writes stay
// inside the block.
#pragma once
#include "filelib/core/IZrByteStream.h"

class CZrMemoryStream : public IZrByteStream {
 public:
  static IPlavexError* Create(CZrMemoryStream** out);

  CZrMemoryStream() = default;
  CZrMemoryStream(const CZrMemoryStream&) = delete;
  CZrMemoryStream& operator=(const CZrMemoryStream&) = delete;

  IPlavexError* Open(uint8_t mode) override;
  IPlavexError* Close() override;
  void Release() override { delete this; }
  const uint8_t* GetDirectPointer() override;
  IPlavexError* Read(void* buffer, uint32_t count) override;
  IPlavexError* Write(const void* data, uint32_t count) override;
  IPlavexError* Seek(int32_t offset, int32_t origin) override;
  IPlavexError* Tell(int32_t* position) override;
  IPlavexError* GetFileTime(struct tm* out) override;
  IPlavexError* GetFileName(PlavexFile* out) override;
  IPlavexError* GetSize(uint32_t* size) override;
  // Does not move the position; Open puts it at the block's start.
  virtual IPlavexError* SetBuffer(void* data, uint32_t size);

 private:
  uint8_t* m_data = nullptr;
  uint32_t m_size = 0;
  bool m_open = false;
  // Position as an offset from the block's start; may stand past the end.
  uint32_t m_pos = 0;
};
