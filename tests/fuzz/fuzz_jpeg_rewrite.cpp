// The JPEG rewrite on fuzzed files: the segment loop, the Exif, JFXX and
// Photoshop segments with and without new thumbnails, into a memory stream.
#include <cstdint>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/CZrJpegReader.h"

namespace {

void Drop(IPlavexError* err) {
  if (err) err->Release();
}

// A small RGB thumbnail source, made once.
IPlavexImage* Thumbnail() {
  static IPlavexManager* manager = nullptr;
  static IPlavexImage* image = nullptr;
  if (image) return image;
  Drop(IPlavexManager::CreateManagerWithTileSize(&manager, PlavexFile(), 16u << 20, 16));
  if (!manager || manager->CreateImage(&image, 0)) return nullptr;
  std::vector<uint8_t> px(24 * 18 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 5);
  const PlavexRect all = {0, 0, 24, 18};
  Drop(image->SetSize(24, 18));
  Drop(image->SetColorSpace(plavex::kCsRgb8));
  Drop(image->SetData(px.data(), 72, all));
  return image;
}

void RewriteOnce(const uint8_t* data, size_t size, int slot) {
  std::vector<uint8_t> input(data, data + size);
  CZrMemoryStream in;
  Drop(in.SetBuffer(input.data(), static_cast<uint32_t>(input.size())));
  Drop(in.Open(IZrByteStream::kModeRead));
  CZrImageInfo* store = nullptr;
  Drop(CZrImageInfo::Create(&store));
  if (!store) return;
  {
    CZrJpegReader reader(&in, store);
    std::vector<uint8_t> output(size * 2 + (1u << 18));
    CZrMemoryStream out;
    Drop(out.SetBuffer(output.data(), static_cast<uint32_t>(output.size())));
    Drop(out.Open(2));
    IPlavexDataSource* sources[1] = {Thumbnail()};
    ZrDataBlock block = {kZrDataBlockTag, static_cast<uint32_t>(input.size()), input.data()};
    ZrImageDescriptor descriptor = {ZrImageDescriptor::kDataBlock, 0, &block};
    switch (slot) {
      case 0: Drop(reader.Rewrite(&out)); break;
      case 1: if (sources[0]) Drop(reader.RewriteWithImageSources(&out, sources, 1)); break;
      default: Drop(reader.RewriteWithImageDescriptors(&out, &descriptor, 1)); break;
    }
  }
  store->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  for (int slot = 0; slot < 3; ++slot) RewriteOnce(data, size, slot);
  return 0;
}
