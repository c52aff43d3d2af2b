// The output of a rewrite onto a named file: a new file beside the file the
// target's name leads to, which replaces that file only when the rewrite
// succeeded. The name is resolved as opening it resolves it (a target whose
// name differs in case is replaced, not joined by a second file; a symbolic
// link is followed and stays a link), and the new file takes the replaced
// file's permissions and, where the process may, its owner and group. Of a
// file with several hard links only the named link gets the new bytes.
// Commit flushes the new file, ends it at the current position, closes it
// and renames it over the replaced file; Abandon, or destroying an
// uncommitted target, removes it. Creating, resolving, renaming and removing
// go through the Win32 layer.
#pragma once
#include <cstdint>
#include <vector>

#include "filelib/core/IZrByteStream.h"
#include "zrwin/windows.h"

class CZrRewriteTarget : public IZrByteStream {
 public:
  static IPlavexError* Create(const PlavexFile& target, CZrRewriteTarget** out);

  ~CZrRewriteTarget() override;
  CZrRewriteTarget(const CZrRewriteTarget&) = delete;
  CZrRewriteTarget& operator=(const CZrRewriteTarget&) = delete;

  IPlavexError* Commit();
  void Abandon();
  // The new file's name while it exists.
  const char* GetTemporaryName() const { return m_temp; }

  // IZrByteStream: already open for writing; Open and Close do nothing.
  IPlavexError* Open(uint8_t) override { return nullptr; }
  IPlavexError* Close() override { return nullptr; }
  void Release() override { delete this; }
  const uint8_t* GetDirectPointer() override { return nullptr; }
  IPlavexError* Read(void* buffer, uint32_t count) override;
  IPlavexError* Write(const void* data, uint32_t count) override;
  IPlavexError* Seek(int32_t offset, int32_t origin) override;
  IPlavexError* Tell(int32_t* position) override;
  IPlavexError* GetFileTime(struct tm* out) override;
  // The target's name.
  IPlavexError* GetFileName(PlavexFile* out) override;
  IPlavexError* GetSize(uint32_t* size) override;

 private:
  CZrRewriteTarget() = default;
  IPlavexError* Flush();

  PlavexFile m_target;
  // The file replaced: the target's name with symbolic links resolved.
  PlavexFile m_replaced;
  char m_temp[MAX_PATH] = {0};
  HANDLE m_file = INVALID_HANDLE_VALUE;
  // Logical position and size; writes gather in the buffer, which holds the
  // bytes from m_bufferStart on.
  uint32_t m_position = 0;
  uint32_t m_size = 0;
  uint32_t m_bufferStart = 0;
  std::vector<uint8_t> m_buffer;
};
