/*
 * Fills a block of words with the size, sample layout and resolution of the main image, as it will
 * be delivered or as the file holds it. For delivery the head image is made and its decoding
 * begun. The development pipeline then reports the size, or a short-lived container of scale and
 * transform filters is connected to the head image just to measure it. The file's own description
 * skips those steps and swaps the stored sides of a turned image. Both routes end in the same
 * sample description. The state belongs to the session and is reached through the view, whose head
 * image can be created or dropped here.
 */
#include "filelib/CZrflOutputDescription.h"

#include <climits>
#include <memory>
#include <new>

#include "filelib/CZrflDevelopmentLink.h"
#include "filelib/front/CZrImageFile.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/MapPlavexError.h"
#include "filelib/core/ZrInfoRead.h"
#include "filelib/ZrflOrientation.h"
#include "framework/display/CPlavexFilterScale.h"
#include "framework/display/CPlavexFilterTransform.h"
#include "plavex/Plavex.h"
#include "zrwin/zrabi.h"
#include "plavex/PlavexColorSpace.h"

namespace {

typedef ZrflSessionView V;

const ZrInfoKey kBlackAndWhiteKey = 0x80003;
const uint32_t kFixedResolutionModel = 259;

// Releases a container when the holder goes.
struct ContainerHolder {
  IPlavexFilterContainer* container = nullptr;
  ~ContainerHolder() {
    if (container) container->Release();
  }
};

bool IsRightAngle(double rotation) { return rotation == 90.0 || rotation == 270.0; }

}  // namespace

ZrflResult CZrflOutputDescription::BeginMainDecode(const ZrflSessionView& view) {
  if (!view.head || !*view.head || !view.frontEnd) return kZrflOutOfMemory;
  uint32_t scale = view.decodeScale;
  // A body mosaic is decoded at half the asked scale: 4 becomes 2 and 2 becomes 1, while 1 stays.
  // CZrflSession::PrepareDecode halves in the same way at open, so the two must change together.
  if (scale > 1 && view.IsBodyMosaic()) scale /= 2;
  IPlavexError* err = view.frontEnd->BeginDecodeScaled(*view.head, scale, nullptr);
  if (err) return TakeMappedError(&err);
  // Raised only after the reader has accepted the image; a refusal leaves the session's flag as it
  // was.
  if (view.decodePending) *view.decodePending = true;
  // A reader that cannot deliver the main image leaves the image unsized:
  // there is nothing to measure or deliver.
  long width = 0, height = 0;
  if ((err = (*view.head)->GetSize(&width, &height))) return TakeMappedError(&err);
  return width > 0 && height > 0 ? kZrflOk : kZrflUnsupported;
}

bool CZrflOutputDescription::HasNoDelivery(const ZrflSessionView& view) {
  // Body mosaics get past this test, and so does a compact mosaic from a compact camera. The rest
  // are refused even when a pipeline exists.
  if (view.IsMosaic() && !view.IsBodyMosaic() && !(view.IsCompactMosaic() && view.IsCompactCamera())) return true;
  const bool development = view.development && view.development->Exists();
  // A plain image without settings gives false here, because the ordinary output filters can
  // deliver it.
  return !development && (view.IsMosaic() || view.settingsPresent);
}

ZrflResult CZrflOutputDescription::EnsureHeadImage(const ZrflSessionView& view) {
  if (!view.head || !view.manager) return kZrflBadParameter;
  // An image already in the session is taken as it is, and decoding is not begun a second time.
  if (*view.head) return kZrflOk;
  IPlavexImage* image = nullptr;
  IPlavexError* err = view.manager->CreateImage(&image, IPlavexImage::kUsagePlain);
  if (err || !image) {
    ReleaseError(&err);
    return kZrflOutOfMemory;
  }
  *view.head = image;
  // An image the reader cannot begin decoding is not kept: every later
  // command meets the same refusal instead of an undecoded image.
  ZrflResult r = BeginMainDecode(view);
  if (r != kZrflOk) {
    image->Destroy();
    *view.head = nullptr;
  } else if (view.development && view.development->Exists()) {
    // A pipeline that already exists has to be linked to the image just made before it can deliver
    // from it.
    r = view.development->LinkChainSource(view);
  }
  return r;
}

