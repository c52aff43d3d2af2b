// Seeds of the lens-file reader: a whole lens record, the same cut short,
// one byte long, of version 1, of another state id, with another length
// value, and the bare header.
#include <cstdint>
#include <vector>

#include "support/lens/LensFileBuilder.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_lensfile() {
  using namespace zrtest;
  const LensTables tables = PatternLensTables();
  std::vector<std::vector<uint8_t>> seeds;
  const std::vector<uint8_t> whole = LensRecordBytes(tables);
  seeds.push_back(whole);
  seeds.emplace_back(whole.begin(), whole.end() - 1);
  std::vector<uint8_t> longer = whole;
  longer.push_back(0);
  seeds.push_back(longer);
  LensRecordOptions v1;
  v1.version = 1;
  seeds.push_back(LensRecordBytes(tables, v1));
  LensRecordOptions otherId;
  otherId.otherStateId = true;
  seeds.push_back(LensRecordBytes(tables, otherId));
  LensRecordOptions length;
  length.length = 4;
  length.model = 3;
  seeds.push_back(LensRecordBytes(tables, length));
  seeds.emplace_back(whole.begin(), whole.begin() + 23);
  return seeds;
}

}  // namespace zrfuzz
