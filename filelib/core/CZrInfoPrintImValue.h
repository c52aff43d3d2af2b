// PrintIM block holder (type 20), used through ZrInfoBlockRequest.
#pragma once
#include "filelib/core/CZrInfoValue.h"

// Declares a holder that owns its byte block and is accessed through a request record.
class CZrInfoPrintImValue : public CZrInfoValue {
 public:
  CZrInfoPrintImValue(uint32_t key, uint32_t type) : CZrInfoValue(key, type) {}
  ~CZrInfoPrintImValue() override;
  // A fixed size for the request record, not the block's length; that comes from a whole-block Get
  // with null data.
  uint32_t GetSize() const override { return 12; }
  IPlavexError* Get(uint32_t type, uint32_t size, void* request) const override;
  IPlavexError* Set(uint32_t type, uint32_t size, const void* request) override;

 private:
  uint32_t m_size = 0;
  uint8_t* m_block = nullptr;
};
