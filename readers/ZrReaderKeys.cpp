/*
 * Writes typed values into the metadata store; the integer, double and text setters end in
 * ZrSetInfoKey, which stops at the first error.
 */
#include "readers/ZrReaderKeys.h"

#include <cstdlib>
#include <cstring>

#include "filelib/core/CZrImageInfo.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

IPlavexError* ZrSetInfoKey(CZrImageInfo* store, ZrInfoKey key, uint32_t type, uint32_t size,
                           const void* data) {
  IPlavexError* err = store->DeclareKey(key);
  if (!err) err = store->SetValue(key, type, size, data, 0);
  return err;
}

IPlavexError* ZrSetIntKey(CZrImageInfo* store, ZrInfoKey key, int32_t value) {
  return ZrSetInfoKey(store, key, kZrTypeInts, 4, &value);
}

IPlavexError* ZrSetDoubleKey(CZrImageInfo* store, ZrInfoKey key, double value) {
  return ZrSetInfoKey(store, key, kZrTypeDoubles, 8, &value);
}

IPlavexError* ZrSetTextKey(CZrImageInfo* store, ZrInfoKey key, const uint8_t* text, uint32_t n) {
  // A text that already ends in NUL needs no copy.
  if (n > 0 && text[n - 1] == 0) return ZrSetInfoKey(store, key, kZrTypeText, n, text);
  // n + 1 would wrap to 0 here and allocate too little.
  if (n == UINT32_MAX) return PLAVEX_NEW(zrsrc::kReaderKeys, 0, zrerr::kBadArgument);
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(n + 1));
  if (!copy) return PLAVEX_NEW(zrsrc::kReaderKeys, 0, zrerr::kOutOfMemory);
  if (n) std::memcpy(copy, text, n);
  copy[n] = 0;
  // The stored size counts the NUL: "ABC" is set with size 4, an empty text with size 1.
  IPlavexError* err = ZrSetInfoKey(store, key, kZrTypeText, n + 1, copy);
  std::free(copy);
  return err;
}
