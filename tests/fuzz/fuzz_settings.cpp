// The development-settings container with every record attached: the input
// read as a record (its count never past the record) and saved; what was
// saved is read again (accepted, the whole record counted) and saved again
// twice, and the last two saves hold the same bytes (the first re-read may
// still convert what an older record held). Also the session's two passes:
// every part but the size, then the size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "support/fuzz/FuzzDevelopment.h"

using namespace zrfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  const std::vector<uint8_t> record(data, data + size);
  const int32_t n = static_cast<int32_t>(size);
  Development a;
  int32_t consumed = -1;
  const long code = Code(a.set.Load(record.data(), n, 1000, 750, &consumed));
  ZRFUZZ_CHECK(consumed >= 0 && consumed <= n);

  Development twoPasses;
  twoPasses.set.m_recordMask = ~static_cast<uint32_t>(CZrImageProcSet::kPartGeometry);
  const int32_t first = twoPasses.set.ReadSettings(record.data(), n, 1000, 750);
  ZRFUZZ_CHECK(first >= 0 && first <= n);
  twoPasses.set.m_recordMask = CZrImageProcSet::kPartGeometry;
  const int32_t second = twoPasses.set.ReadSettings(record.data(), n, 750, 1000);
  ZRFUZZ_CHECK(second >= 0 && second <= n);

  if (code != 0) return 0;
  std::vector<uint8_t> saved;
  if (Code(a.set.Save(&saved)) != 0) return 0;
  std::vector<uint8_t> generations[2];
  for (std::vector<uint8_t>& next : generations) {
    Development b;
    int32_t again = -1;
    ZRFUZZ_CHECK(Code(b.set.Load(saved.data(), static_cast<int32_t>(saved.size()), 1000, 750, &again)) == 0);
    ZRFUZZ_CHECK(again == static_cast<int32_t>(saved.size()));
    ZRFUZZ_CHECK(Code(b.set.Save(&next)) == 0);
    saved = next;
  }
  ZRFUZZ_CHECK(generations[0] == generations[1]);
  return 0;
}
