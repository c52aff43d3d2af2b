// The TIFF/Exif writer on fuzzed TIFF and raw files: the plain rewrite and
// rewrites with new images from a source and from ready JPEG bytes, into a
// memory stream.
#include <cstdint>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/CZrTiffReader.h"

namespace {

void Drop(IPlavexError* err) {
  if (err) err->Release();
}

IPlavexImage* Thumbnail() {
  static IPlavexManager* manager = nullptr;
  static IPlavexImage* image = nullptr;
  if (image) return image;
  Drop(IPlavexManager::CreateManagerWithTileSize(&manager, PlavexFile(), 16u << 20, 16));
  if (!manager || manager->CreateImage(&image, 0)) return nullptr;
  std::vector<uint8_t> px(20 * 12 * 3, 0x5A);
  const PlavexRect all = {0, 0, 20, 12};
  Drop(image->SetSize(20, 12));
  Drop(image->SetColorSpace(plavex::kCsRgb8));
  Drop(image->SetData(px.data(), 60, all));
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> input(data, data + size);
  // A JPEG of its own bytes when they are one (the descriptor's ready JPEG).
  for (int slot = 0; slot < 3; ++slot) {
    CZrMemoryStream in;
    Drop(in.SetBuffer(input.data(), static_cast<uint32_t>(input.size())));
    Drop(in.Open(IZrByteStream::kModeRead));
    CZrImageInfo* store = nullptr;
    Drop(CZrImageInfo::Create(&store));
    if (!store) return 0;
    {
      CZrTiffReader reader(&in, store);
      std::vector<uint8_t> output(size * 2 + (1u << 18));
      CZrMemoryStream out;
      Drop(out.SetBuffer(output.data(), static_cast<uint32_t>(output.size())));
      Drop(out.Open(2));
      IPlavexDataSource* sources[2] = {Thumbnail(), Thumbnail()};
      static const uint8_t kTiny[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xD9};
      ZrDataBlock block = {kZrDataBlockTag, sizeof kTiny, const_cast<uint8_t*>(kTiny)};
      ZrImageDescriptor descriptor = {ZrImageDescriptor::kDataBlock, 0, &block};
      switch (slot) {
        case 0: Drop(reader.Rewrite(&out)); break;
        case 1: if (sources[0]) Drop(reader.RewriteWithImageSources(&out, sources, 2)); break;
        default: Drop(reader.RewriteWithImageDescriptors(&out, &descriptor, 1)); break;
      }
    }
    store->Release();
  }
  return 0;
}
