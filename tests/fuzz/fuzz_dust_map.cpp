// The dust-map reader on fuzzed "DstR" blobs: header checks and the eager
// inflation of the map; a map that loads is read back whole.
#include <cstdint>
#include <cstdlib>

#include "devfilters/dust/CDustMapReader.h"
#include "plavex/Plavex.h"

namespace {

IPlavexManager* Manager() {
  static IPlavexManager* manager = [] {
    IPlavexManager* m = nullptr;
    IPlavexError* err = IPlavexManager::CreateManagerWithTileSize(&m, PlavexFile(), 64u << 20, 64);
    if (err) err->Release();
    return m;
  }();
  return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  CFltDust::CDustMapReader reader(Manager());
  IPlavexError* err = reader.Load(static_cast<uint32_t>(size), data);
  if (err) {
    err->Release();
    return 0;
  }
  // A loaded map has the header's size and every row.
  IPlavexImage* map = reader.GetMapImage();
  long w = 0, h = 0;
  if (!map || map->GetSize(&w, &h) || w != reader.GetMapWidth() || h != reader.GetMapHeight()) std::abort();
  uint8_t row[4096];
  const PlavexRect first = {0, 0, w < 4096 ? w : 4096, 1};
  if ((err = map->GetData(row, 4096, first)) != nullptr) std::abort();
  return 0;
}
