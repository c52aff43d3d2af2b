/*
 * Measures the file by seeking to its end, sizes the caller's buffer to match, then reads until
 * that many bytes have arrived.
 */
#include "color/engine/ZrcmProfileFile.h"

#include "zrwin/zrcrt.h"

namespace zrcm {
namespace {
// Closes the descriptor on every return path; a negative one, from a failed open, is skipped.
class CFileHandle {
 public:
  explicit CFileHandle(int fd) : m_fd(fd) {}
  ~CFileHandle() {
    if (m_fd >= 0) zrwin::_close(m_fd);
  }
  int Get() const { return m_fd; }

 private:
  int m_fd;
};
}  // namespace

int32_t ReadProfileFile(const char* path, CZrcmBuffer<uint8_t>& image) {
  image.Resize(0);
  // Windows-style paths are resolved by the platform layer.
  CFileHandle file(zrwin::_open(path, _O_RDONLY | _O_BINARY));
  if (file.Get() < 0) return kZrcmFileError;
  const long size = zrwin::_lseek(file.Get(), 0, SEEK_END);
  if (size < 0 || zrwin::_lseek(file.Get(), 0, SEEK_SET) != 0) return kZrcmFileError;
  if (size > kMaxProfileSize) return kZrcmFileError;
  // An empty file succeeds with an empty buffer.
  if (size == 0) return kZrcmOk;
  if (image.Resize(static_cast<uint32_t>(size)) != kZrcmOk) return kZrcmOutOfMemory;
  uint8_t* d = image.Data();
  long done = 0;
  // A read may deliver less than asked, so the next one resumes at done. End of file before size
  // bytes becomes an error after the loop.
  while (done < size) {
    int n = zrwin::_read(file.Get(), d + done, static_cast<unsigned int>(size - done));
    if (n < 0) return kZrcmFileError;
    if (n == 0) break;
    done += n;
  }
  return done == size ? kZrcmOk : kZrcmFileError;
}
}  // namespace zrcm
