/*
 * Translates block requests into calls on the IPTC data object. Get and Set first check the type
 * and the size of the request record, then choose the operation by its subRequest. For reads, a
 * null data pointer asks for the needed length, which is written back into the request; a second
 * call with a buffer fetches the content. Keywords go through a further record that carries an
 * index, a length and a data pointer of its own.
 */
#include "filelib/core/CZrInfoIptcValue.h"

#include <cstring>

#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {

// Answer of the capability query: the sub-requests this holder serves.
const uint32_t kCapabilities[5] = {0, 1, kZrReqIptcCaption, kZrReqIptcKeywords,
                                   kZrReqIptcObjectName};

}  // namespace

// The request is const, but answers are written into the keyword record it points to. A caller
// asks for the count, then for the size of one keyword, then for its text.
IPlavexError* CZrInfoIptcValue::GetKeyword(const ZrInfoBlockRequest& req) const {
  if (req.length != sizeof(ZrIptcKeywordRecord)) return Fail(zrerr::kBadArgument);
  ZrIptcKeywordRecord* kw = static_cast<ZrIptcKeywordRecord*>(req.data);
  uint32_t count = m_iptc.GetKeywordCount();
  // This index asks for the number of keywords, returned in the length field. It must be tested
  // before the range check, which would reject it.
  if (kw->index == 0xFFFFFFFFu) {
    kw->length = count;
    return nullptr;
  }
  if (kw->index >= count) return Fail(zrerr::kBadArgument);
  if (!kw->data) {
    kw->length = m_iptc.GetKeywordSize(kw->index);
    return nullptr;
  }
  return PLAVEX_ADD(zrsrc::kValueHolder,
                    m_iptc.GetKeyword(static_cast<uint8_t*>(kw->data), kw->length, kw->index));
}

IPlavexError* CZrInfoIptcValue::Get(uint32_t type, uint32_t size, void* request) const {
  if (type != kZrTypeIptc || size != sizeof(ZrInfoBlockRequest)) return Fail(zrerr::kBadArgument);
  ZrInfoBlockRequest* req = static_cast<ZrInfoBlockRequest*>(request);
  switch (req->subRequest) {
    case kZrReqCapabilities:
      if (!req->data) {
        req->length = sizeof kCapabilities;
        return nullptr;
      }
      if (req->length != sizeof kCapabilities) return Fail(zrerr::kBadArgument);
      std::memcpy(req->data, kCapabilities, sizeof kCapabilities);
      return nullptr;
    case kZrReqWholeBlock:
      if (!req->data) {
        req->length = m_iptc.GetSize();
        return nullptr;
      }
      // A larger buffer is accepted here, while the caption and object name below need the exact
      // length.
      if (req->length < m_iptc.GetSize()) return Fail(zrerr::kBadArgument);
      return PLAVEX_ADD(zrsrc::kValueHolder, m_iptc.GetBlock(static_cast<uint8_t*>(req->data), req->length));
    case kZrReqIptcObjectName:
    case kZrReqIptcCaption: {
      bool caption = req->subRequest == kZrReqIptcCaption;
      uint32_t need = caption ? m_iptc.GetCaptionSize() : m_iptc.GetObjectNameSize();
      if (!req->data) {
        req->length = need;
        return nullptr;
      }
      if (req->length != need) return Fail(zrerr::kBadArgument);
      uint8_t* out = static_cast<uint8_t*>(req->data);
      return PLAVEX_ADD(zrsrc::kValueHolder, caption ? m_iptc.GetCaption(out, req->length)
                                                : m_iptc.GetObjectName(out, req->length));
    }
    case kZrReqIptcKeywords:
      if (!req->data) {
        req->length = sizeof(ZrIptcKeywordRecord);
        return nullptr;
      }
      return GetKeyword(*req);
    default:
      return Fail(zrerr::kUnsupported);
  }
}

IPlavexError* CZrInfoIptcValue::Set(uint32_t type, uint32_t size, const void* request) {
  if (type != kZrTypeIptc || size != sizeof(ZrInfoBlockRequest)) return Fail(zrerr::kBadArgument);
  const ZrInfoBlockRequest* req = static_cast<const ZrInfoBlockRequest*>(request);
  // The object name can be read through Get but not set on its own; it changes only with the whole
  // block.
  if (req->subRequest != kZrReqWholeBlock && req->subRequest != kZrReqIptcCaption &&
      req->subRequest != kZrReqIptcKeywords) {
    return Fail(zrerr::kUnsupported);
  }
  if (!req->data) return Fail(zrerr::kBadArgument);
  const uint8_t* data = static_cast<const uint8_t*>(req->data);
  if (req->subRequest == kZrReqWholeBlock) {
    IPlavexError* err = m_iptc.SetBlock(data, req->length);
    if (err) return PLAVEX_ADD(zrsrc::kValueHolder, err);
    // The texts that Get serves are copies made by Parse, so they must be rebuilt after the block
    // changes.
    return PLAVEX_ADD(zrsrc::kValueHolder, m_iptc.Parse());
  }
  if (req->subRequest == kZrReqIptcCaption) {
    return PLAVEX_ADD(zrsrc::kValueHolder, m_iptc.SetCaption(data, req->length));
  }
  if (req->length != sizeof(ZrIptcKeywordRecord)) return Fail(zrerr::kBadArgument);
  const ZrIptcKeywordRecord* kw = static_cast<const ZrIptcKeywordRecord*>(req->data);
  // A null kw->data deletes the keyword at that index. The index 0xFFFFFFFF becomes -1, which
  // matches no existing keyword, so a text sent with it is appended.
  return PLAVEX_ADD(zrsrc::kValueHolder, m_iptc.SetKeyword(static_cast<const uint8_t*>(kw->data),
                                                      kw->length, static_cast<int32_t>(kw->index)));
}
