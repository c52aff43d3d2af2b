// A small file object over the C library's buffered streams. Results are
// ZrflResult codes. The destructor does not close the stream.
#pragma once
#include <cstdint>
#include <cstdio>

class CZrStdioFile {
 public:
  enum : int32_t {
    kRead = 0,
    kWrite = 1,
    kReadWrite = 2,
    kCreate = 0x1000,
    kTruncate = 0x2000,
    kText = 0x4000,
    kBinary = 0x8000,
  };

  CZrStdioFile() = default;
  CZrStdioFile(const CZrStdioFile&) = delete;
  CZrStdioFile& operator=(const CZrStdioFile&) = delete;

  // 5 when a stream is open already, 9 when the file cannot be opened.
  virtual int Open(const char* path, int32_t flags);
  virtual int Close();
  // 0 when exactly count bytes moved, else 8.
  virtual int Read(void* buffer, uint32_t count);
  virtual int Write(const void* buffer, uint32_t count);
  virtual int Seek(int32_t offset, int32_t origin);
  virtual int SeekToBegin();
  virtual int SeekToEnd();
  // The file length; the position is left at the end.
  virtual int32_t GetLength();
  virtual int32_t GetPosition();
  virtual bool IsOpen() const { return m_file != nullptr; }
  virtual ~CZrStdioFile() {}

 private:
  FILE* m_file = nullptr;
};
