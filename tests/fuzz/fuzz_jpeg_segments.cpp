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
  QueryEmbeddedImages(reader, size);
  return 0;
}
