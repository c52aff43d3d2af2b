// The dust process context's stored form "DstL" on fuzzed bytes: Restore,
// then a form that restores stores itself again identically once more, and
// the dust filter applies it to a small image in both tone modes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devfilters/dust/CDustProcess.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"

namespace {

// Feeds the input to Restore and, when it is accepted, checks that storing is stable and then
// applies the process through the filter. The manager and source image are built once and shared
// by all runs, while the processes and filters are made anew. Broken expectations abort, whereas a
// rejected input or a failed tile lock is an ordinary outcome.
struct Fixture {
  Fixture() {
    IPlavexError* err = IPlavexManager::CreateManagerWithTileSize(&manager, PlavexFile(), 64u << 20, 16);
    if (!err) err = manager->CreateImage(&source, IPlavexImage::kUsagePlain);
    if (!err) err = source->SetSize(37, 23);
    if (!err) err = source->SetColorSpace(plavex::kCsRgb16);
    std::vector<uint16_t> pixels(37 * 23 * 3);
    // Values wrap at 65536: sample 67 is 65459 and sample 68 is 900.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 977);
    const PlavexRect all = {0, 0, 37, 23};
    if (!err) err = source->SetData(pixels.data(), 37 * 6, all);
    if (err) std::abort();
  }
  IPlavexManager* manager = nullptr;
  IPlavexImage* source = nullptr;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

std::vector<uint8_t> Stored(const CFltDust::CDustProcess& p) {
  std::vector<uint8_t> b(static_cast<size_t>(p.GetStoredSize()));
  IPlavexError* err = p.Store(static_cast<uint32_t>(b.size()), b.data());
  if (err) std::abort();
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Restore takes a 32-bit size, so a larger input would be truncated by the cast.
  if (size > 0xFFFFFFFFu) return 0;
  Fixture& f = Shared();
  CFltDust::CDustProcess p(f.manager);
  IPlavexError* err = p.Restore(static_cast<uint32_t>(size), data);
  if (err) {
    err->Release();
    return 0;
  }
  const std::vector<uint8_t> once = Stored(p);
  CFltDust::CDustProcess q(f.manager);
  if ((err = q.Restore(static_cast<uint32_t>(once.size()), once.data())) != nullptr) std::abort();
  // Compared with the first stored form rather than the input, so Restore may accept bytes that
  // Store would write differently.
  if (Stored(q) != once) std::abort();

  for (bool direct : {true, false}) {
    CFltDust filter(f.manager);
    filter.SetToneTableMode(direct, false);
    if ((err = filter.SetDustProcess(&p, false)) != nullptr) std::abort();
    if (PlavexDataConnect(f.source, static_cast<IPlavexDataDestination*>(&filter))) std::abort();
    // 37 x 23 pixels in tiles of 16 make 3 columns and 2 rows.
    for (long row = 0; row < 2; ++row)
      for (long column = 0; column < 3; ++column) {
        void* tile = nullptr;
        err = filter.LockTile(&tile, column, row, nullptr);
        if (err)
          err->Release();
        else
          filter.UnlockTile(column, row);
      }
    // The source outlives this filter, so the link is removed before the filter is destroyed.
    PlavexDataDisconnect(f.source, static_cast<IPlavexDataDestination*>(&filter));
  }
  return 0;
}
