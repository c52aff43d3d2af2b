// Array of 32-bit integers (type 3); a single value is kept inline.
#pragma once
#include "filelib/core/CZrInfoValue.h"

class CZrInfoIntValue : public CZrInfoValue {
 public:
  CZrInfoIntValue(uint32_t key, uint32_t type) : CZrInfoValue(key, type) {}
  ~CZrInfoIntValue() override;
  uint32_t GetSize() const override { return m_size; }
  IPlavexError* Get(uint32_t type, uint32_t size, void* buffer) const override;
  IPlavexError* Set(uint32_t type, uint32_t size, const void* data) override;

 private:
  uint32_t m_size = 0;
  int32_t m_inline = 0;
  uint8_t* m_block = nullptr;
  uint32_t m_blockSize = 0;
};
