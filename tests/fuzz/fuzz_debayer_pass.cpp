// The session's De-Bayer pass on fuzzed raw files: the set-up from the
// file's metadata (pattern value, white-balance levels, sensitivity, sizes)
// and the filter chosen by a byte of the input, developing whatever mosaic
// the reader delivers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "filelib/CZrflSession.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrInfoRead.h"
#include "plavex/Plavex.h"

namespace {

void Drop(IPlavexError* e) {
  if (e) e->Release();
}

// The decode options record (command 279, sub-code 1) with a quality.
void SetQuality(CZrflSession* session, uint32_t quality) {
  uint32_t record[5] = {20, 0, quality, 1, 3};
  uint32_t block[4] = {16, 0, 1, ZrPtrToWord(record)};
  session->SetSettings(block, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  IPlavexManager* manager = nullptr;
  PlavexFile file = {};
  Drop(IPlavexManager::CreateManagerWithTileSize(&manager, file, 64u << 20, 32));
  if (!manager) return 0;
  {
    CZrflSession session;
    if (session.OpenMemory(manager, bytes.data(), static_cast<uint32_t>(bytes.size())) == kZrflOk) {
      int32_t width = 0, height = 0;
      // Large mosaics only cost time: the pass is the same.
      if (ZrReadInfoInt(session.GetStore(), kZrKeyWidth, &width) &&
          ZrReadInfoInt(session.GetStore(), kZrKeyHeight, &height) && width > 0 && height > 0 &&
          static_cast<int64_t>(width) * height <= (1 << 16)) {
        SetQuality(&session, 3 + (bytes.back() & 1));
        session.PrepareMainImage(manager, nullptr, 0);
      }
    }
  }
  manager->Release();
  return 0;
}
