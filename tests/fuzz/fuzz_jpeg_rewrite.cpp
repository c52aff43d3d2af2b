// The JPEG rewrite on fuzzed files: the segment loop, the Exif, JFXX and
// Photoshop segments, plain, with a new thumbnail from a source and with the
// input itself as a ready JPEG, into a memory stream.
#include <cstdint>
#include <vector>

#include "readers/CZrJpegReader.h"
#include "tests/fuzz/FuzzRewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zrfuzz::Drop;
  if (size > (1u << 20)) return 0;
  for (int slot = 0; slot < 3; ++slot) {
    zrfuzz::RewriteInMemory<CZrJpegReader>(data, size, [slot](CZrJpegReader& reader, IZrByteStream* out,
                                                              std::vector<uint8_t>& input) {
      IPlavexDataSource* sources[1] = {zrfuzz::RewriteThumbnail()};
      ZrDataBlock block = {kZrDataBlockTag, static_cast<uint32_t>(input.size()), input.data()};
      ZrImageDescriptor descriptor = {ZrImageDescriptor::kDataBlock, 0, &block};
      if (slot == 0) Drop(reader.Rewrite(out));
      if (slot == 1 && sources[0]) Drop(reader.RewriteWithImageSources(out, sources, 1));
      if (slot == 2) Drop(reader.RewriteWithImageDescriptors(out, &descriptor, 1));
    });
  }
  return 0;
}
