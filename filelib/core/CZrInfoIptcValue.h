// IPTC-NAA block holder (type 263), used through ZrInfoBlockRequest: the
// whole block, or the object name, caption and keywords.
#pragma once
#include "filelib/core/CZrInfoValue.h"
#include "filelib/core/CZrIptcData.h"

class CZrInfoIptcValue : public CZrInfoValue {
 public:
  CZrInfoIptcValue(uint32_t key, uint32_t type) : CZrInfoValue(key, type) {}
  uint32_t GetSize() const override { return 12; }
  IPlavexError* Get(uint32_t type, uint32_t size, void* request) const override;
  IPlavexError* Set(uint32_t type, uint32_t size, const void* request) override;

  const CZrIptcData& GetData() const { return m_iptc; }

 private:
  IPlavexError* GetKeyword(const struct ZrInfoBlockRequest& req) const;

  CZrIptcData m_iptc;
};
