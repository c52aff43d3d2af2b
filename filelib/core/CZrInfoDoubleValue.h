// Array of doubles (type 4).
#pragma once
#include "filelib/core/CZrInfoValue.h"

// Declares a holder that owns a byte block of doubles and frees it in its destructor.
class CZrInfoDoubleValue : public CZrInfoValue {
 public:
  CZrInfoDoubleValue(uint32_t key, uint32_t type) : CZrInfoValue(key, type) {}
  ~CZrInfoDoubleValue() override;
  uint32_t GetSize() const override { return m_count * 8; }
  IPlavexError* Get(uint32_t type, uint32_t size, void* buffer) const override;
  IPlavexError* Set(uint32_t type, uint32_t size, const void* data) override;

 private:
  uint8_t* m_block = nullptr;
  // Counted in doubles, while m_capacity is in bytes: three values mean 3 here and at least 24
  // there.
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};
