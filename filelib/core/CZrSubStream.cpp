#include "filelib/core/CZrSubStream.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"


namespace {

IPlavexError* WindowError(long code) { return PLAVEX_NEW(zrsrc::kValueHolder, 0, code); }

}  // namespace

IPlavexError* CZrSubStream::CheckInside() {
  int32_t pos = 0;
  IPlavexError* err = m_parent->Tell(&pos);
  if (err) return PLAVEX_ADD(zrsrc::kValueHolder, err);
  if (pos < 0 || static_cast<uint32_t>(pos) < m_base) return WindowError(zrerr::kSeekFailed);
  return nullptr;
}

IPlavexError* CZrSubStream::Read(void* buffer, uint32_t count) {
  IPlavexError* err = CheckInside();
  if (err) return err;
  return m_parent->Read(buffer, count);
}

IPlavexError* CZrSubStream::Write(const void* data, uint32_t count) {
  IPlavexError* err = CheckInside();
  if (err) return err;
  return m_parent->Write(data, count);
}

IPlavexError* CZrSubStream::Seek(int32_t offset, int32_t origin) {
  if (origin == 0) {
    int64_t target = static_cast<int64_t>(offset) + m_base;
    if (offset < 0 || target > 0x7FFFFFFF) return WindowError(zrerr::kSeekFailed);
    return m_parent->Seek(static_cast<int32_t>(target), 0);
  }
  return m_parent->Seek(offset, origin);
}

IPlavexError* CZrSubStream::Tell(int32_t* position) {
  if (!position) return WindowError(zrerr::kBadArgument);
  int32_t pos = 0;
  IPlavexError* err = m_parent->Tell(&pos);
  if (err) return PLAVEX_ADD(zrsrc::kValueHolder, err);
  int64_t inside = static_cast<int64_t>(pos) - m_base;
  *position = static_cast<int32_t>(inside);
  if (inside < 0) return WindowError(zrerr::kSeekFailed);
  return nullptr;
}

IPlavexError* CZrSubStream::GetFileTime(struct tm* out) { return m_parent->GetFileTime(out); }

IPlavexError* CZrSubStream::GetFileName(PlavexFile* out) { return m_parent->GetFileName(out); }

IPlavexError* CZrSubStream::GetSize(uint32_t* size) {
  if (!size) return WindowError(zrerr::kBadArgument);
  uint32_t parentSize = 0;
  IPlavexError* err = m_parent->GetSize(&parentSize);
  if (err) return PLAVEX_ADD(zrsrc::kValueHolder, err);
  if (parentSize < m_base) {
    *size = 0;
    return WindowError(zrerr::kShortData);
  }
  *size = parentSize - m_base;
  return nullptr;
}
