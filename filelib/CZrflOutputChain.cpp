/*
 * Builds the filters that turn the head image into the requested output: scaling, then flipping
 * and turning, then colour conversion, held in one framework container that GetOutput hands out.
 * Build calls Configure once and does nothing more while m_built is set; a failure on the way
 * releases the whole chain. Filters and container survive between builds and are set up afresh
 * each time. The head image belongs to the session, so the chain connects to it, and Detach must
 * be called before it is destroyed.
 */
#include "filelib/CZrflOutputChain.h"

#include <new>

#include "color/CPlavexFilterVRX.h"
#include "color/CPlavexFilterVRXEngine.h"
#include "filelib/core/MapPlavexError.h"
#include "filelib/ZrflOrientation.h"
#include "framework/display/CPlavexFilterScale.h"
#include "framework/display/CPlavexFilterTransform.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"

CZrflOutputChain::~CZrflOutputChain() { Release(); }

IPlavexDataSource* CZrflOutputChain::GetOutput() const { return m_container; }

// Can be called on an empty or half-built chain, since each part is tested or deleted as null and
// then reset; Build relies on this after a failure.
void CZrflOutputChain::Release() {
  m_built = false;
  m_cmsFlag = false;
  if (m_vrx) {
    // The colour filter lets go of the engine first, because the engine is deleted before the
    // filter.
    IPlavexError* err = m_vrx->SetVRXEngine(nullptr, false);
    ReleaseError(&err);
  }
  // The container goes before the filters that were appended to it.
  if (m_container) {
    m_container->Release();
    m_container = nullptr;
  }
  delete m_scale;
  m_scale = nullptr;
  delete m_engine;
  m_engine = nullptr;
  delete m_vrx;
  m_vrx = nullptr;
  delete m_transform;
  m_transform = nullptr;
}

ZrflResult CZrflOutputChain::Detach(IPlavexImage* head) {
  // No container, no head or no connection means there is nothing to undo, which counts as
  // success.
  if (!m_container || !head) return kZrflOk;
  if (!PlavexIsConnected(head, m_container)) return kZrflOk;
  IPlavexError* err = PlavexSendDataNotification(head, 7, nullptr);
  // A failed notification must not keep the disconnection from being tried.
  ReleaseError(&err);
  err = PlavexDataDisconnect(head, m_container);
  return TakeMappedError(&err);
}

ZrflResult CZrflOutputChain::Build(const ZrflSessionView& view) {
  if (m_built) return kZrflOk;
  ZrflResult r = Configure(view);
  if (r != kZrflOk) Release();
  return r;
}

