// The library's one C entry point.
#include <cstdint>

#include "filelib/CZrflCommandTable.h"
#include "filelib/CZrflLibrary.h"
#include "zrwin/zrabi.h"

extern "C" ZR_EXPORT int ZR_STDCALL Zrfl_Entry(int command, uint32_t* block) {
  return CZrflCommandTable::Dispatch(CZrflLibrary::Instance(), command, block);
}
