/*
 * Builds a complete PNG in memory and writes it to disk in one go. The pixel rows are copied
 * behind filter bytes, compressed with zlib into a single IDAT chunk, and framed by the signature,
 * IHDR and IEND. The output file is opened only after all this has succeeded, so a refused layout
 * or failed compression leaves an existing file at that path untouched.
 */
#include "examples/PngWriter.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace zrview {
namespace {

void PutU32Be(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v >> 24));
  out->push_back(static_cast<uint8_t>(v >> 16));
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}

// Length, type, data and the CRC over type and data.
void PutChunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
  PutU32Be(out, static_cast<uint32_t>(data.size()));
  // An offset is kept instead of a pointer because the inserts below may reallocate the vector.
  // The CRC starts here, so it leaves out the length field.
  size_t typeAt = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out->data() + typeAt, static_cast<uInt>(4 + data.size()));
  PutU32Be(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool PngWriter::Write(const std::string& path, const uint8_t* pixels, uint32_t width,
                      uint32_t height, int channels, int bits, std::string* error) {
  if ((channels != 1 && channels != 3) || (bits != 8 && bits != 16) || width == 0 ||
      height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    *error = "unsupported PNG layout";
    return false;
  }
  // Each row grows by one filter byte: 100 x 50 RGB at 16 bits has rows of 600 bytes and needs 601
  // * 50 = 30050 in all.
  const uint64_t rowBytes64 = uint64_t(width) * channels * (bits / 8);
  const uint64_t raw64 = (rowBytes64 + 1) * height;
  if (raw64 > 0x7FFFFFFFu) {
    *error = "image too large for one PNG";
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(rowBytes64);

  // Filter type 0 for every row; 16-bit samples go out most significant byte first.
  std::vector<uint8_t> raw(static_cast<size_t>(raw64));
  uint8_t* dst = raw.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = pixels + y * rowBytes;
    *dst++ = 0;
    if (bits == 8) {
      std::copy(src, src + rowBytes, dst);
    } else {
      for (size_t i = 0; i + 1 < rowBytes; i += 2) {
        // The low byte is read first, so a sample stored as 34 12 is the value 0x1234 and leaves
        // as 12 34.
        uint16_t v = static_cast<uint16_t>(src[i] | (src[i + 1] << 8));
        dst[i] = static_cast<uint8_t>(v >> 8);
        dst[i + 1] = static_cast<uint8_t>(v);
      }
    }
    dst += rowBytes;
  }

  // compressBound gives the worst-case size. compress2 takes packedSize as the room available and
  // changes it to the length used, to which the buffer is then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    *error = "compression failed";
    return false;
  }
  packed.resize(packedSize);

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutU32Be(&ihdr, width);
  PutU32Be(&ihdr, height);
  ihdr.push_back(static_cast<uint8_t>(bits));
  ihdr.push_back(channels == 1 ? 0 : 2);  // colour type: grey or truecolour
  ihdr.push_back(0);                      // deflate
  ihdr.push_back(0);                      // adaptive filtering
  ihdr.push_back(0);                      // no interlace
  PutChunk(&file, "IHDR", ihdr);
  PutChunk(&file, "IDAT", packed);
  PutChunk(&file, "IEND", {});

  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot create " + path;
    return false;
  }
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first in the expression so that the file is closed even after a short write; its
  // own failure to flush also counts.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

}  // namespace zrview
