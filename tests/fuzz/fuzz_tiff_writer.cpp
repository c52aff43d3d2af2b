// The TIFF/Exif writer on fuzzed TIFF and raw files: the plain rewrite and
// rewrites with new images from sources and from ready JPEG bytes, into a
// memory stream.
#include <cstdint>
#include <vector>

#include "readers/CZrTiffReader.h"
#include "tests/fuzz/FuzzRewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zrfuzz::Drop;
  if (size > (1u << 20)) return 0;
  for (int slot = 0; slot < 3; ++slot) {
    zrfuzz::RewriteInMemory<CZrTiffReader>(data, size, [slot](CZrTiffReader& reader, IZrByteStream* out,
                                                              std::vector<uint8_t>&) {
      IPlavexDataSource* sources[2] = {zrfuzz::RewriteThumbnail(), zrfuzz::RewriteThumbnail()};
      static const uint8_t kTiny[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xD9};
      ZrDataBlock block = {kZrDataBlockTag, sizeof kTiny, const_cast<uint8_t*>(kTiny)};
      ZrImageDescriptor descriptor = {ZrImageDescriptor::kDataBlock, 0, &block};
      if (slot == 0) Drop(reader.Rewrite(out));
      if (slot == 1 && sources[0]) Drop(reader.RewriteWithImageSources(out, sources, 2));
      if (slot == 2) Drop(reader.RewriteWithImageDescriptors(out, &descriptor, 1));
    });
  }
  return 0;
}
