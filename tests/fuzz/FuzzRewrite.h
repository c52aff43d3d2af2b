// What the rewrite fuzz targets share: a small RGB thumbnail source made
// once, and a run of one rewrite of the fuzzed bytes into a memory stream.
#pragma once
#include <cstdint>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"

namespace zrfuzz {

inline void Drop(IPlavexError* err) {
  if (err) err->Release();
}

// A 24 x 18 RGB framework image of tile size 16 (null when the framework
// cannot make one).
inline IPlavexImage* RewriteThumbnail() {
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

// Opens the bytes with a Reader (constructed with the input stream and a
// fresh store) and runs rewrite(reader, output) into a memory stream with
// room for twice the input.
template <typename Reader, typename Rewrite>
void RewriteInMemory(const uint8_t* data, size_t size, Rewrite rewrite) {
  std::vector<uint8_t> input(data, data + size);
  CZrMemoryStream in;
  Drop(in.SetBuffer(input.data(), static_cast<uint32_t>(input.size())));
  Drop(in.Open(IZrByteStream::kModeRead));
  CZrImageInfo* store = nullptr;
  Drop(CZrImageInfo::Create(&store));
  if (!store) return;
  {
    Reader reader(&in, store);
    std::vector<uint8_t> output(size * 2 + (1u << 18));
    CZrMemoryStream out;
    Drop(out.SetBuffer(output.data(), static_cast<uint32_t>(output.size())));
    Drop(out.Open(2));
    rewrite(reader, &out, input);
  }
  store->Release();
}

}  // namespace zrfuzz
