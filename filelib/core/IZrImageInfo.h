// The metadata store of one open file: eleven directories of keys and value
// holders. Directory 0 holds the known keys with fixed types; 1 to 10 the
// unhandled entries of TIFF directories.
#pragma once
#include <cstdint>

#include "filelib/core/ZrInfoTypes.h"
#include "plavex/PlavexError.h"

class IZrImageInfo {
 public:
  virtual void Release() = 0;
  virtual uint32_t GetCount(uint32_t dir) const = 0;
  virtual IPlavexError* EnumerateKeys(ZrInfoKeyType* pairs, uint32_t count, uint32_t dir) const = 0;
  virtual uint32_t GetValueType(ZrInfoKey key, uint32_t dir) const = 0;
  virtual uint32_t GetValueSize(ZrInfoKey key, uint32_t dir) const = 0;
  virtual IPlavexError* GetValue(ZrInfoKey key, uint32_t type, uint32_t size, void* buffer,
                                 uint32_t dir) const = 0;
  virtual IPlavexError* SetValue(ZrInfoKey key, uint32_t type, uint32_t size, const void* data,
                                 uint32_t dir) = 0;
  virtual IPlavexError* DeclareKey(ZrInfoKey key) = 0;
  virtual IPlavexError* CreateKey(ZrInfoKey key, uint32_t tiffType, uint32_t dir) = 0;
  virtual IPlavexError* RemoveKey(ZrInfoKey key, uint32_t dir) = 0;
  virtual bool HasKey(ZrInfoKey key, uint32_t dir) const = 0;
  virtual IPlavexError* CopyFrom(const IZrImageInfo* source) = 0;
  virtual IPlavexError* Clear() = 0;
  virtual IPlavexError* GetCameraModelCode(uint32_t* code) const = 0;
  virtual ~IZrImageInfo() {}
};
