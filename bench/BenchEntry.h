// The host's side of the entry benchmarks: the shared object's one export,
// command blocks, the library started and stopped, and fixture bytes
// written to a temporary file.
#pragma once
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zrwin/zrabi.h"

namespace zrbench {

typedef int(ZR_STDCALL* EntryFn)(int command, uint32_t* block);

// The library's entry, loaded once as a host loads it; null when missing.
inline EntryFn Entry() {
  static EntryFn entry = [] {
    void* module = dlopen(ZR_TEST_BIN_DIR "/libZrFileLib.so", RTLD_NOW);
    return module ? reinterpret_cast<EntryFn>(dlsym(module, "Zrfl_Entry")) : nullptr;
  }();
  return entry;
}

// A command block of n words: its size first, then the handle.
struct Words {
  std::vector<uint32_t> w;
  Words(size_t n, uint32_t handle) : w(n, 0) {
    w[0] = static_cast<uint32_t>(n * 4);
    if (n > 1) w[1] = handle;
  }
  uint32_t& operator[](size_t i) { return w[i]; }
  int Run(int command) { return Entry()(command, w.data()); }
};

// The library started with a memory budget (0: its default) and its own
// framework manager, stopped at the end.
class Library {
 public:
  explicit Library(uint32_t budget = 0) {
    // The library reads its profile folder from CommonFilesDir; use the
    // build's generated folder unless the caller chose one.
    setenv("ZRFL_COMMON_FILES_DIR", ZR_TEST_COMMON_FILES_DIR, 0);
    Words b(4 + 65, 0);
    b[1] = 0x04000000u;
    b[2] = budget;
    b[3] = ZrPtrToWord(&m_manager);
    m_rc = Entry() ? b.Run(1) : -1;
  }
  ~Library() {
    if (m_rc == 0) Words(2, 0).Run(2);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool Ok() const { return m_rc == 0; }

 private:
  void* m_manager = nullptr;
  int m_rc;
};

// Bytes written to a new temporary file with the suffix (".jpg"), removed
// with the object; the path is empty when nothing could be written.
struct TempFile {
  std::string path;
  TempFile(const std::vector<uint8_t>& bytes, const std::string& suffix) {
    if (bytes.empty()) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrbench_XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = close(fd) == 0 && ok;
    if (ok)
      path = name.data();
    else
      unlink(name.data());
  }
  ~TempFile() {
    if (!path.empty()) unlink(path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

}  // namespace zrbench
