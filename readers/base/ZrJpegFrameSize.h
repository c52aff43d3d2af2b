// The frame size of a JPEG held in memory, from its first start-of-frame
// segment.
#pragma once
#include <cstdint>

struct ZrJpegFrame {
  uint32_t width;
  uint32_t height;
  uint32_t components;
};

// False when the segments up to the first frame or scan header are
// malformed, or no frame of nonzero size comes before the scan.
bool ZrJpegFrameSize(const uint8_t* data, uint32_t size, ZrJpegFrame* frame);
