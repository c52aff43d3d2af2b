/*
 * Lists, describes and decodes the images embedded in a file, and keeps a requested size and
 * orientation for each. List fills the table of usable images once, and the commands then number
 * images from 1 within that table, not by the front end's own numbers. GetInfo and Decode both
 * build their output through OpenChain, which decodes the image and puts scaling and transform
 * filters behind it, so the size reported and the size delivered come from the same arrangement.
 * SetGeometry decodes nothing; it stores what the next chain will apply.
 */
#include "filelib/CZrflEmbeddedImages.h"

#include <cstring>
#include <memory>
#include <new>

#include "filelib/front/CZrImageFile.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/CZrflOutputDescription.h"
#include "filelib/core/MapPlavexError.h"
#include "filelib/ZrflRegionDelivery.h"
#include "framework/display/CPlavexFilterScale.h"
#include "framework/display/CPlavexFilterTransform.h"
#include "plavex/Plavex.h"
#include "zrwin/zrabi.h"
#include "plavex/PlavexColorSpace.h"

namespace {

typedef ZrflSessionView V;

const ZrInfoKey kImageCheckKey = 0x80E04;
const uint32_t kImageCheckType = 269;

// The decoded image, its container and the container's filters, released
// together (filters before the container, the image last).
struct SubImageChain {
  IPlavexImage* image = nullptr;
  IPlavexFilterContainer* container = nullptr;
  std::unique_ptr<CPlavexFilterScale> scale;
  std::unique_ptr<CPlavexFilterTransform> transform;
  // Runs on every way out of GetInfo and Decode, also with a half-built chain, hence the null
  // tests.
  ~SubImageChain() {
    if (container) {
      // Disconnects the image first, so that the container no longer refers to it while the parts
      // are taken down.
      IPlavexError* err = container->SetInput(0, nullptr);
      ReleaseError(&err);
    }
    transform.reset();
    scale.reset();
    if (container) container->Release();
    if (image) image->Destroy();
  }
};

}  // namespace

// These are the bytes of a delivered pixel, which is why kCsCmyk8 counts 3 like kCsRgb8. Decode
// checks the figure against the container's output; a code not listed counts as 6.
uint32_t CZrflEmbeddedImages::PixelBytes(uint32_t code) {
  switch (code) {
    case plavex::kCsGrey8: return 1;
    case plavex::kCsGrey16: return 2;
    case plavex::kCsRgb8:
    case plavex::kCsCmyk8: return 3;
    default: return 6;
  }
}

// A size of 0 x 0 means no scaling. It is the answer for a number outside the list, and what
// SetGeometry stores when the request equals the native size.
void CZrflEmbeddedImages::GetRequestedSize(int32_t n, int32_t* width, int32_t* height) const {
  bool listed = n >= 1 && n <= m_count;
  *width = listed ? m_width[n - 1] : 0;
  *height = listed ? m_height[n - 1] : 0;
}

ZrflResult CZrflEmbeddedImages::List(const ZrflSessionView& view) {
  // -1 means not listed yet. The count is written only when listing has succeeded, so a call after
  // an error starts again, while 0 is a final answer.
  if (m_count != -1) return kZrflOk;
  if (!view.store || !view.frontEnd) return kZrflBadParameter;
  const uint32_t size = view.store->GetValueSize(kImageCheckKey, 0);
  // The value is optional, and without it the front end is asked directly. More than 8 bytes would
  // not fit the buffer and is refused; fewer than 4 cannot hold the tested word and is ignored.
  if (size != 0) {
    uint8_t verdict[8] = {0};
    if (size > sizeof verdict) return kZrflBadParameter;
    IPlavexError* err = view.store->GetValue(kImageCheckKey, kImageCheckType, size, verdict, 0);
    if (err) return TakeMappedError(&err);
    uint32_t first = 0;
    std::memcpy(&first, verdict, sizeof first);
    // A stored first word of zero rules out all embedded images, and the front end is not asked.
    if (size >= 4 && first == 0) {
      m_count = 0;
      return kZrflOk;
    }
  }
  uint32_t record[3] = {0, 0, 0};
  IPlavexError* err = view.frontEnd->GetEmbeddedImageCount(&record);
  if (err) return TakeMappedError(&err);
  int32_t count = 0;
  // Compact mosaics are skipped and the rest close up: if the second of three images is one, m_ids
  // holds 1 and 3, and a command's image 2 is the front end's image 3.
  for (uint32_t k = 1; k <= record[1] && count < kMaxImages; ++k) {
    int32_t code = 0;
    if ((err = view.frontEnd->GetEmbeddedImageFormat(k, &code))) return TakeMappedError(&err);
    if (static_cast<uint32_t>(code) != plavex::kCsCompactMosaic) m_ids[count++] = k;
  }
  m_count = count;
  return kZrflOk;
}

