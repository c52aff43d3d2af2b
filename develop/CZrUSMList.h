// The passes of a multi-pass unsharp mask; top-level record, version 2.
#pragma once
#include <vector>

#include "develop/CZrUSM.h"

class CZrUSMList : public IZrState {
 public:
  enum { kVersion = 2, kMaxPasses = 255 };

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();

  // Appends a pass; false once the list holds the 255 passes its count byte can name.
  bool Add(const CZrUSM& pass);
  void Clear() { m_passes.clear(); }
  int32_t GetCount() const { return (int32_t)m_passes.size(); }
  const CZrUSM& Get(int32_t i) const { return m_passes[(size_t)i]; }
  CZrUSM& Get(int32_t i) { return m_passes[(size_t)i]; }

 private:
  std::vector<CZrUSM> m_passes;
};