ZrflResult CZrflOutputDescription::CreateTransformFilter(const ZrflSessionView& view, int32_t code,
                                                         CPlavexFilterTransform** filter, bool force) {
  if (!filter) return kZrflBadParameter;
  int32_t angle = 0;
  bool flip = false;
  ZrflResult r = ZrflComposeOrientation(code, view.fileMirror, view.fileRotation, &angle, &flip);
  if (r != kZrflOk) return r;
  // Success can leave the caller's pointer null, so callers have to test the pointer as well as
  // the result.
  if (!flip && angle == 0 && !force) return kZrflOk;
  std::unique_ptr<CPlavexFilterTransform> made;
  CPlavexFilterTransform* transform = *filter;
  if (!transform) {
    made.reset(new (std::nothrow) CPlavexFilterTransform(view.manager));
    if (!made) return kZrflOutOfMemory;
    transform = made.get();
  }
  IPlavexError* err = transform->SetTransform(flip, angle, true, true);
  if (err) return TakeMappedError(&err);
  // Until the orientation is accepted a new filter belongs to the local holder. A refusal
  // therefore deletes it and leaves the caller's pointer unchanged; from here on the caller owns
  // it.
  made.release();
  *filter = transform;
  return kZrflOk;
}

ZrflResult CZrflOutputDescription::DescribeSamples(const ZrflSessionView& view, uint32_t* block,
                                                   bool delivered) {
  const uint32_t code = view.colourSpace;
  // The colour-management mode affects only what is delivered. The file's own description is
  // worked out as for mode 0, from the colour space alone.
  const int32_t mode = delivered ? view.cmsMode : 0;
  uint32_t channels = kChannelsRgb;
  if (mode == 0) {
    if (code == plavex::kCsGrey8 || code == plavex::kCsGrey16) {
      channels = kChannelsGrey;
    } else if (delivered && code == plavex::kCsCmyk8) {
      channels = kChannelsCmyk;
    }
  } else if (mode == 3) {
    channels = kChannelsCmyk;
  } else if (mode == 4 || mode == 5) {
    channels = kChannelsGrey;
  }
  int32_t blackAndWhite = 0;
  // Only the value 1 changes the code: RGB 0x20 becomes 3 and CMYK 0x22 becomes 4, while grey
  // stays 2. A missing key changes nothing.
  if (ZrReadInfoInt(view.store, kBlackAndWhiteKey, &blackAndWhite) && blackAndWhite == 1) {
    if (channels == kChannelsRgb) channels = kChannelsMonoRgb;
    if (channels == kChannelsCmyk) channels = kChannelsMonoCmyk;
  }
  // Two bytes is the answer for each code but the three 8-bit ones, mosaics included. A non-zero
  // override replaces it, but only for delivery.
  uint32_t bytes = (code == plavex::kCsGrey8 || code == plavex::kCsRgb8 || code == plavex::kCsCmyk8) ? 1 : 2;
  if (delivered && view.bytesOverride != 0) bytes = static_cast<uint32_t>(view.bytesOverride);

  double resolution = 0.0;
  // The resolution of the development settings wins over the fixed one of model 259, and the
  // file's own key is read last. In that last case an unreadable key fails the whole description.
  if (view.settingsPresent) {
    resolution = view.settingsResolution;
  } else if (view.cameraModel == kFixedResolutionModel && view.IsBodyMosaic()) {
    resolution = 300.0;
  } else {
    if (!view.store) return kZrflBadParameter;
    IPlavexError* err = view.store->GetValue(kZrKeyResolution, kZrTypeDoubles, 8, &resolution, 0);
    if (err) return TakeMappedError(&err);
  }
  // The words are written after the last step that can fail, so an error leaves them untouched.
  // The resolution is a double and fills words 8 and 9.
  block[5] = bytes;
  block[6] = channels;
  ZrDoubleToWords(resolution, &block[8]);
  return kZrflOk;
}

