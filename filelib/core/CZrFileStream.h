// Byte stream on a file named by path. Read mode reads through the file
// handle at the stream's own position, with one block of read-ahead for
// small reads; nothing of the file is mapped, so a file that another
// process cuts short, or that fails to read, gives error 1103 and never a
// fault. Write mode writes through stdio.
#pragma once
#include <cstdio>
#include <memory>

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
  // Always null: the file's content is never in memory as a whole.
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

  // Reads of fewer bytes go through one block of this size, aligned to it.
  enum : uint32_t { kBlockBytes = 65536 };

 private:
  IPlavexError* OpenForReading();
  bool HasHandle() const { return m_file != nullptr; }
  // Up to count bytes at offset straight from the file: the number read, 0
  // when the read fails.
  uint32_t ReadAt(uint32_t offset, void* out, uint32_t count);
  // Reads the block that holds offset; null on success, 1103 when the file
  // no longer holds that byte.
  IPlavexError* FillBlock(uint32_t offset);

  PlavexFile m_path;
  uint8_t m_mode = 0;
  // The file's size when it was opened: positions and reads are checked
  // against it, and a file cut short since fails the reads past its end.
  uint32_t m_size = 0;
  HANDLE m_file = nullptr;
  // The position as an offset; it may stand past the end after a seek, and
  // reads there fail.
  uint32_t m_pos = 0;
  std::unique_ptr<uint8_t[]> m_block;
  uint32_t m_blockStart = 0, m_blockFill = 0;
  FILE* m_reader = nullptr;
  FILE* m_writer = nullptr;
};
