/*
 * Holds one opaque byte block that is read and replaced as a whole through a block request. A read
 * with a null data pointer reports the length, and the next call must pass exactly that length.
 */
#include "filelib/core/CZrInfoPrintImValue.h"

#include <cstring>
#include <new>

#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"

CZrInfoPrintImValue::~CZrInfoPrintImValue() { delete[] m_block; }

IPlavexError* CZrInfoPrintImValue::Get(uint32_t type, uint32_t size, void* request) const {
  if (type != kZrTypePrintIm || size != sizeof(ZrInfoBlockRequest)) return Fail(zrerr::kBadArgument);
  ZrInfoBlockRequest* req = static_cast<ZrInfoBlockRequest*>(request);
  if (req->subRequest == kZrReqWholeBlock) {
    if (!req->data) {
      req->length = m_size;
      return nullptr;
    }
    if (req->length != m_size) return Fail(zrerr::kBadArgument);
    if (m_size) std::memcpy(req->data, m_block, m_size);
    return nullptr;
  }
  if (req->subRequest == kZrReqCapabilities) {
    if (!req->data) {
      req->length = 8;
      return nullptr;
    }
    if (req->length != 8) return Fail(zrerr::kBadArgument);
    // The answer goes into the request's own fields and the buffer behind data is not written. A
    // caller has to set subRequest and length again before reusing the request.
    req->subRequest = 0;
    req->length = 1;
    return nullptr;
  }
  return Fail(zrerr::kUnsupported);
}

IPlavexError* CZrInfoPrintImValue::Set(uint32_t type, uint32_t size, const void* request) {
  if (type != kZrTypePrintIm || size != sizeof(ZrInfoBlockRequest)) return Fail(zrerr::kBadArgument);
  const ZrInfoBlockRequest* req = static_cast<const ZrInfoBlockRequest*>(request);
  if (req->subRequest != kZrReqWholeBlock) return Fail(zrerr::kUnsupported);
  // Length 0 with a null pointer is valid and empties the holder.
  if (req->length && !req->data) return Fail(zrerr::kBadArgument);
  delete[] m_block;
  m_block = nullptr;
  // The old block is gone before the new one is allocated, so running out of memory leaves an
  // empty holder, not the earlier value.
  m_size = 0;
  if (!req->length) return nullptr;
  m_block = new (std::nothrow) uint8_t[req->length];
  if (!m_block) return Fail(zrerr::kOutOfMemory);
  std::memcpy(m_block, req->data, req->length);
  m_size = req->length;
  return nullptr;
}
