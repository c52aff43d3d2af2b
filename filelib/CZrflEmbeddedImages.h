// The embedded images of a session (thumbnails and previews the reader
// offers): listed once, at most three, never a compact camera's mosaic and
// none when the image check says the image data were changed. Each is
// decoded afresh for commands 33 and 34 and delivered through its own small
// container of a scale and a flip-and-rotate filter.
#pragma once
#include <cstdint>

#include "filelib/core/ZrflResult.h"
#include "filelib/ZrflSessionView.h"

class IPlavexImage;

class CZrflEmbeddedImages {
 public:
  enum { kMaxImages = 3 };

  // Lists the images when that has not been done.
  ZrflResult List(const ZrflSessionView& view);
  // Command 37: word 2 the count.
  ZrflResult Count(const ZrflSessionView& view, uint32_t* block);
  // Command 33: image n (word 2) after its requested scaling and turning:
  // words 3 width, 4 height, 5 bytes per sample, 6 channel code, 7 = 1.
  ZrflResult GetInfo(const ZrflSessionView& view, uint32_t* block);
  // Command 289: the requested size (words 3 and 4, as the host will see
  // it) and orientation code (word 7) of image n.
  ZrflResult SetGeometry(const ZrflSessionView& view, uint32_t* block);
  // Command 34: the region of words 3 to 6, which must lie inside the size
  // command 33 reports, into the buffer of word 8; word 7 the bytes written.
  ZrflResult Decode(const ZrflSessionView& view, uint32_t* block);
  // A framework image holding listed image n, fully decoded; *image stays
  // null when the decoding failed.
  ZrflResult Open(const ZrflSessionView& view, IPlavexImage** image, int32_t n);

  int32_t GetCount() const { return m_count; }
  void GetRequestedSize(int32_t n, int32_t* width, int32_t* height) const;
  int32_t GetOrientation(int32_t n) const { return (n >= 1 && n <= m_count) ? m_orientation[n - 1] : 1; }

  static uint32_t PixelBytes(uint32_t colourSpace);

 private:
  int32_t m_count = -1;
  uint32_t m_ids[kMaxImages] = {0, 0, 0};
  int32_t m_width[kMaxImages] = {0, 0, 0};
  int32_t m_height[kMaxImages] = {0, 0, 0};
  int32_t m_orientation[kMaxImages] = {1, 1, 1};
};
