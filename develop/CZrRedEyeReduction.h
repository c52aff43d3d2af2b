// Red-eye entries (three values each) and a value, kept as data; top-level
// record, version 1.
#pragma once
#include <array>
#include <vector>

#include "develop/IZrState.h"

class CZrRedEyeReduction : public IZrState {
 public:
  enum { kVersion = 1, kMaxEntries = 65535 };
  using Entry = std::array<uint32_t, 3>;

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();

  // Appends an entry; false once the 16-bit count is full.
  bool Add(const Entry& e);

  std::vector<Entry> m_entries;
  uint32_t m_value = 0;
};
