#include "filelib/properties/CZrPropertyAccessor.h"

#include <cstring>
#include <new>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/MapPlavexError.h"
#include "zrwin/zrabi.h"

void CZrPropertyAccessor::SetText(const char* text) {
  try {
    m_text.assign(text ? text : "");
  } catch (...) {
    m_text.clear();
  }
}

uint32_t CZrPropertyAccessor::GetStoreSize() const {
  return m_store ? m_store->GetValueSize(m_key, 0) : 0;
}

uint32_t CZrPropertyAccessor::GetStoreType() const {
  return m_store ? m_store->GetValueType(m_key, 0) : 0;
}

int32_t CZrPropertyAccessor::GetValueType() const { return m_valueType; }
void CZrPropertyAccessor::SetValueType(int32_t type) { m_valueType = type; }
void CZrPropertyAccessor::SetKey(ZrInfoKey key) { m_key = key; }
void CZrPropertyAccessor::SetStore(CZrImageInfo* store) { m_store = store; }

ZrflResult CZrPropertyAccessor::Get(uint32_t* block) { return GenericGet(block); }
ZrflResult CZrPropertyAccessor::Set(uint32_t* block) { return GenericSet(block); }

ZrflResult CZrPropertyAccessor::Delete(uint32_t* block) {
  if (!m_store) return kZrflBadParameter;
  return MapError(m_store->RemoveKey(block[kPropWordId], 0));
}

ZrflResult CZrPropertyAccessor::MapError(IPlavexError* err) { return TakeMappedError(&err); }

uint8_t* CZrPropertyAccessor::BufferOf(const uint32_t* block) {
  return ZrWordToPtr<uint8_t>(block[kPropWordBuffer]);
}

bool CZrPropertyAccessor::HasRoom(const uint32_t* block, uint32_t need) {
  return block[kPropWordSize] >= need;
}

ZrflResult CZrPropertyAccessor::Answer(uint32_t* block, uint32_t size) const {
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  block[kPropWordSize] = size;
  return kZrflOk;
}

ZrflResult CZrPropertyAccessor::CopyText(uint32_t* block, const std::string& text) {
  uint32_t need = static_cast<uint32_t>(text.size() + 1);
  if (!HasRoom(block, need)) {
    block[kPropWordSize] = need;
    return kZrflBadParameter;
  }
  std::memcpy(BufferOf(block), text.c_str(), need);
  block[kPropWordSize] = need;
  return kZrflOk;
}

ZrflResult CZrPropertyAccessor::ReadStored(ZrInfoKey key, std::vector<uint8_t>* bytes,
                                           uint32_t* size, uint32_t minSize) const {
  if (!m_store) return kZrflBadParameter;
  uint32_t stored = m_store->GetValueSize(key, 0);
  uint32_t type = m_store->GetValueType(key, 0);
  try {
    bytes->assign((stored > minSize ? stored : minSize) + 1, 0);
  } catch (const std::bad_alloc&) {
    return kZrflOutOfMemory;
  }
  *size = stored;
  return MapError(m_store->GetValue(key, type, stored, bytes->data(), 0));
}

ZrflResult CZrPropertyAccessor::ReadValue(ZrInfoKey key, std::vector<uint8_t>* bytes, uint32_t* size,
                                          uint32_t need, uint32_t minSize) const {
  if (!m_store) return kZrflBadParameter;
  if (m_store->GetValueSize(key, 0) < need) return kZrflBadParameter;
  return ReadStored(key, bytes, size, minSize);
}

ZrflResult CZrPropertyAccessor::AnswerQuery(uint32_t* block, uint32_t size, uint32_t need) const {
  if (GetStoreSize() < need) return kZrflBadParameter;
  return Answer(block, size);
}

ZrflResult CZrPropertyAccessor::WriteStored(ZrInfoKey key, uint32_t type, uint32_t size,
                                            const void* data) {
  if (!m_store) return kZrflBadParameter;
  IPlavexError* err = m_store->DeclareKey(key);
  if (!err) err = m_store->SetValue(key, type, size, data, 0);
  if (err) {
    err->Release();
    return kZrflBadParameter;
  }
  return kZrflOk;
}

ZrflResult CZrPropertyAccessor::GenericGet(uint32_t* block) {
  if (!m_store) return kZrflBadParameter;
  uint8_t* buffer = BufferOf(block);
  uint32_t type = m_store->GetValueType(m_key, 0);
  if (m_key == kZrKeyIptc) {
    // The block's length comes from the IPTC holder; the holder refuses a
    // buffer smaller than the block. A key declared without a block holds
    // nothing to read.
    ZrInfoBlockRequest req = {kZrReqWholeBlock, 0, nullptr};
    ZrflResult r = MapError(m_store->GetValue(m_key, type, sizeof req, &req, 0));
    if (r != kZrflOk) return r;
    if (req.length == 0) return kZrflBadParameter;
    block[kPropWordType] = kZrflValueBytes;
    if (!buffer) {
      block[kPropWordSize] = req.length;
      return kZrflOk;
    }
    req.length = block[kPropWordSize];
    req.data = buffer;
    return MapError(m_store->GetValue(m_key, type, sizeof req, &req, 0));
  }
  uint32_t capacity = block[kPropWordSize];
  uint32_t size = m_store->GetValueSize(m_key, 0);
  // A key declared without a value (an entry of the wrong form or of count
  // 0) answers as a key the store lacks.
  if (size == 0) return kZrflBadParameter;
  block[kPropWordSize] = size;
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  if (size < 5) {
    uint8_t inline4[4] = {0, 0, 0, 0};
    ZrflResult r = MapError(m_store->GetValue(m_key, type, size, inline4, 0));
    if (r == kZrflOk) std::memcpy(&block[kPropWordValue], inline4, 4);
    return r;
  }
  if (!buffer) return kZrflOk;
  if (capacity < size) return kZrflBadParameter;
  return MapError(m_store->GetValue(m_key, type, size, buffer, 0));
}

ZrflResult CZrPropertyAccessor::GenericSet(uint32_t* block) {
  if (!m_store) return kZrflBadParameter;
  uint32_t type = m_store->HasKey(m_key, 0) ? m_store->GetValueType(m_key, 0) : 0;
  if (type == 0) return kZrflBadParameter;
  uint32_t size = block[kPropWordSize];
  if (size < 5) return WriteStored(m_key, type, size, &block[kPropWordValue]);
  uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflOk;
  if (m_key == kZrKeyIptc) {
    ZrInfoBlockRequest req = {kZrReqWholeBlock, size, buffer};
    return WriteStored(m_key, type, sizeof req, &req);
  }
  return WriteStored(m_key, type, size, buffer);
}
