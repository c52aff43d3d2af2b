// One file read through the image-file front end as a session and the
// data-source side use it: the sniffers and the reader's parse, the main
// image in order (below a size cap), every embedded image measured, fetched
// and decoded, tiles pulled on demand, and a rewrite into a bounded memory
// block. Shared by the fuzz targets of the BMP, PNG, QuickTime and WAVE
// readers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "filelib/core/CZrMemoryStream.h"
#include "filelib/front/CZrImageFile.h"
#include "fuzz/FuzzSupport.h"

namespace zrfuzz {

// Pixels an image may have to be decoded whole.
const uint64_t kFrontEndPixelCap = 1024 * 1024;
// Bands one decode may take before it counts as stuck.
const int kFrontEndBandCap = 1 << 16;

inline bool SmallEnough(IPlavexImage* image) {
  long w = 0, h = 0;
  if (Code(image->GetWidth(&w)) || Code(image->GetHeight(&h))) return false;
  return w > 0 && h > 0 && static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <= kFrontEndPixelCap;
}

inline void ReadThroughFrontEnd(const uint8_t* data, size_t size) {
  InputStream input(data, size);
  Store store;
  CZrImageFile* file = nullptr;
  if (!input.get() || !store.get() || Code(CZrImageFile::Create(&file)) || !file) return;
  if (Code(file->Open(input.get(), store.get(), 0, 0)) == 0 && Code(file->Parse()) == 0) {
    // The main image in order.
    {
      Image head;
      if (head.get() && Code(file->BeginDecodeScaled(head.get(), 2, nullptr)) == 0 && SmallEnough(head.get())) {
        int bands = 0;
        while (!file->IsDone() && Code(file->Step()) == 0) ZRFUZZ_CHECK(++bands < kFrontEndBandCap);
        uint32_t done = 0, total = 0;
        file->GetProgress(&done, &total);
        ZRFUZZ_CHECK(done <= total);
      }
    }
    // Embedded images, numbers 0 and one past the count included.
    uint32_t record[3] = {0, 0, 0};
    Code(file->GetEmbeddedImageCount(&record));
    for (uint32_t n = 0; n <= record[1] + 1 && n < 8; ++n) {
      int32_t format = 0, width = 0, height = 0;
      Code(file->GetEmbeddedImageFormat(n, &format));
      Code(file->GetEmbeddedImageWidth(n, &width));
      Code(file->GetEmbeddedImageHeight(n, &height));
      ZrDataBlock block = {kZrDataBlockTag, 0, nullptr};
      ZrEmbeddedImageRequest sized = {ZrEmbeddedImageRequest::kAsk, 0, {}, &block};
      if (Code(file->GetEmbeddedImage(n, &sized)) == 0 && block.size > 0) {
        // Stored bytes lie inside the file.
        ZRFUZZ_CHECK(block.size <= size);
        std::vector<uint8_t> bytes(block.size);
        block.data = bytes.data();
        Code(file->GetEmbeddedImage(n, &sized));
      }
      if (width > 0 && height > 0 && static_cast<uint64_t>(width) * height <= kFrontEndPixelCap) {
        Image preview;
        if (preview.get()) Code(file->DecodeEmbeddedImage(n, preview.get()));
      }
    }
    // Tiles pulled on demand: corners and the middle.
    if (Code(file->SetManager(Manager())) == 0 && file->GetHeadImage() && SmallEnough(file->GetHeadImage())) {
      long w = 0, h = 0, tile = 0;
      Code(file->GetWidth(&w));
      Code(file->GetHeight(&h));
      Code(file->GetTileSize(&tile));
      if (tile > 0) {
        const long columns = (w + tile - 1) / tile, rows = (h + tile - 1) / tile;
        const long cells[][2] = {{columns - 1, rows - 1}, {0, 0}, {columns / 2, rows / 2}, {columns, 0}};
        for (const auto& cell : cells) {
          void* pixels = nullptr;
          BITMAPINFOHEADER* header = nullptr;
          if (Code(file->LockTile(&pixels, cell[0], cell[1], &header)) == 0 && pixels) {
            Code(file->UnlockTile(cell[0], cell[1]));
          }
        }
      }
    }
    // A rewrite stays inside the block it is given.
    std::vector<uint8_t> out(size + 256);
    CZrMemoryStream* output = nullptr;
    if (Code(CZrMemoryStream::Create(&output)) == 0 && output) {
      Code(output->SetBuffer(out.data(), static_cast<uint32_t>(out.size())));
      Code(file->Rewrite(output));
      output->Release();
    }
  }
  Code(file->Close());
  file->Release();
}

}  // namespace zrfuzz
