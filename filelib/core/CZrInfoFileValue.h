// ICC profile holder: the profile's bytes (type 1) or the name of a profile
// file (type 16); the last Set decides which.
#pragma once
#include "filelib/core/CZrInfoBlobValue.h"

class CZrInfoFileValue : public CZrInfoBlobValue {
 public:
  enum : uint32_t { kPathBytes = 260 };

  CZrInfoFileValue(uint32_t key, uint32_t type);
  uint32_t GetSize() const override;
  IPlavexError* Get(uint32_t type, uint32_t size, void* buffer) const override;
  IPlavexError* Set(uint32_t type, uint32_t size, const void* data) override;

 private:
  char m_path[kPathBytes];
};
