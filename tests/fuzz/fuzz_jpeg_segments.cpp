// The JPEG reader's marker walk and metadata segments: JFIF and JFXX, Exif
// (APP1), ICC chunks, Photoshop resources and IPTC, the image-information
// block (APP10), comments, tables, frame and scan headers; then the
// embedded-image queries and the stored thumbnail bytes, in a block of
// exactly the announced size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "readers/CZrJpegReader.h"

using namespace zrfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputStream input(data, size);
  Store store;
  if (!input.get() || !store.get()) return 0;
  uint32_t kind = 0;
  Code(CZrJpegReader::Sniff(input.get(), &kind));
  CZrJpegReader reader(input.get(), store.get());
  if (Code(reader.Open()) != 0) return 0;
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
    // Stored bytes lie inside the file.
    ZRFUZZ_CHECK(block.size <= size);
    std::vector<uint8_t> bytes(block.size);
    block.data = bytes.data();
    Code(reader.GetEmbeddedImageData(n, &sized));
  }
  return 0;
}
