// Helpers of the reader tests: a memory file, framework images and pixel
// read-back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "plavex/Plavex.h"
#include "readers/base/IZrImageReader.h"

namespace readertest {

// Takes over the error: the code is read before Release, and the pointer must not be used
// afterwards. Null means success and gives 0.
inline long Code(IPlavexError* e) {
  if (!e) return 0;
  const long c = e->GetCode();
  e->Release();
  return c;
}

#define EXPECT_OK(expr) EXPECT_EQ(0, readertest::Code(expr))
// ASSERT_EQ returns from the function it stands in, so this fits only functions that return void.
#define ASSERT_OK(expr) ASSERT_EQ(0, readertest::Code(expr))

// A memory stream over its own copy of the bytes, opened for reading.
class MemFile {
 public:
  explicit MemFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {
    CZrMemoryStream* s = nullptr;
    IPlavexError* e = CZrMemoryStream::Create(&s);
    // A failed Create leaves stream() null; the constructor itself reports nothing.
    if (e) e->Release();
    m_stream = s;
    if (m_stream) {
      Code(m_stream->SetBuffer(m_bytes.empty() ? nullptr : m_bytes.data(),
                               static_cast<uint32_t>(m_bytes.size())));
      Code(m_stream->Open(IZrByteStream::kModeRead));
    }
  }
  // The stream goes first: members are destroyed after this body, so m_bytes outlives the stream
  // that was given its address.
  ~MemFile() {
    if (m_stream) m_stream->Release();
  }
  IZrByteStream* stream() { return m_stream; }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  CZrMemoryStream* m_stream = nullptr;
};

class Store {
 public:
  Store() { Code(CZrImageInfo::Create(&m_store)); }
  ~Store() {
    if (m_store) m_store->Release();
  }
  CZrImageInfo* get() { return m_store; }

 private:
  CZrImageInfo* m_store = nullptr;
};

class Manager {
 public:
  explicit Manager(long tileSize = 256) {
    PlavexFile f = {};
    Code(IPlavexManager::CreateManagerWithTileSize(&m_manager, f, 64u << 20, tileSize));
  }
  ~Manager() {
    if (m_manager) m_manager->Release();
  }
  IPlavexManager* get() { return m_manager; }
  // The caller owns the image and has to end it with Destroy, normally through ImagePtr. Declare
  // the Manager before the ImagePtr so that the image goes first.
  IPlavexImage* NewImage() {
    IPlavexImage* img = nullptr;
    Code(m_manager->CreateImage(&img, 0));
    return img;
  }

 private:
  IPlavexManager* m_manager = nullptr;
};

struct ImageDeleter {
  void operator()(IPlavexImage* i) const {
    if (i) i->Destroy();
  }
};
typedef std::unique_ptr<IPlavexImage, ImageDeleter> ImagePtr;

// The pixels of the whole image, rows rowBytes apart.
inline std::vector<uint8_t> ReadPixels(IPlavexImage* img, long* rowBytes) {
  long w = 0, h = 0;
  Code(img->GetWidth(&w));
  Code(img->GetHeight(&h));
  PlavexRect r = {0, 0, w, h};
  long size = 0;
  *rowBytes = 0;
  // Sets the row distance that GetData is then given; it may be larger than the pixels of a row
  // need, so callers must step by *rowBytes.
  Code(img->GetDataSize(r, rowBytes, &size));
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  Code(img->GetData(buf.data(), *rowBytes, r));
  return buf;
}

// In-order decode: begin, then bands until done; a band that makes no
// progress fails the loop.
inline long DecodeAll(IZrImageReader* reader, IPlavexImage* img, uint32_t scale) {
  // Scale 0 selects BeginDecode; 1 already goes through BeginDecodeScaled.
  long c = Code(scale == 0 ? reader->BeginDecode(img, nullptr)
                           : reader->BeginDecodeScaled(img, scale, nullptr));
  if (c) return c;
  for (int guard = 0; !reader->IsDecodeDone(); ++guard) {
    // Ends a decode that never gets done with -1 instead of hanging the test run.
    if (guard > 100000) return -1;
    if ((c = Code(reader->DecodeBand()))) return c;
  }
  return 0;
}

}  // namespace readertest
