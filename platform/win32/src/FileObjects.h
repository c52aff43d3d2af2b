// Objects behind file and file-mapping handles.
#pragma once
#include <unistd.h>

#include <cstdint>

#include "KernelObjects.h"

namespace zrwin {
namespace detail {

// An open file: the descriptor is closed with the last handle.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, bool readable, bool writable)
      : KernelObject(ObjectKind::File), m_fd(fd), m_readable(readable), m_writable(writable) {}
  ~FileObject() override { ::close(m_fd); }
  int Fd() const { return m_fd; }
  bool Readable() const { return m_readable; }
  bool Writable() const { return m_writable; }

 private:
  int m_fd;
  bool m_readable;
  bool m_writable;
};

// A read-only mapping of a file: keeps its own descriptor, so that the file
// handle may be closed before the views are made.
class MappingObject : public KernelObject {
 public:
  MappingObject(int fd, uint64_t size) : KernelObject(ObjectKind::Mapping), m_fd(fd), m_size(size) {}
  ~MappingObject() override { ::close(m_fd); }
  int Fd() const { return m_fd; }
  uint64_t Size() const { return m_size; }

 private:
  int m_fd;
  uint64_t m_size;
};

}  // namespace detail
}  // namespace zrwin
