// Byte stream on a file named by path: read mode maps the whole file into
// memory (stdio when mapping fails), write mode writes through stdio.
#pragma once
#include <cstdio>

#include "filelib/core/IZrByteStream.h"
#include "zrwin/windows.h"

class CZrFileStream : public IZrByteStream {
 public:
  static IPlavexError* Create(CZrFileStream** out);

  CZrFileStream() = default;
  CZrFileStream(const CZrFileStream&) = delete;
  CZrFileStream& operator=(const CZrFileStream&) = delete;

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
  ~CZrFileStream() override;
  virtual IPlavexError* SetFileName(const PlavexFile* path);

 private:
  bool MapForReading();
  bool IsMapped() const { return m_view != nullptr; }

  PlavexFile m_path;
  uint8_t m_mode = 0;
  uint32_t m_size = 0;
  HANDLE m_file = nullptr;
  HANDLE m_mapping = nullptr;
  uint8_t* m_view = nullptr;
  // Position inside the view as an offset; it may stand past the end after
  // a seek, and reads there fail.
  uint32_t m_pos = 0;
  FILE* m_reader = nullptr;
  FILE* m_writer = nullptr;
};
