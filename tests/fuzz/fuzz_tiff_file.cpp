// The TIFF directories and maker notes read as a TIFF file: sniffing, the
// directory walk into the metadata store and the image records, the
// embedded-image queries and stored bytes, and the undecoded strips of a
// raw file in a block of exactly the announced size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "readers/CZrTiffReader.h"

using namespace zrfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputStream input(data, size);
  Store store;
  if (!input.get() || !store.get()) return 0;
  uint32_t kind = 0;
  Code(CZrTiffReader::Sniff(input.get(), &kind));
  CZrTiffReader reader(input.get(), store.get());
  if (Code(reader.Open()) != 0) return 0;
  QueryEmbeddedImages(reader, size);
  if (reader.GetFileKind() == kZrFileRaw) {
    ZrCompressedDataRequest ask = {0, 0, 0, nullptr, nullptr, 0};
    Code(reader.ReadRawStrips(&ask));
    // Strips may share their bytes, so the total may pass the file size.
    if (ask.size > 0 && ask.size <= (16u << 20)) {
      std::vector<uint8_t> strips(ask.size);
      ZrCompressedDataRequest read = {0, ask.size, 0, strips.data(), nullptr, 0};
      Code(reader.ReadRawStrips(&read));
    }
  }
  return 0;
}
