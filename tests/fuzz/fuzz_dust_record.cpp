// The dust-removal settings record on fuzzed bytes: a record that is taken
// writes itself back, and reading that back gives the same bytes again; a
// copy writes the same bytes too.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devfilters/dust/CZrDustRemoval.h"

namespace {

std::vector<uint8_t> Written(CZrDustRemoval& r) {
  const int32_t size = r.GetSize();
  std::vector<uint8_t> b(static_cast<size_t>(size));
  if (r.Write(b.data(), size) != size) std::abort();
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  CZrDustRemoval record;
  const int32_t taken = record.Read(data, static_cast<int32_t>(size));
  if (taken == 0) return 0;
  if (taken < 37) std::abort();
  const std::vector<uint8_t> once = Written(record);
  CZrDustRemoval again;
  if (again.Read(once.data(), static_cast<int32_t>(once.size())) != static_cast<int32_t>(once.size())) std::abort();
  if (Written(again) != once) std::abort();
  CZrDustRemoval copy(again);
  if (Written(copy) != once) std::abort();
  return 0;
}
