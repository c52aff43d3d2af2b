// Typed byte block: bytes, texts, user comments, records and the raw entries
// of the TIFF directories. A UserComment holder (type 15) takes the type of
// its first value for good.
#pragma once
#include "filelib/core/CZrInfoValue.h"

class CZrInfoBlobValue : public CZrInfoValue {
 public:
  CZrInfoBlobValue(uint32_t key, uint32_t type) : CZrInfoValue(key, type) {}
  ~CZrInfoBlobValue() override;
  uint32_t GetSize() const override { return m_size; }
  IPlavexError* Get(uint32_t type, uint32_t size, void* buffer) const override;
  IPlavexError* Set(uint32_t type, uint32_t size, const void* data) override;

 protected:
  IPlavexError* StoreBytes(uint32_t size, const void* data);
  IPlavexError* CopyBytes(uint32_t size, void* buffer) const;

  uint8_t* m_block = nullptr;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
};
