// The session's own development of a camera body's mosaic: the choice of
// the De-Bayer filter and the decode with its De-Bayer pass.
#include "filelib/CZrflDeBayerPass.h"
#include "filelib/CZrflRawDevelopment.h"
#include "filelib/CZrflSession.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/MapPlavexError.h"
#include "plavex/IPlavexImage.h"
#include "plavex/IPlavexManager.h"

namespace {

// Camera model 259 is measured against its developed default size.
const uint32_t kDefaultSizeModel = 259;
const int32_t kDefaultSizeWidth = 3008, kDefaultSizeHeight = 1960;

// Does nothing when a head exists. After a failure the pointer is null again, so a later call can
// retry.
ZrflResult CreateHead(IPlavexManager* manager, IPlavexImage** head) {
  if (*head) return kZrflOk;
  IPlavexError* err = manager->CreateImage(head, IPlavexImage::kUsagePlain);
  if (err || !*head) {
    ReleaseError(&err);
    *head = nullptr;
    return kZrflOutOfMemory;
  }
  return kZrflOk;
}

}  // namespace

long CZrflSession::ReportProgress(long step, long total) {
  return static_cast<long>(m_decoder.ReportProgress(static_cast<uint32_t>(step), static_cast<uint32_t>(total)));
}

int32_t CZrflSession::GetIsoForDeBayer() const {
  return CZrflRawDevelopment::GetIsoForDeBayer(m_store, GetCameraModelCode());
}

uint32_t CZrflSession::SetupRawDevelopment(CDeBayerBase* filter, bool withColourTables) {
  return CZrflRawDevelopment::Setup(MakeView(nullptr), m_head, filter, withColourTables);
}

// Quality 4 wins over any requested size. For other qualities the size decides: on model 259
// without cropping settings, a request of 1200 x 800 gives 1200 / 3008 = 0.40 and half size, while
// 1504 wide gives exactly 0.5 and stays standard.
ZrflResult CZrflSession::ChooseDeBayerMethod(IPlavexManager* manager) {
  if (!IsBodyMosaic()) return kZrflOk;
  int32_t method = CZrflDeBayerPass::kStandard;
  if (m_debayerQuality == 4) {
    method = CZrflDeBayerPass::kHighQuality;
  } else if (m_requestWidth > 0 || m_requestHeight > 0) {
    int32_t fullWidth = 0, fullHeight = 0;
    if (m_settingsPresent && m_cropFlag) {
      ZrflResult r = GetFullSize(&fullWidth, &fullHeight);
      if (r != kZrflOk) return r;
    } else if (GetCameraModelCode() == kDefaultSizeModel) {
      fullWidth = kDefaultSizeWidth;
      fullHeight = kDefaultSizeHeight;
    } else {
      ZrflResult r = GetNativeSize(&fullWidth, &fullHeight);
      if (r != kZrflOk) return r;
    }
    // Along the longer requested side.
    const bool alongWidth = m_requestWidth > m_requestHeight;
    // A side left at 0 is never the longer one, so a request for height alone is measured along
    // the height.
    const double requested = alongWidth ? m_requestWidth : m_requestHeight;
    const double full = alongWidth ? fullWidth : fullHeight;
    if (full > 0 && requested / full < 0.5) method = CZrflDeBayerPass::kHalfSize;
  }
  // An unchanged method keeps the decoded image and leaves the pipeline's options unmarked.
  if (method == m_debayerMethod) return kZrflOk;
  m_debayerMethod = method;
  m_development.MarkOptionsPending();
  if (!m_decodePending) {
    // An image developed with another filter is decoded again.
    m_decoder.FreeDecodedImage(MakeView(manager));
    // PrepareMainImage relies on a head being there when it goes on to decode, so one is made
    // again if freeing the image took it away.
    return CreateHead(manager, &m_head);
  }
  return kZrflOk;
}

// The order matters: the method is chosen before decoding because a change discards an image
// decoded earlier, and the callback is set before the decode that reports to it. Without a front
// end the call succeeds with nothing decoded.
int32_t CZrflSession::PrepareMainImage(IPlavexManager* manager, ZrflProgressCallback callback, uint32_t user) {
  if (!manager) return kZrflBadParameter;
  ZrflResult r = CreateHead(manager, &m_head);
  if (r != kZrflOk) return r;
  if ((r = ChooseDeBayerMethod(manager)) != kZrflOk) return r;
  if (!m_frontEnd) return kZrflOk;
  m_decoder.SetProgressCallback(callback, user);
  return m_decoder.DecodeMainImage(MakeView(manager));
}
