/*
 * Keeps a record's header fields and its data block apart: the header in a member, the bytes on
 * the heap. Set copies both from the caller's record, and Get fills the caller's record from them.
 * The block is reused while new data fits its capacity.
 */
#include "filelib/core/CZrInfoRecordValue.h"

#include <cstring>
#include <new>

#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

// Leaves the data pointer out on purpose: Get must not overwrite the caller's buffer address, and
// Set must not keep an address it does not own.
void CopyHeader(const ZrImageInfoBlock& from, ZrImageInfoBlock* to) {
  to->dataLength = from.dataLength;
  to->firstWord = from.firstWord;
  std::memcpy(to->fiveBytes, from.fiveBytes, sizeof to->fiveBytes);
  to->secondWord = from.secondWord;
  to->thirdWord = from.thirdWord;
}

}  // namespace

CZrInfoRecordValue::CZrInfoRecordValue(uint32_t key, uint32_t type) : CZrInfoValue(key, type) {
  std::memset(&m_header, 0, sizeof m_header);
}

CZrInfoRecordValue::~CZrInfoRecordValue() { delete[] m_block; }

IPlavexError* CZrInfoRecordValue::Get(uint32_t type, uint32_t size, void* record) const {
  if (type != kZrTypeImageInfoBlock || size < sizeof(ZrImageInfoBlock)) {
    return Fail(zrerr::kBadArgument);
  }
  ZrImageInfoBlock* out = static_cast<ZrImageInfoBlock*>(record);
  if (!out->data) {
    CopyHeader(m_header, out);
    return nullptr;
  }
  // On entry dataLength is the room in the caller's buffer, on return the stored length, so this
  // test must come before CopyHeader. With room for 64 and 40 bytes stored, the caller gets 40
  // back.
  if (out->dataLength < m_header.dataLength) return Fail(zrerr::kBadArgument);
  CopyHeader(m_header, out);
  if (m_header.dataLength) std::memcpy(out->data, m_block, m_header.dataLength);
  return nullptr;
}

IPlavexError* CZrInfoRecordValue::Set(uint32_t type, uint32_t size, const void* record) {
  if (type != kZrTypeImageInfoBlock || size < sizeof(ZrImageInfoBlock)) {
    return Fail(zrerr::kBadArgument);
  }
  const ZrImageInfoBlock* in = static_cast<const ZrImageInfoBlock*>(record);
  if (in->dataLength && !in->data) return Fail(zrerr::kBadArgument);
  if (in->dataLength > m_capacity) {
    delete[] m_block;
    m_block = nullptr;
    m_capacity = 0;
    // Keeps the length in step with the freed block if the allocation below fails.
    m_header.dataLength = 0;
    m_block = new (std::nothrow) uint8_t[in->dataLength];
    if (!m_block) return Fail(zrerr::kOutOfMemory);
    m_capacity = in->dataLength;
  }
  CopyHeader(*in, &m_header);
  if (in->dataLength) std::memcpy(m_block, in->data, in->dataLength);
  return nullptr;
}
