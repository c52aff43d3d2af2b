#include "filelib/core/CZrMemoryStream.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

#include <cstring>
#include <new>


namespace {

IPlavexError* StreamError(long code) { return PLAVEX_NEW(zrsrc::kFileStream, 0, code); }

}  // namespace

IPlavexError* CZrMemoryStream::Create(CZrMemoryStream** out) {
  if (!out) return StreamError(zrerr::kBadArgument);
  *out = new (std::nothrow) CZrMemoryStream();
  return *out ? nullptr : StreamError(zrerr::kOutOfMemory);
}

IPlavexError* CZrMemoryStream::SetBuffer(void* data, uint32_t size) {
  m_data = static_cast<uint8_t*>(data);
  m_size = data ? size : 0;
  return nullptr;
}

IPlavexError* CZrMemoryStream::Open(uint8_t) {
  m_open = true;
  m_pos = 0;
  return nullptr;
}

IPlavexError* CZrMemoryStream::Close() {
  m_open = false;
  m_pos = 0;
  return nullptr;
}

const uint8_t* CZrMemoryStream::GetDirectPointer() {
  if (!m_open || !m_data || m_pos > m_size) return nullptr;
  return m_data + m_pos;
}

IPlavexError* CZrMemoryStream::Read(void* buffer, uint32_t count) {
  if (!m_open) return StreamError(zrerr::kNotAvailable);
  if (m_pos > m_size || count > m_size - m_pos) return StreamError(zrerr::kShortData);
  if (count) std::memcpy(buffer, m_data + m_pos, count);
  m_pos += count;
  return nullptr;
}

IPlavexError* CZrMemoryStream::Write(const void* data, uint32_t count) {
  if (!m_open) return StreamError(zrerr::kNotAvailable);
  // The block is the caller's: a write that passes its end writes nothing.
  if (m_pos > m_size || count > m_size - m_pos) return StreamError(zrerr::kWriteFailed);
  if (count) std::memcpy(m_data + m_pos, data, count);
  m_pos += count;
  return nullptr;
}

IPlavexError* CZrMemoryStream::Seek(int32_t offset, int32_t origin) {
  int64_t target;
  if (origin == 0) {
    target = offset;
  } else if (origin == 1) {
    target = static_cast<int64_t>(m_pos) + offset;
  } else {
    return StreamError(zrerr::kNotAvailable);
  }
  if (target < 0 || target > 0xFFFFFFFFll) return StreamError(zrerr::kSeekFailed);
  m_pos = static_cast<uint32_t>(target);
  return nullptr;
}

IPlavexError* CZrMemoryStream::Tell(int32_t* position) {
  if (!position) return StreamError(zrerr::kBadArgument);
  if (m_pos > 0x7FFFFFFFu) return StreamError(zrerr::kNoPosition);
  *position = static_cast<int32_t>(m_pos);
  return nullptr;
}

IPlavexError* CZrMemoryStream::GetFileTime(struct tm*) { return StreamError(zrerr::kNotAvailable); }

IPlavexError* CZrMemoryStream::GetFileName(PlavexFile*) { return StreamError(zrerr::kNotAvailable); }

IPlavexError* CZrMemoryStream::GetSize(uint32_t* size) {
  if (!size) return StreamError(zrerr::kBadArgument);
  *size = m_size;
  return nullptr;
}
