// The description of the main image as it will be delivered (command 17)
// or as the file holds it (command 49), the output buffer size, and the
// flip-and-rotate filter of an orientation code on the file's own
// orientation. Works on the session through its view.
#pragma once
#include <cstdint>

#include "filelib/core/ZrflResult.h"
#include "filelib/ZrflSessionView.h"

class CPlavexFilterTransform;

class CZrflOutputDescription {
 public:
  enum : uint32_t {
    kChannelsGrey = 2,
    kChannelsRgb = 0x20,
    kChannelsCmyk = 0x22,
    kChannelsMonoRgb = 3,
    kChannelsMonoCmyk = 4,
  };

  // Command 17: words 3 width, 4 height, 5 bytes per sample, 6 channel
  // code, 7 = 1, 8-9 resolution. Creates the head image (and begins its
  // decoding) when the session has none.
  static ZrflResult PrepareOutputImage(const ZrflSessionView& view, uint32_t* block);
  // Command 49: the same words from the file alone; builds nothing.
  static ZrflResult GetImageInfo(const ZrflSessionView& view, uint32_t* block);
  // Bytes of the whole delivered image: width x height x bytes per sample x
  // channels of command 17; 0xFFFFFFFF when command 17 fails (its result in
  // result, when given: an image whose bytes exceed 2^31 - 1 cannot be
  // addressed, 4).
  static uint32_t GetOutputBufferSize(const ZrflSessionView& view, ZrflResult* result = nullptr);
  // The transform filter of an orientation code composed with the file's
  // mirror flag and rotation. Without flip and angle and without force the
  // pointer is left as it is; otherwise the given filter, or a new one, is
  // set to the composed orientation (relative) and returned through it.
  static ZrflResult CreateTransformFilter(const ZrflSessionView& view, int32_t code,
                                          CPlavexFilterTransform** filter, bool force);
  // Makes the head image when the session has none and begins decoding the
  // main image into it at the decode scale (halved for camera-body mosaics).
  static ZrflResult EnsureHeadImage(const ZrflSessionView& view);
  // Begins decoding the main image into the session's head image; 3 when
  // the reader leaves the image unsized (it cannot deliver the main image).
  static ZrflResult BeginMainDecode(const ZrflSessionView& view);
  // Whether the main image has no way to the host: another model's compact
  // mosaic (only the compact models have its raw source), or a mosaic or an
  // image with development settings without a development pipeline. Such a
  // file opens for its metadata; commands 17, 49 and 18 answer 3 for it.
  static bool HasNoDelivery(const ZrflSessionView& view);

 private:
  // Words 5, 6, 8 and 9.
  static ZrflResult DescribeSamples(const ZrflSessionView& view, uint32_t* block, bool delivered);
  // Bytes of the image command 17's words describe.
  static uint64_t OutputBytes(const uint32_t* block);
};
