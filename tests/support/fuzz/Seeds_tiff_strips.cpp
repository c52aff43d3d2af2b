// Seeds of fuzz_tiff_strips: small files of every strip kind.
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "support/jpeg/JpegFixture.h"
#include "support/tiff/TiffBuilder.h"

namespace zrfuzz {

namespace {

// Writes a one-directory TIFF whose strips are stored as given. Nothing checks them against the
// size, depth or compression, so the caller must make them agree.
std::vector<uint8_t> StripFile(uint16_t compression, uint16_t samples, uint16_t bits, uint16_t photometric,
                               uint32_t w, uint32_t h, uint32_t rowsPerStrip,
                               const std::vector<std::vector<uint8_t>>& strips, bool big = false) {
  tifftest::TiffBuilder b(big);
  const int d = b.AddIfd();
  std::vector<int> blobs;
  std::vector<uint32_t> counts;
  for (const auto& s : strips) {
    blobs.push_back(b.AddBlob(s));
    counts.push_back(static_cast<uint32_t>(s.size()));
  }
  b.Long(d, 256, {w});
  b.Long(d, 257, {h});
  // One depth entry per sample: three samples of 8 bits give {8, 8, 8}.
  b.Short(d, 258, std::vector<uint16_t>(samples, bits));
  b.Short(d, 259, {compression});
  b.Short(d, 262, {photometric});
  b.BlobPointers(d, 273, blobs);
  b.Short(d, 277, {samples});
  b.Long(d, 278, {rowsPerStrip});
  b.Long(d, 279, counts);
  // Uncompressed YCbCr needs its subsampling stated: {2, 1} halves chroma across, so two pixels
  // share four bytes.
  if (photometric == 6 && compression == 1) b.Short(d, 530, {2, 1});
  return b.Build();
}

// compressBound gives the worst-case size; compress then sets n to the length used, and the buffer
// is cut to it.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> z(n);
  compress(z.data(), &n, data.data(), static_cast<uLong>(data.size()));
  z.resize(n);
  return z;
}

}  // namespace

std::vector<std::vector<uint8_t>> Seeds_tiff_strips() {
  std::vector<std::vector<uint8_t>> seeds;
  std::vector<uint8_t> rgb(8 * 4 * 3);
  // Values wrap past 255: byte 52 is 260 - 256 = 4.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 5);
  // A row is 8 * 3 = 24 bytes, so 48 bytes are the two rows of one strip.
  const std::vector<uint8_t> top(rgb.begin(), rgb.begin() + 48), bottom(rgb.begin() + 48, rgb.end());
  seeds.push_back(StripFile(1, 3, 8, 2, 8, 4, 2, {top, bottom}));
  // The same 96 bytes read as 8 x 6 samples of 16 bits.
  seeds.push_back(StripFile(1, 1, 16, 1, 8, 6, 6, {rgb}, true));
  // With 2 x 1 subsampling a row takes 16 bytes, hence 64 for four rows.
  seeds.push_back(StripFile(1, 3, 8, 6, 8, 4, 4, {std::vector<uint8_t>(rgb.begin(), rgb.begin() + 64)}));
  seeds.push_back(StripFile(32773, 1, 8, 1, 8, 2, 2, {{0x02, 1, 2, 3, 0x80, 0xFB, 9, 0xF9, 4, 0x03, 5, 6, 7, 8}}));
  // Each strip is a zlib stream of its own.
  seeds.push_back(StripFile(8, 3, 8, 2, 8, 4, 2, {Deflate(top), Deflate(bottom)}));
  seeds.push_back(StripFile(8, 4, 8, 5, 4, 6, 6, {Deflate(rgb)}));
  seeds.push_back(StripFile(7, 1, 8, 1, 16, 8, 8, {jpegfix::Encode(jpegfix::Layout("grey", 16, 8))}));
  seeds.push_back(StripFile(7, 3, 8, 6, 16, 16, 16, {jpegfix::Encode(jpegfix::Layout("420", 16, 16))}));
  return seeds;
}

}  // namespace zrfuzz