ZrflResult CZrflEmbeddedImages::Count(const ZrflSessionView& view, uint32_t* block) {
  if (!block) return kZrflBadParameter;
  ZrflResult r = List(view);
  if (r != kZrflOk) return r;
  block[2] = static_cast<uint32_t>(m_count);
  return kZrflOk;
}

// A decode that fails still returns kZrflOk, but with a null image, so a caller has to test the
// pointer as well as the result. An image that is returned belongs to the caller.
ZrflResult CZrflEmbeddedImages::Open(const ZrflSessionView& view, IPlavexImage** image, int32_t n) {
  *image = nullptr;
  ZrflResult r = List(view);
  if (r != kZrflOk) return r;
  if (m_count <= 0 || n < 1 || n > m_count) return kZrflBadParameter;
  if (!view.manager || !view.frontEnd) return kZrflOutOfMemory;
  IPlavexImage* made = nullptr;
  IPlavexError* err = view.manager->CreateImage(&made, IPlavexImage::kUsagePlain);
  if (err || !made) {
    ReleaseError(&err);
    return kZrflOutOfMemory;
  }
  if ((err = view.frontEnd->DecodeEmbeddedImage(m_ids[n - 1], made))) {
    ReleaseError(&err);
    made->Destroy();
    return kZrflOk;
  }
  *image = made;
  return kZrflOk;
}

namespace {

// Opens image n and builds its container; *code receives its colour space
// and *transformResult the result of making the transform filter.
ZrflResult OpenChain(CZrflEmbeddedImages* images, const ZrflSessionView& view, int32_t n, long scaleMethod,
                     SubImageChain* chain, long* code, ZrflResult* transformResult) {
  *transformResult = kZrflOk;
  // The image goes straight into the chain, whose destructor then frees it whichever later step
  // fails.
  ZrflResult r = images->Open(view, &chain->image, n);
  if (r != kZrflOk) return r;
  if (!chain->image) return kZrflFailed;
  IPlavexError* err = chain->image->GetColorSpace(code);
  if (err) return TakeMappedError(&err);
  // List goes by the format the front end announces; this tests the colour space the decoded image
  // really has.
  if (view.IsCompactCamera() && static_cast<uint32_t>(*code) == plavex::kCsCompactMosaic) return kZrflFailed;
  if ((err = view.manager->CreateContainer(&chain->container)) || !chain->container) {
    chain->container = nullptr;
    ReleaseError(&err);
    return kZrflOutOfMemory;
  }
  int32_t width = 0, height = 0;
  images->GetRequestedSize(n, &width, &height);
  // Scaling comes before the transform, so the stored size applies to the image as it was before
  // any turn.
  if (width != 0 && height != 0) {
    chain->scale.reset(new (std::nothrow) CPlavexFilterScale(view.manager, scaleMethod));
    if (!chain->scale) return kZrflOutOfMemory;
    if ((err = chain->scale->SetSize(width, height, true))) return TakeMappedError(&err);
    if ((err = chain->container->AppendFilter(chain->scale.get(), -1))) return TakeMappedError(&err);
  }
  // A bad result from making the transform does not stop the chain. It is passed back separately,
  // and GetInfo and Decode return it after their own work is done.
  CPlavexFilterTransform* made = nullptr;
  *transformResult = CZrflOutputDescription::CreateTransformFilter(view, images->GetOrientation(n), &made, false);
  chain->transform.reset(made);
  if (chain->transform && (err = chain->container->AppendFilter(chain->transform.get(), -1)))
    return TakeMappedError(&err);
  if ((err = PlavexDataConnect(chain->image, chain->container))) return TakeMappedError(&err);
  return kZrflOk;
}

}  // namespace

ZrflResult CZrflEmbeddedImages::GetInfo(const ZrflSessionView& view, uint32_t* block) {
  if (!block) return kZrflBadParameter;
  const int32_t n = static_cast<int32_t>(block[2]);
  SubImageChain chain;
  long code = 0;
  ZrflResult transformResult = kZrflOk;
  // No pixels are delivered here, only a size and a colour space, so nearest scaling is enough;
  // Decode asks for linear.
  ZrflResult r = OpenChain(this, view, n, CPlavexFilterScale::kMethodNearest, &chain, &code, &transformResult);
  if (r != kZrflOk) return r;
  long width = 0, height = 0;
  IPlavexError* err = chain.container->GetSize(&width, &height);
  if (err) return TakeMappedError(&err);
  const uint32_t c = static_cast<uint32_t>(code);
  block[3] = static_cast<uint32_t>(width);
  block[4] = static_cast<uint32_t>(height);
  // Words 5 and 6 follow the decoded image's own colour space, while the size above is taken
  // behind the filters. kCsGrey16 gives 2 and 2, kCsRgb8 gives 1 and 0x20.
  block[5] = (c == plavex::kCsGrey8 || c == plavex::kCsRgb8 || c == plavex::kCsCmyk8) ? 1 : 2;
  block[6] = (c == plavex::kCsGrey8 || c == plavex::kCsGrey16) ? 2 : 0x20;
  block[7] = 1;
  return transformResult;
}

