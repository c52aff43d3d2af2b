/*
 * Steps from marker to marker until a frame header turns up, reading size and component count from
 * it without decoding anything.
 */
#include "readers/base/ZrJpegFrameSize.h"

bool ZrJpegFrameSize(const uint8_t* data, uint32_t size, ZrJpegFrame* frame) {
  if (!data || !frame || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  uint32_t p = 2;
  while (static_cast<uint64_t>(p) + 4 <= size) {
    if (data[p] != 0xFF) return false;
    const uint8_t m = data[p + 1];
    if (m == 0xFF) {  // fill byte
      ++p;
      continue;
    }
    if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
      p += 2;
      continue;
    }
    if (m == 0xD9 || m == 0xDA) return false;
    const uint32_t length = static_cast<uint32_t>(data[p + 2]) << 8 | data[p + 3];
    if (length < 2 || static_cast<uint64_t>(p) + 2 + length > size) return false;
    // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      // Eight covers the length field and f[0] to f[5], the last byte read below.
      if (length < 8) return false;
      const uint8_t* f = data + p + 4;
      // Both are big-endian, height first: bytes 00 64 00 C8 give height 100 and width 200.
      frame->height = static_cast<uint32_t>(f[1]) << 8 | f[2];
      frame->width = static_cast<uint32_t>(f[3]) << 8 | f[4];
      frame->components = f[5];
      return frame->width && frame->height && frame->components;
    }
    p += 2 + length;
  }
  return false;
}
