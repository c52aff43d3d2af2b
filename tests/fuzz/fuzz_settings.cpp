// The development-settings container with every record attached: the input
// read as a record (its count never past the record) and saved; what was
// saved is read again (accepted, the whole record counted) and saved again
// until the bytes settle. Also the session's second pass, the size part
// alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "support/develop/AllRecords.h"

using devtest::Development;
using namespace zrfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  const std::vector<uint8_t> record(data, data + size);
  const int32_t n = static_cast<int32_t>(size);
  Development a;
  int32_t consumed = -1;
  const long code = Code(a.set.Load(record.data(), n, 1000, 750, &consumed));
  ZRFUZZ_CHECK(consumed >= 0 && consumed <= n);

  // The session's second pass: the size part alone, the image turned.
  Development sizeOnly;
  sizeOnly.set.m_recordMask = CZrImageProcSet::kPartGeometry;
  const int32_t sizePart = sizeOnly.set.ReadSettings(record.data(), n, 750, 1000);
  ZRFUZZ_CHECK(sizePart >= 0 && sizePart <= n);

  if (code != 0) return 0;
  std::vector<uint8_t> saved;
  if (Code(a.set.Save(&saved)) != 0) return 0;
  // Saved bytes read back and saved again keep their size from the second
  // round on (the first may convert what an older record held) and settle
  // on the same bytes within a few rounds (values computed from non-finite
  // numbers may take more than one).
  for (int round = 0; round < 4; ++round) {
    Development b;
    int32_t again = -1;
    ZRFUZZ_CHECK(Code(b.set.Load(saved.data(), static_cast<int32_t>(saved.size()), 1000, 750, &again)) == 0);
    ZRFUZZ_CHECK(again == static_cast<int32_t>(saved.size()));
    std::vector<uint8_t> next;
    ZRFUZZ_CHECK(Code(b.set.Save(&next)) == 0);
    if (next == saved) return 0;
    if (round > 0) ZRFUZZ_CHECK(next.size() == saved.size());
    saved.swap(next);
  }
  ZRFUZZ_CHECK(!"saved settings never settle");
  return 0;
}
