// Example host: drives the library through its one C entry the way the
// photo browser does. At this stage it starts the library (letting it create
// the framework manager), reports what it got, and stops it again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zrwin/zrabi.h"

extern "C" int ZR_STDCALL Zrfl_Entry(int command, uint32_t* block);

namespace {

const uint32_t kInterfaceVersion = 0x04000000u;

// Command 1 block: size, version, budget (in/out), manager location, then the
// cache-file path as characters (empty: a temporary file).
int StartLibrary(void** manager, uint32_t* budget) {
  std::vector<uint32_t> block(4 + 65, 0);
  block[0] = static_cast<uint32_t>(block.size() * sizeof(uint32_t));
  block[1] = kInterfaceVersion;
  block[2] = 0;
  block[3] = ZrPtrToWord(manager);
  int rc = Zrfl_Entry(1, block.data());
  *budget = block[2];
  return rc;
}

int StopLibrary() {
  uint32_t block[2] = {sizeof block, 0};
  return Zrfl_Entry(2, block);
}

}  // namespace

int main(int argc, char** argv) {
  // The library finds its profile folder through CommonFilesDir; point it at
  // the build's generated folder unless the caller chose one.
  if (!std::getenv("ZRFL_COMMON_FILES_DIR")) {
#ifdef ZR_DEFAULT_COMMON_FILES_DIR
    setenv("ZRFL_COMMON_FILES_DIR", ZR_DEFAULT_COMMON_FILES_DIR, 0);
#endif
  }

  void* manager = nullptr;
  uint32_t budget = 0;
  int rc = StartLibrary(&manager, &budget);
  if (rc != 0) {
    std::fprintf(stderr, "zrview: start failed with result %d\n", rc);
    return 1;
  }
  std::printf("library started: manager %p, memory budget %u bytes\n", manager, budget);
  if (argc > 1) {
    std::printf("file %s: opening files is not available yet\n", argv[1]);
  }
  rc = StopLibrary();
  std::printf("library stopped: result %d\n", rc);
  return rc == 0 ? 0 : 1;
}
