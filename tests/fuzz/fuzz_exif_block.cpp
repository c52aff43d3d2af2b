// The TIFF directories and maker notes read as the Exif block of a JPEG
// file: the input is the block an APP1 "Exif" segment carries after its
// six-byte name (TIFF header first), opened as the JPEG reader opens it;
// then the embedded-image queries and the stored thumbnail bytes. (The
// JPEG reader's handling of the segment itself is fuzzed with the other
// segments by fuzz_jpeg_segments.)
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "readers/CZrTiffReader.h"

using namespace zrfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An APP1 segment holds at most 65533 bytes after its length.
  if (size > 65533 - 6) return 0;
  InputStream input(data, size);
  Store store;
  if (!input.get() || !store.get()) return 0;
  CZrTiffReader reader(input.get(), store.get());
  if (Code(reader.OpenExifBlock()) != 0) return 0;
  QueryEmbeddedImages(reader, size);
  return 0;
}
