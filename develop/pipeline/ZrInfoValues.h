// Reads of metadata values and framework calls whose errors the
// development code releases and replaces by its defaults.
#pragma once
#include <cstdint>

#include "filelib/core/IZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"

// True for a null error; an error is released (false).
inline bool ZrTake(IPlavexError* err) {
  if (!err) return true;
  err->Release();
  return false;
}

// Reads key of directory 0 in the given form into buffer (size bytes);
// false, buffer untouched where the store refused, when it cannot.
inline bool ZrTakeInfoValue(const IZrImageInfo* info, ZrInfoKey key, uint32_t type, uint32_t size, void* buffer) {
  if (!info || !buffer || !info->HasKey(key, 0)) return false;
  return ZrTake(info->GetValue(key, type, size, buffer, 0));
}

// One 32-bit integer (the key must hold exactly one).
inline bool ZrReadInfoU32(const IZrImageInfo* info, ZrInfoKey key, uint32_t* value) {
  if (!info || info->GetValueSize(key, 0) != 4) return false;
  return ZrTakeInfoValue(info, key, kZrTypeInts, 4, value);
}
inline bool ZrReadInfoI32(const IZrImageInfo* info, ZrInfoKey key, int32_t* value) {
  return ZrReadInfoU32(info, key, reinterpret_cast<uint32_t*>(value));
}
// One double (the key must hold exactly one).
inline bool ZrReadInfoDouble(const IZrImageInfo* info, ZrInfoKey key, double* value) {
  if (!info || info->GetValueSize(key, 0) != 8) return false;
  return ZrTakeInfoValue(info, key, kZrTypeDoubles, 8, value);
}
// A record value of exactly size bytes.
inline bool ZrReadInfoRecord(const IZrImageInfo* info, ZrInfoKey key, uint32_t type, uint32_t size, void* buffer) {
  if (!info || info->GetValueSize(key, 0) != size) return false;
  return ZrTakeInfoValue(info, key, type, size, buffer);
}