ZrflResult CZrflOutputDescription::PrepareOutputImage(const ZrflSessionView& view, uint32_t* block) {
  if (!block || !view.manager || !view.store || !view.head) return kZrflBadParameter;
  ZrflResult r = EnsureHeadImage(view);
  if (r != kZrflOk) return r;
  if (view.development && view.development->Exists()) {
    // The development pipeline reports what it delivers.
    uint32_t width = 0, height = 0;
    if ((r = view.development->GetOutputInfo(&width, &height, nullptr)) != kZrflOk) return r;
    block[3] = width;
    block[4] = height;
    block[7] = 1;
    return DescribeSamples(view, block, true);
  }

  // A container of the requested scale and the output orientation that
  // only measures the delivered size.
  ContainerHolder holder;
  IPlavexError* err = view.manager->CreateContainer(&holder.container);
  if (err || !holder.container) {
    ReleaseError(&err);
    return kZrflOutOfMemory;
  }
  std::unique_ptr<CPlavexFilterScale> scale;
  // Both sides must be requested. A width of 800 with a height of 0 adds no scale filter, and the
  // image is measured unscaled.
  if (view.requestWidth != 0 && view.requestHeight != 0) {
    scale.reset(new (std::nothrow) CPlavexFilterScale(view.manager, 0));
    if (!scale) return kZrflOutOfMemory;
    if ((err = scale->SetSize(view.requestWidth, view.requestHeight, true))) return TakeMappedError(&err);
    if ((err = holder.container->AppendFilter(scale.get(), -1))) return TakeMappedError(&err);
  }
  CPlavexFilterTransform* made = nullptr;
  r = CreateTransformFilter(view, view.outputOrientation, &made, false);
  std::unique_ptr<CPlavexFilterTransform> transform(made);
  if (r != kZrflOk) return r;
  if (transform && (err = holder.container->AppendFilter(transform.get(), -1))) return TakeMappedError(&err);
  long width = 0, height = 0;
  if ((err = PlavexDataConnect(*view.head, holder.container))) return TakeMappedError(&err);
  // The error is kept while the input is disconnected, so that the clean-up runs on failure too
  // and does not hide why the measuring failed.
  err = holder.container->GetSize(&width, &height);
  // The filters leave the container before it goes.
  IPlavexError* unlink = holder.container->SetInput(0, nullptr);
  ReleaseError(&unlink);
  if (err) return TakeMappedError(&err);
  // Nothing was sized: the decode set-up answers why (a size the framework
  // refuses), or the reader cannot deliver this main image.
  if (width <= 0 || height <= 0) {
    r = BeginMainDecode(view);
    return r != kZrflOk ? r : kZrflUnsupported;
  }
  block[3] = static_cast<uint32_t>(width);
  block[4] = static_cast<uint32_t>(height);
  block[7] = 1;
  if ((r = DescribeSamples(view, block, true)) != kZrflOk) return r;
  // The host addresses the delivered image with 32-bit signed offsets.
  if (OutputBytes(block) > static_cast<uint64_t>(INT32_MAX)) return kZrflBadParameter;
  return kZrflOk;
}

uint64_t CZrflOutputDescription::OutputBytes(const uint32_t* block) {
  // Channel codes are not channel counts: 3 is monochrome in RGB form and has three channels, but
  // code 4 and code 0x22 both have four. The cast of the width below makes the whole product 64
  // bits wide.
  const uint64_t channels = block[6] == kChannelsGrey ? 1
                            : (block[6] == kChannelsCmyk || block[6] == kChannelsMonoCmyk) ? 4
                                                                                              : 3;
  return static_cast<uint64_t>(block[3]) * block[4] * block[5] * channels;
}

ZrflResult CZrflOutputDescription::GetImageInfo(const ZrflSessionView& view, uint32_t* block) {
  if (!block || !view.store) return kZrflBadParameter;
  // Plain images turn by the file's rotation. Mosaics and images with settings use the session's
  // rotation state, into which the file's rotation was merged. With a native size of 3008 x 2000,
  // a state of 90 gives 2000 x 3008.
  const bool turned = (!view.IsMosaic() && !view.settingsPresent)
                          ? IsRightAngle(view.fileRotation)
                          : (view.rotationState == 90 || view.rotationState == 270);
  block[3] = static_cast<uint32_t>(turned ? view.nativeHeight : view.nativeWidth);
  block[4] = static_cast<uint32_t>(turned ? view.nativeWidth : view.nativeHeight);
  block[7] = static_cast<uint32_t>(view.infoFlag);
  return DescribeSamples(view, block, false);
}

uint32_t CZrflOutputDescription::GetOutputBufferSize(const ZrflSessionView& view, ZrflResult* result) {
  uint32_t block[10] = {40, static_cast<uint32_t>(view.handle), 0, 0, 0, 0, 0, 0, 0, 0};
  // Asking for the size runs the whole preparation, so it can create the head image and begin
  // decoding.
  const ZrflResult r = PrepareOutputImage(view, block);
  if (result) *result = r;
  if (r != kZrflOk) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(OutputBytes(block));
}