ZrflResult CZrflEmbeddedImages::SetGeometry(const ZrflSessionView& view, uint32_t* block) {
  if (!block) return kZrflBadParameter;
  ZrflResult r = List(view);
  if (r != kZrflOk) return r;
  const int32_t n = static_cast<int32_t>(block[2]);
  if (m_count <= 0 || n < 1 || n > m_count) return kZrflBadParameter;
  m_orientation[n - 1] = static_cast<int32_t>(block[7]);
  int32_t width = 0, height = 0;
  IPlavexError* err = view.frontEnd->GetEmbeddedImageWidth(m_ids[n - 1], &width);
  if (!err) err = view.frontEnd->GetEmbeddedImageHeight(m_ids[n - 1], &height);
  if (err) return TakeMappedError(&err);
  if (width == 0 && height == 0) return kZrflFailed;
  int32_t code = 0;
  if ((err = view.frontEnd->GetEmbeddedImageFormat(m_ids[n - 1], &code))) return TakeMappedError(&err);
  if (view.IsCompactCamera() && static_cast<uint32_t>(code) == plavex::kCsCompactMosaic) return kZrflFailed;
  const int32_t w = static_cast<int32_t>(block[3]), h = static_cast<int32_t>(block[4]);
  int32_t rw = 0, rh = 0;
  // A request with a zero side leaves 0 x 0 to be stored, which cancels an earlier size.
  if (w != 0 && h != 0) {
    // With a quarter turn the request is in the turned frame and is stored with its sides swapped.
    // For a 160 x 120 image, 120 x 160 is the native size and stores 0 x 0, while 60 x 80 is
    // stored as 80 x 60. A rotation that is none of the four values stores 0 x 0 too.
    if (view.fileRotation == 90.0 || view.fileRotation == 270.0) {
      if (!(w == height && h == width)) {
        rw = h;
        rh = w;
      }
    } else if (view.fileRotation == 0.0 || view.fileRotation == 180.0) {
      if (!(w == width && h == height)) {
        rw = w;
        rh = h;
      }
    }
  }
  m_width[n - 1] = rw;
  m_height[n - 1] = rh;
  return kZrflOk;
}

ZrflResult CZrflEmbeddedImages::Decode(const ZrflSessionView& view, uint32_t* block) {
  if (!block) return kZrflBadParameter;
  const int32_t n = static_cast<int32_t>(block[2]);
  uint8_t* buffer = ZrWordToPtr<uint8_t>(block[8]);
  SubImageChain chain;
  long code = 0;
  ZrflResult transformResult = kZrflOk;
  ZrflResult r = OpenChain(this, view, n, CPlavexFilterScale::kMethodLinear, &chain, &code, &transformResult);
  if (r != kZrflOk) return r;
  long width = 0, height = 0, outCode = 0;
  IPlavexError* err = chain.container->GetSize(&width, &height);
  if (!err) err = chain.container->GetColorSpace(&outCode);
  if (err) return TakeMappedError(&err);
  // The words are read as signed, so a negative coordinate reaches the region test as negative and
  // not as a huge number.
  const PlavexRect region = {static_cast<long>(static_cast<int32_t>(block[3])),
                             static_cast<long>(static_cast<int32_t>(block[4])),
                             static_cast<long>(static_cast<int32_t>(block[5])),
                             static_cast<long>(static_cast<int32_t>(block[6]))};
  // The host's buffer holds the region of the size command 33 reports:
  // nothing outside it, and only whole pixels of the bytes it was told.
  if (!buffer || !ZrflRegionInside(region, width, height)) return kZrflBadParameter;
  const uint32_t pixelBytes = PixelBytes(static_cast<uint32_t>(code));
  // The pixel size follows the decoded image and the bits follow the container's output, and the
  // two must agree: kCsRgb8 needs 24 bits. Otherwise the rows would not match the buffer the host
  // prepared, so nothing is written.
  if (IPlavexDataSource::GetBitsPerPixel(outCode) != static_cast<long>(8 * pixelBytes)) return kZrflFailed;
  uint32_t written = 0;
  r = static_cast<ZrflResult>(
      ZrflDeliverRegion(chain.container, region, pixelBytes, buffer, &written, ZrflTileStep(), nullptr));
  // The count is stored even when delivery fails. A delivery error takes precedence over the
  // transform's result.
  block[7] = written;
  return r != kZrflOk ? r : transformResult;
}
