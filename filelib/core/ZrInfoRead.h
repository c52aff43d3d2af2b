// Reading one 32-bit integer value of directory 0 of a metadata store.
#pragma once
#include <cstdint>

#include "filelib/core/IZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"

// True with *value set when the store holds key as one 32-bit integer; false
// (value untouched) when it is absent, of another size or unreadable.
inline bool ZrReadInfoInt(const IZrImageInfo* store, ZrInfoKey key, int32_t* value) {
  if (!store || store->GetValueSize(key, 0) != 4) return false;
  IPlavexError* err = store->GetValue(key, kZrTypeInts, 4, value, 0);
  if (!err) return true;
  err->Release();
  return false;
}
