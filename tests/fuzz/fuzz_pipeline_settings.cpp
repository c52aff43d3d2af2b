// The development pipeline on a fuzzed development-settings record: the
// record read in the pipeline object's two passes (the parts, then the size
// part in the turned frame), every value it carries pushed into the chain of
// a small developed raw image, the output pulled, then a new output
// description and orientation re-applied.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "develop/pipeline/CZrnFilterChain.h"
#include "filelib/core/CZrImageInfo.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "support/framework/PlavexTestImage.h"

namespace {

const long kWidth = 40, kHeight = 30, kTile = 16;
// Outputs beyond this only cost time: the stages are the same.
const long kMaxPulledPixels = 1 << 18;

void Drop(IPlavexError* e) {
  if (e) e->Release();
}

void SetValue(IZrImageInfo* store, ZrInfoKey key, uint32_t type, uint32_t size, const void* data) {
  Drop(store->DeclareKey(key));
  Drop(store->SetValue(key, type, size, data, 0));
}

// Locks and unlocks every tile of the output once.
void Pull(IPlavexDataSource* output) {
  long w = 0, h = 0;
  if (!output) return;
  if (IPlavexError* err = output->GetSize(&w, &h)) {
    err->Release();
    return;
  }
  if (static_cast<int64_t>(w) * h > kMaxPulledPixels) return;
  for (long r = 0; r * kTile < h; ++r)
    for (long c = 0; c * kTile < w; ++c) {
      void* data = nullptr;
      if (IPlavexError* err = output->LockTile(&data, c, r, nullptr)) {
        err->Release();
        continue;
      }
      Drop(output->UnlockTile(c, r));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  setenv("ZRFL_COMMON_FILES_DIR", ZR_FUZZ_COMMON_FILES_DIR, 0);
  IPlavexManager* manager = zrtest::MakeManager(kTile);
  CZrImageInfo* store = nullptr;
  Drop(CZrImageInfo::Create(&store));
  IPlavexImage* source = zrtest::MakeImage(manager, kWidth, kHeight, plavex::kCsRgb16, [](long x, long y, uint8_t* px) {
    uint16_t* p = reinterpret_cast<uint16_t*>(px);
    p[0] = static_cast<uint16_t>(9000 + x * 700);
    p[1] = static_cast<uint16_t>(8000 + y * 900);
    p[2] = static_cast<uint16_t>(7000 + (x ^ y) * 300);
  });
  if (manager && store && source) {
    const uint32_t width = kWidth + 12, height = kHeight + 12;
    const uint32_t bits[4] = {12, 0, 0, 0};
    const char model[] = "ZERIN R7S";
    const uint8_t wb[8] = {0};
    SetValue(store, kZrKeyWidth, kZrTypeInts, 4, &width);
    SetValue(store, kZrKeyHeight, kZrTypeInts, 4, &height);
    SetValue(store, 258, kZrTypeInts, 16, bits);
    SetValue(store, kZrKeyModel, kZrTypeText, sizeof model, model);
    SetValue(store, 0x80005, 266, sizeof wb, wb);
    if (size > 0) SetValue(store, 0x80E01, kZrTypeBytes, static_cast<uint32_t>(size), data);
    IZrnFilterChain* chain = nullptr;
    Drop(CreateFilterChain(&chain));
    if (chain) {
      Drop(chain->Init(manager, source, store));
      ZrnOutputProfile profile = {ZrnOutputProfile::kSize, 0, 0, {}};
      ZrnOutputInfo info = {ZrnOutputInfo::kSize};
      info.profile = &profile;
      Drop(chain->GetOutputInfo(&info));
      IPlavexDataSource* output = nullptr;
      IPlavexError* err = chain->CreatePipeline(&output);
      if (!err) Pull(output);
      Drop(err);
      // The output turned and halved, 8 bits per sample.
      ZrnOutputInfo turned = {ZrnOutputInfo::kSize, info.width / 2, info.height / 2, 1, 6};
      err = chain->SetSettings(&turned, size % 2 == 1);
      if (!err && output) Pull(output);
      Drop(err);
      Drop(chain->Close(true));
      chain->Release();
    }
  }
  if (source) source->Destroy();
  if (store) store->Release();
  if (manager) manager->Release();
  return 0;
}
