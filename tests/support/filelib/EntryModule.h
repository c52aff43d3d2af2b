// The library's C entry as a host reaches it: libZrFileLib.so loaded once
// from the build's folder and its one export looked up.
#pragma once
#include <dlfcn.h>

#include <cstdint>

#include "zrwin/zrabi.h"

namespace zrtest {

typedef int(ZR_STDCALL* ZrflEntryFn)(int command, uint32_t* block);

// Zrfl_Entry, or null when the shared object does not load.
inline ZrflEntryFn EntryModule() {
  static ZrflEntryFn entry = [] {
    void* module = dlopen(ZR_TEST_BIN_DIR "/libZrFileLib.so", RTLD_NOW);
    return module ? reinterpret_cast<ZrflEntryFn>(dlsym(module, "Zrfl_Entry")) : nullptr;
  }();
  return entry;
}

}  // namespace zrtest
