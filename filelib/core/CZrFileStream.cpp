#include "filelib/core/CZrFileStream.h"

#include <cstring>
#include <new>

#include "zrwin/zrcrt.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {

IPlavexError* StreamError(long code) { return PLAVEX_NEW(zrsrc::kFileStream, 0, code); }

}  // namespace

IPlavexError* CZrFileStream::Create(CZrFileStream** out) {
  if (!out) return StreamError(zrerr::kBadArgument);
  *out = new (std::nothrow) CZrFileStream();
  return *out ? nullptr : StreamError(zrerr::kOutOfMemory);
}

CZrFileStream::~CZrFileStream() {
  IPlavexError* err = Close();
  if (err) err->Release();
}

IPlavexError* CZrFileStream::SetFileName(const PlavexFile* path) {
  if (path) m_path = *path;
  return nullptr;
}

bool CZrFileStream::MapForReading() {
  HANDLE file = CreateFileA(m_path.GetPath(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  m_file = file == INVALID_HANDLE_VALUE ? nullptr : file;
  if (!m_file) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(m_file, &high);
  if (size == INVALID_FILE_SIZE || high != 0) return false;
  m_mapping = CreateFileMappingA(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!m_mapping) return false;
  m_view = static_cast<uint8_t*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
  if (!m_view) return false;
  m_pos = 0;
  m_size = size;
  return true;
}

IPlavexError* CZrFileStream::Open(uint8_t mode) {
  IPlavexError* closed = Close();
  if (closed) closed->Release();
  m_mode = mode;
  if (mode == kModeRead) {
    if (MapForReading()) return nullptr;
    IPlavexError* err = Close();
    if (err) err->Release();
    m_reader = zrwin::fopen(m_path.GetPath(), "rb");
    return m_reader ? nullptr : StreamError(zrerr::kOpenFailed);
  }
  m_writer = zrwin::_fsopen(m_path.GetPath(), "wb", _SH_DENYWR);
  return m_writer ? nullptr : StreamError(zrerr::kOpenFailed);
}

IPlavexError* CZrFileStream::Close() {
  if (m_view) UnmapViewOfFile(m_view);
  m_view = nullptr;
  m_size = 0;
  m_pos = 0;
  if (m_mapping) CloseHandle(m_mapping);
  m_mapping = nullptr;
  if (m_file) CloseHandle(m_file);
  m_file = nullptr;
  if (m_reader) std::fclose(m_reader);
  m_reader = nullptr;
  if (m_writer) std::fclose(m_writer);
  m_writer = nullptr;
  return nullptr;
}

const uint8_t* CZrFileStream::GetDirectPointer() {
  if (!IsMapped() || m_pos > m_size) return nullptr;
  return m_view + m_pos;
}

IPlavexError* CZrFileStream::Read(void* buffer, uint32_t count) {
  if (m_mode == 0) return StreamError(zrerr::kNotAvailable);
  if (IsMapped()) {
    if (m_pos > m_size || count > m_size - m_pos) return StreamError(zrerr::kShortData);
    if (count) std::memcpy(buffer, m_view + m_pos, count);
    m_pos += count;
    return nullptr;
  }
  FILE* f = m_reader ? m_reader : m_writer;
  if (!f) return StreamError(zrerr::kNotAvailable);
  if (count == 0) return nullptr;
  return std::fread(buffer, 1, count, f) == count ? nullptr : StreamError(zrerr::kShortData);
}

IPlavexError* CZrFileStream::Write(const void* data, uint32_t count) {
  if (count == 0) return nullptr;
  if (m_mode == kModeRead) {
    if (IsMapped()) return StreamError(zrerr::kWriteRefused);
    return StreamError(m_reader ? zrerr::kWriteFailed : zrerr::kNotAvailable);
  }
  if (!m_writer) return StreamError(zrerr::kNotAvailable);
  if (std::fwrite(data, 1, count, m_writer) != count || std::fflush(m_writer) != 0) {
    return StreamError(zrerr::kWriteFailed);
  }
  return nullptr;
}

IPlavexError* CZrFileStream::Seek(int32_t offset, int32_t origin) {
  if (IsMapped()) {
    int64_t target;
    switch (origin) {
      case 0:
        if (offset < 0) return StreamError(zrerr::kSeekFailed);
        target = offset;  // past the end allowed; reads there fail
        break;
      case 1:
        target = static_cast<int64_t>(m_pos) + offset;
        if (target < 0 || target > m_size) return StreamError(zrerr::kSeekFailed);
        break;
      case 2:
        target = static_cast<int64_t>(m_size) + offset;
        if (offset > 0 || target < 0) return StreamError(zrerr::kSeekFailed);
        break;
      default:
        return nullptr;
    }
    m_pos = static_cast<uint32_t>(target);
    return nullptr;
  }
  FILE* f = m_reader ? m_reader : m_writer;
  if (!f) return StreamError(zrerr::kNotAvailable);
  return std::fseek(f, offset, origin) == 0 ? nullptr : StreamError(zrerr::kSeekFailed);
}

IPlavexError* CZrFileStream::Tell(int32_t* position) {
  if (!position) return StreamError(zrerr::kBadArgument);
  if (IsMapped()) {
    if (m_pos > 0x7FFFFFFFu) return StreamError(zrerr::kNoPosition);
    *position = static_cast<int32_t>(m_pos);
    return nullptr;
  }
  FILE* f = m_reader ? m_reader : m_writer;
  if (!f) return StreamError(zrerr::kNotAvailable);
  long pos = std::ftell(f);
  if (pos == -1) return StreamError(zrerr::kNoPosition);
  *position = static_cast<int32_t>(pos);
  return nullptr;
}

IPlavexError* CZrFileStream::GetFileTime(struct tm* out) {
  if (!out) return StreamError(zrerr::kBadArgument);
  struct zrwin::_stat st;
  if (zrwin::_stat(m_path.GetPath(), &st) != 0) return StreamError(zrerr::kNoFileInfo);
  time_t created = st.st_ctime;
  struct tm local;
  if (!localtime_r(&created, &local)) return StreamError(zrerr::kNotAvailable);
  *out = local;
  return nullptr;
}

IPlavexError* CZrFileStream::GetFileName(PlavexFile* out) {
  if (!out) return StreamError(zrerr::kBadArgument);
  *out = m_path;
  return nullptr;
}

IPlavexError* CZrFileStream::GetSize(uint32_t* size) {
  if (!size) return StreamError(zrerr::kBadArgument);
  if (IsMapped()) {
    *size = m_size;
    return nullptr;
  }
  struct zrwin::_stat st;
  if (zrwin::_stat(m_path.GetPath(), &st) != 0 || st.st_size < 0) {
    return StreamError(zrerr::kNoFileInfo);
  }
  *size = static_cast<uint32_t>(st.st_size);
  return nullptr;
}
