// Image-information record (type 270): a header and a data block, passed as
// a ZrImageInfoBlock of 20 bytes.
#pragma once
#include "filelib/core/CZrInfoValue.h"
#include "filelib/core/ZrImageInfoBlock.h"

class CZrInfoRecordValue : public CZrInfoValue {
 public:
  CZrInfoRecordValue(uint32_t key, uint32_t type);
  ~CZrInfoRecordValue() override;
  uint32_t GetSize() const override { return sizeof(ZrImageInfoBlock); }
  // A null data pointer in the record asks for the length and the header.
  IPlavexError* Get(uint32_t type, uint32_t size, void* record) const override;
  IPlavexError* Set(uint32_t type, uint32_t size, const void* record) override;

 private:
  ZrImageInfoBlock m_header;  // its data pointer is not used
  uint8_t* m_block = nullptr;
  uint32_t m_capacity = 0;
};
