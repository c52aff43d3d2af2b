// The compact cameras' raw source on fuzzed processing records and small
// mosaics: binding (pattern, record, mosaic size), the white balance
// written into the record, the parameters, and the conversion through the
// signal-processing module loaded beside the program, with every tile of
// the result read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "develop/compactraw/CProcessRawVendor1.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/IZrEmbeddedImageFile.h"
#include "filelib/core/ZrInfoTypes.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "support/raw/CompactFuzzInput.h"
#include "support/raw/CompactMosaic.h"

namespace {

// Decodes the input into a mosaic, a processing record and settings, then drives the raw source
// through one complete conversion. The store receives the pattern and record first, because
// SetSource is handed the store together with the file and the mosaic. White balance and
// parameters follow, and reading the tiles comes last. Errors are expected on fuzzed data, so
// their chains are released and the run goes on where it can.
void Drop(IPlavexError* e) {
  if (e) e->Release();
}

// A file whose one embedded image is the same mosaic, when asked for.
class File : public IZrEmbeddedImageFile {
 public:
  File(const compacttest::CompactFuzzInput& in) : m_in(in) {}
  IPlavexError* Parse() override { return nullptr; }
  // The middle element carries the count, 1 or 0 depending on the input's alternate flag.
  IPlavexError* GetEmbeddedImageCount(uint32_t (*record)[3]) override {
    (*record)[0] = 0;
    (*record)[1] = m_in.alternate ? 1 : 0;
    (*record)[2] = 0;
    return nullptr;
  }
  IPlavexError* GetEmbeddedImageFormat(uint32_t, int32_t* colorSpace) override {
    *colorSpace = static_cast<int32_t>(plavex::kCsCompactMosaic);
    return nullptr;
  }
  IPlavexError* DecodeEmbeddedImage(uint32_t, IPlavexImage* destination) override {
    IPlavexError* err = destination->SetSize(m_in.width, m_in.height);
    if (!err) err = destination->SetColorSpace(static_cast<long>(plavex::kCsCompactMosaic));
    PlavexRect whole = {0, 0, m_in.width, m_in.height};
    // Samples take two bytes each, so a row is 2 * width bytes.
    if (!err) err = destination->SetData(m_in.samples.data(), 2 * m_in.width, whole);
    return err;
  }

 private:
  // Held by reference: the decoded input must outlive this object.
  const compacttest::CompactFuzzInput& m_in;
};

// Returns null on failure, after destroying any half-built image; otherwise the caller must
// destroy the result.
IPlavexImage* Mosaic(IPlavexManager* manager, const compacttest::CompactFuzzInput& in) {
  IPlavexImage* image = nullptr;
  Drop(manager->CreateImage(&image, IPlavexImage::kUsagePlain));
  if (!image) return nullptr;
  PlavexRect whole = {0, 0, in.width, in.height};
  IPlavexError* err = image->SetSize(in.width, in.height);
  if (!err) err = image->SetColorSpace(static_cast<long>(plavex::kCsCompactMosaic));
  if (!err) err = image->SetData(in.samples.data(), 2 * in.width, whole);
  if (err) {
    err->Release();
    image->Destroy();
    return nullptr;
  }
  return image;
}

void ReadEveryTile(const IPlavexDataSource* source) {
  long tile = 0, width = 0, height = 0;
  if (IPlavexError* err = source->GetTileSize(&tile)) return err->Release();
  Drop(source->GetSize(&width, &height));
  // A tile size of zero would never advance, hence the check. Partial tiles count: height 17 with
  // tile size 16 reads rows 0 and 1.
  for (long row = 0; tile > 0 && row * tile < height; ++row) {
    for (long column = 0; column * tile < width; ++column) {
      void* data = nullptr;
      if (IPlavexError* err = source->LockTile(&data, column, row, nullptr)) {
        // A tile whose lock failed is not unlocked; the remaining tiles are still tried.
        err->Release();
        continue;
      }
      Drop(source->UnlockTile(column, row));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 16)) return 0;
  const compacttest::CompactFuzzInput in = compacttest::CompactFuzzInput::Decode(data, size);
  IPlavexManager* manager = nullptr;
  Drop(IPlavexManager::CreateManagerWithTileSize(&manager, PlavexFile(), 16u << 20, 16));
  if (!manager) return 0;
  CZrImageInfo* store = nullptr;
  Drop(CZrImageInfo::Create(&store));
  if (store) {
    std::vector<uint8_t> pattern = compacttest::ComplementaryPattern();
    // Changing one byte of the complementary pattern exercises binding with a different one.
    if (in.otherPattern) pattern[4] = 0;
    Drop(store->DeclareKey(CProcessRawVendor1::kCfaPatternKey));
    Drop(store->SetValue(CProcessRawVendor1::kCfaPatternKey, kZrTypeBytes, 8, pattern.data(), 0));
    Drop(store->DeclareKey(CProcessRawVendor1::kRecordKey));
    // With an empty record the key stays declared but has no value set here.
    if (!in.record.empty()) {
      Drop(store->SetValue(CProcessRawVendor1::kRecordKey, kZrTypeInts, static_cast<uint32_t>(in.record.size()),
                           in.record.data(), 0));
    }
    File file(in);
    // The mosaic stays this program's, as it stays the session's.
    CProcessRawVendor1* source = new CProcessRawVendor1(manager);
    // Set before the mosaic is handed over, since this function destroys the mosaic itself further
    // down.
    source->SetOwnsMosaic(false);
    IPlavexImage* mosaic = Mosaic(manager, in);
    if (mosaic) {
      // A refused binding skips the settings and the tiles, but still reaches the clean-up.
      if (IPlavexError* err = source->SetSource(&file, store, mosaic)) {
        err->Release();
      } else {
        Drop(source->UseAlternateSource(in.alternate, true));
        bool changed = false;
        Drop(source->SetWhiteBalance(in.red, in.blue, in.mode, &changed));
        // SetParameters gets an array of unsigned long, so the six values are copied element by
        // element.
        unsigned long p[6];
        for (int i = 0; i < 6; ++i) p[i] = in.parameters[i];
        Drop(source->SetParameters(p, true));
        ReadEveryTile(source);
      }
    }
    // The source goes first, while the mosaic, store and manager it was given still exist.
    source->Destroy();
    if (mosaic) mosaic->Destroy();
    store->Release();
  }
  manager->Release();
  return 0;
}
