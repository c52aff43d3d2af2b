// Helpers shared by the fuzz targets: error chains released, the input as a
// read-only memory stream, a metadata store, a framework manager, the
// embedded-image queries of a reader, and a check that stops the run when
// the library breaks a promise that no sanitizer sees.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "plavex/Plavex.h"
#include "readers/base/IZrImageReader.h"

namespace zrfuzz {

// The code of an error chain (0 for none); releases the chain.
inline long Code(IPlavexError* e) {
  if (!e) return 0;
  const long c = e->GetCode();
  e->Release();
  return c;
}

// Ends the run as a finding (libFuzzer records the input) when a promise is
// broken.
#define ZRFUZZ_CHECK(cond)                                                              \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

// The input copied into a block of its own size, opened for reading.
class InputStream {
 public:
  InputStream(const uint8_t* data, size_t size) : m_bytes(data, data + size) {
    CZrMemoryStream* s = nullptr;
    if (Code(CZrMemoryStream::Create(&s)) != 0 || !s) return;
    m_stream = s;
    if (Code(s->SetBuffer(m_bytes.empty() ? nullptr : m_bytes.data(), static_cast<uint32_t>(m_bytes.size()))) != 0 ||
        Code(s->Open(IZrByteStream::kModeRead)) != 0) {
      s->Release();
      m_stream = nullptr;
    }
  }
  ~InputStream() {
    if (m_stream) m_stream->Release();
  }
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  IZrByteStream* get() { return m_stream; }

 private:
  std::vector<uint8_t> m_bytes;
  IZrByteStream* m_stream = nullptr;
};

class Store {
 public:
  Store() { Code(CZrImageInfo::Create(&m_store)); }
  ~Store() {
    if (m_store) m_store->Release();
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  CZrImageInfo* get() { return m_store; }

 private:
  CZrImageInfo* m_store = nullptr;
};

// One framework manager for the whole run (made on first use).
inline IPlavexManager* Manager() {
  static IPlavexManager* manager = [] {
    IPlavexManager* m = nullptr;
    PlavexFile f = {};
    Code(IPlavexManager::CreateManagerWithTileSize(&m, f, 64u << 20, 256));
    return m;
  }();
  return manager;
}

// A framework image destroyed with its owner.
class Image {
 public:
  Image() { Code(Manager()->CreateImage(&m_image, 0)); }
  ~Image() {
    if (m_image) m_image->Destroy();
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  IPlavexImage* get() { return m_image; }

 private:
  IPlavexImage* m_image = nullptr;
};

// Every embedded image of an opened reader (and the numbers either side):
// format and size, and the stored JPEG bytes in a block of exactly the
// announced size, which must lie within the input's bytes.
inline void QueryEmbeddedImages(IZrImageReader& reader, size_t inputSize) {
  const uint32_t count = reader.GetEmbeddedImageCount();
  for (uint32_t n = 0; n <= count + 1; ++n) {
    int32_t format = 0, width = 0, height = 0;
    Code(reader.GetEmbeddedImageFormat(n, &format));
    Code(reader.GetEmbeddedImageWidth(n, &width));
    Code(reader.GetEmbeddedImageHeight(n, &height));
    ZrEmbeddedImageRequest ask = {ZrEmbeddedImageRequest::kAsk, 0, {}, nullptr};
    if (Code(reader.GetEmbeddedImageData(n, &ask)) != 0 || ask.kind != ZrEmbeddedImageRequest::kStoredJpeg) continue;
    ZrDataBlock block = {kZrDataBlockTag, 0, nullptr};
    ZrEmbeddedImageRequest sized = {ZrEmbeddedImageRequest::kStoredJpeg, 0, {}, &block};
    if (Code(reader.GetEmbeddedImageData(n, &sized)) != 0 || block.size == 0) continue;
    ZRFUZZ_CHECK(block.size <= inputSize);
    std::vector<uint8_t> bytes(block.size);
    block.data = bytes.data();
    Code(reader.GetEmbeddedImageData(n, &sized));
  }
}

}  // namespace zrfuzz
