// Command 18: the main image decoded from the file into the session's head
// image, turned into the requested output by the output chain, and copied
// into the host's buffer tile by tile with progress reports. With the
// library's large-memory flag the output is first processed eagerly into
// an image of its own, which later regions are delivered from.
#pragma once
#include <cstdint>

#include "filelib/CZrflOutputChain.h"
#include "filelib/core/ZrflResult.h"
#include "filelib/ZrflSessionView.h"
#include "zrwin/zrabi.h"

class CZrflSessionProfiles;
class IPlavexDataSource;
class IPlavexImage;

// The host's progress callback: (step, total, user value); 0 continues.
typedef int32_t(ZR_STDCALL* ZrflProgressCallback)(uint32_t step, uint32_t total, uint32_t user);

class CZrflMainImageDecoder {
 public:
  // Block words after the handle.
  enum { kWordLeft = 3, kWordTop, kWordRight, kWordBottom, kWordBytes, kWordBuffer, kWordCallback, kWordUser };

  CZrflMainImageDecoder() = default;
  ~CZrflMainImageDecoder();
  CZrflMainImageDecoder(const CZrflMainImageDecoder&) = delete;
  CZrflMainImageDecoder& operator=(const CZrflMainImageDecoder&) = delete;

  // Command 18. With a null buffer word 7 receives the size of the whole
  // image; otherwise the region of words 3 to 6, which must lie inside the
  // delivered image, is written and word 7 receives the bytes written.
  // Returns a result code or the callback's non-zero answer. profiles, when
  // given, has its temporary files deleted when the chain cannot be built.
  int32_t DecodeImage(const ZrflSessionView& view, uint32_t* block, CZrflSessionProfiles* profiles);
  // Decodes the main image completely into the head image when it is
  // pending; a camera body's mosaic is then developed by the De-Bayer pass
  // of the view's method, a compact camera's by its raw source, which
  // becomes the head image. Returns a result code or the callback's
  // non-zero answer.
  int32_t DecodeMainImage(const ZrflSessionView& view);
  // The host's callback and user value for the next decode (null: none);
  // the progress divisor starts at 1.
  void SetProgressCallback(ZrflProgressCallback callback, uint32_t user);
  // Progress relay for stages that report (step, total): 1 stops. The
  // callback's answer that stopped a stage becomes the decode's result.
  uint32_t ReportProgress(uint32_t step, uint32_t total);

  CZrflOutputChain& GetOutputChain() { return m_chain; }
  // Frees the decoded image so that the next output decodes again (the
  // work of output mode 2 after each decode, and of stale settings).
  void FreeDecodedImage(const ZrflSessionView& view);
  // Deletes the output filters (and the processed image they made).
  void ReleaseOutputFilters();
  IPlavexImage* GetProcessedImage() const { return m_processed; }

  // Bytes per delivered pixel for a colour space under a mode and override.
  static uint32_t PixelBytes(uint32_t colourSpace, int32_t cmsMode, int32_t bytesOverride);

 private:
  int32_t Call(uint32_t step, uint32_t total);
  // Runs the chain's last filter eagerly into the processed image.
  int32_t ProcessEagerly(const ZrflSessionView& view);
  // Copies the development pipeline's output into the processed image, one
  // tile per step with progress.
  int32_t PullEagerly(const ZrflSessionView& view, const IPlavexDataSource* output);
  void DestroyProcessed();

  CZrflOutputChain m_chain;
  IPlavexImage* m_processed = nullptr;
  uint32_t m_divisor = 1;
  ZrflProgressCallback m_callback = nullptr;
  uint32_t m_user = 0;
  int32_t m_stopAnswer = 0;
};
