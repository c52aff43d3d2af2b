// Shared body of the TIFF fuzz targets: the file through the reader the
// front end's factory makes, every embedded image and the main image in
// order, at a scale and with bands on demand taken from the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "plavex/Plavex.h"
#include "readers/CZrTiffReader.h"

namespace zrfuzz {

inline void Drop(IPlavexError* e) {
  if (e) e->Release();
}

inline void FuzzTiffFile(const uint8_t* data, size_t size) {
  if (size < 8 || size > (4u << 20)) return;
  std::vector<uint8_t> bytes(data, data + size);
  const uint32_t scale = 1u << (bytes.back() & 3);
  CZrMemoryStream* stream = nullptr;
  Drop(CZrMemoryStream::Create(&stream));
  if (!stream) return;
  Drop(stream->SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
  Drop(stream->Open(IZrByteStream::kModeRead));
  CZrImageInfo* store = nullptr;
  Drop(CZrImageInfo::Create(&store));
  IPlavexManager* manager = nullptr;
  PlavexFile file = {};
  Drop(IPlavexManager::CreateManagerWithTileSize(&manager, file, 64u << 20, 64));
  uint32_t kind = 0;
  IPlavexError* err = CZrTiffReader::Sniff(stream, &kind);
  if (!err && store && manager) {
    std::unique_ptr<CZrTiffReader> reader;
    if (kind != kZrFileUnknown) reader.reset(CZrTiffReader::Create(kind, stream, store));
    if (reader && !(err = reader->Open())) {
      IPlavexImage* image = nullptr;
      for (uint32_t n = 1; n <= 3; ++n) {
        int32_t w = 0, h = 0;
        IPlavexError* missing = reader->GetEmbeddedImageWidth(n, &w);
        if (!missing) missing = reader->GetEmbeddedImageHeight(n, &h);
        if (missing) {
          missing->Release();
          break;
        }
        // Large images only cost time: the band decoding is the same.
        if (static_cast<int64_t>(w) * h > (1 << 22)) continue;
        Drop(manager->CreateImage(&image, 0));
        if (image) Drop(reader->DecodeEmbeddedImage(n, image));
        if (image) image->Destroy();
        image = nullptr;
      }
      const CZrTiffImageRecord& main = reader->GetMainRecord();
      if (static_cast<uint64_t>(main.width) * main.height <= (1u << 22)) {
        Drop(manager->CreateImage(&image, 0));
        if (image && !(err = reader->BeginDecodeScaled(image, scale, nullptr))) {
          for (int guard = 0; guard < 100000 && !reader->IsDecodeDone(); ++guard) {
            if ((err = reader->DecodeBand())) break;
          }
          Drop(err);
          err = nullptr;
          // Bands on demand after the decoding in order, in the input's order.
          const uint32_t rows = reader->GetBandRows();
          for (size_t i = 0; rows && i < 8 && i < bytes.size(); ++i) {
            Drop(reader->DecodeBandAt(static_cast<int32_t>(bytes[bytes.size() - 1 - i] % 16)));
          }
        }
        if (image) image->Destroy();
      }
    }
  }
  Drop(err);
  if (manager) manager->Release();
  if (store) store->Release();
  stream->Release();
}

}  // namespace zrfuzz
