// A code read generically and written only when it is one of the accessor's codes.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrCodeAccessor : public CZrPropertyAccessor {
 public:
  // codes: the accepted codes; fixedSize: always report size 4.
  CZrCodeAccessor(const uint32_t* codes, int count, bool fixedSize)
      : m_codes(codes), m_count(count), m_fixedSize(fixedSize) {}
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;

 private:
  const uint32_t* m_codes;
  int m_count;
  bool m_fixedSize;
};