ZrflResult CZrflOutputChain::Configure(const ZrflSessionView& view) {
  if (!view.head || !view.manager) return kZrflBadParameter;
  IPlavexImage* head = *view.head;

  // Bits: the input's, or the override's; modes 2 and 5 deliver 16 bits
  // (refused for 8-bit input), the other modes 8.
  const int32_t bitsIn = (view.colourSpace & plavex::kColorSpace16BitBit) ? 16 : 8;
  int32_t bitsOut = bitsIn;
  // In mode 0 an override of 1 gives 8 bits and 2 gives 16; another value keeps the input's depth.
  // The other modes overwrite this choice below.
  if (view.bytesOverride == 1 || view.bytesOverride == 2) bitsOut = 8 * view.bytesOverride;
  if (view.cmsMode == 2 || view.cmsMode == 5) {
    if (bitsIn == 8) return kZrflBadParameter;
    bitsOut = 16;
  } else if (view.cmsMode != 0) {
    bitsOut = 8;
  }
  m_bitsIn = bitsIn;
  m_bitsOut = bitsOut;

  IPlavexError* err = nullptr;
  // A container kept from an earlier build is joined to the current head image before its filters
  // are changed; a new one is connected at the end.
  if (m_container && head && (err = PlavexDataConnect(head, m_container))) return TakeMappedError(&err);
  m_cmsFlag = false;

  if (!m_transform && !(m_transform = new (std::nothrow) CPlavexFilterTransform(view.manager)))
    return kZrflOutOfMemory;
  if (!m_scale) {
    if (!(m_scale = new (std::nothrow) CPlavexFilterScale(view.manager, 0))) return kZrflOutOfMemory;
    if ((err = m_scale->SetScale(1.0, false))) return TakeMappedError(&err);
  }
  if (!m_vrx && !(m_vrx = new (std::nothrow) CPlavexFilterVRX(view.manager))) return kZrflOutOfMemory;
  // All three filters start disabled, so that nothing an earlier build enabled stays active; the
  // parts below enable what this request needs.
  if ((err = m_transform->Enable(false, true))) return TakeMappedError(&err);
  if ((err = m_scale->Enable(false, true))) return TakeMappedError(&err);
  if ((err = m_vrx->Enable(false, true))) return TakeMappedError(&err);
  if (!m_container) {
    if (!head) return kZrflNoData;
    if ((err = view.manager->CreateContainer(&m_container)) || !m_container) {
      m_container = nullptr;
      ReleaseError(&err);
      return kZrflOutOfMemory;
    }
    // Scaling comes before turning, so the requested size is that of the unturned image: 400 by
    // 300 with a quarter turn comes out as 300 by 400.
    if ((err = m_container->AppendFilter(m_scale, -1))) return TakeMappedError(&err);
    if ((err = m_container->AppendFilter(m_transform, -1))) return TakeMappedError(&err);
    if ((err = m_container->AppendFilter(m_vrx, -1))) return TakeMappedError(&err);
  }

  // Scale to the requested size: cubic when enlarging, else area average
  // for the high De-Bayer quality, else nearest neighbour. A request for the
  // size the image was decoded at (the decode scale made it) leaves the
  // filter disabled: every method gives back the source's own pixels there,
  // which the head image's tiles deliver without a copy.
  long decodedWidth = 0, decodedHeight = 0;
  if (head && (err = head->GetWidth(&decodedWidth)) == nullptr) err = head->GetHeight(&decodedHeight);
  if (err) return TakeMappedError(&err);
  const bool decodedSize = view.requestWidth == decodedWidth && view.requestHeight == decodedHeight;
  // A zero in either dimension means no scaling was requested.
  if (view.requestWidth != 0 && view.requestHeight != 0) {
    long method = CPlavexFilterScale::kMethodNearest;
    // One larger side is enough: with a native size of 6000 by 4000, a request for 6001 by 4000 is
    // cubic.
    if (view.requestWidth > view.nativeWidth || view.requestHeight > view.nativeHeight) {
      method = CPlavexFilterScale::kMethodCubic;
    } else if (view.debayerQuality == 4) {
      method = CPlavexFilterScale::kMethodLinear;
    }
    if ((err = m_scale->SetMethod(method, true))) return TakeMappedError(&err);
    if ((err = m_scale->SetSize(view.requestWidth, view.requestHeight, true))) return TakeMappedError(&err);
    if (!decodedSize && (err = m_scale->Enable(true, true))) return TakeMappedError(&err);
    // Set for a size request even when the filter stayed disabled.
    m_cmsFlag = true;
  }

  int32_t angle = 0;
  bool flip = false;
  ZrflResult r = ZrflComposeOrientation(view.outputOrientation, view.fileMirror, view.fileRotation, &angle, &flip);
  if (r != kZrflOk) return r;
  if (flip || angle != 0) {
    if ((err = m_transform->SetTransform(flip, angle, true, true))) return TakeMappedError(&err);
    if ((err = m_transform->Enable(true, true))) return TakeMappedError(&err);
    m_cmsFlag = true;
  }

  // In mode 0 with equal depths no engine is needed. A 16-bit input with override 1 does need one,
  // to go from 16 to 8 bits.
  if (view.cmsMode != 0 || bitsIn != bitsOut) {
    if (!m_engine && !(m_engine = new (std::nothrow) CPlavexFilterVRXEngine())) return kZrflOutOfMemory;
    PlavexFile source, destination;
    // Mode 0 changes just the depth for the host, so the target is the image profile and not the
    // output profile.
    const char* target = view.cmsMode == 0 ? view.imageProfile : view.outputProfile;
    if (!source.Set(view.sourceProfile) || !destination.Set(target)) return kZrflBadParameter;
    if ((err = m_engine->SetProfiles(source, destination))) return TakeMappedError(&err);
    if ((err = m_engine->SetProofMode(true))) return TakeMappedError(&err);
    if ((err = m_engine->SetBitsPerComponent(false, bitsIn))) return TakeMappedError(&err);
    if ((err = m_engine->SetBitsPerComponent(true, bitsOut))) return TakeMappedError(&err);
    if ((err = m_engine->SetRenderingIntent(view.renderingIntent))) return TakeMappedError(&err);
    if ((err = m_vrx->SetVRXEngine(m_engine, true))) return TakeMappedError(&err);
    if ((err = m_vrx->Enable(true, true))) return TakeMappedError(&err);
    m_cmsFlag = true;
  }

  // Reached without a head image when the container already existed, as the earlier check covers
  // just a new container.
  if (!head) return kZrflNoData;
  if ((err = PlavexDataConnect(head, m_container))) return TakeMappedError(&err);
  // Set last, so that IsBuilt cannot hold for a chain that is not connected.
  m_built = true;
  return kZrflOk;
}
