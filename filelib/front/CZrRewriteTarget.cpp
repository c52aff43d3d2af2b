#include "filelib/front/CZrRewriteTarget.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {
constexpr long kSrc = zrsrc::kFrontEnd;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
constexpr size_t kBufferBytes = 65536;

// Closes a handle that may be invalid when it goes.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
}  // namespace

IPlavexError* CZrRewriteTarget::Create(const PlavexFile& target, CZrRewriteTarget** out) {
  if (!out) return Fail(zrerr::kBadArgument);
  *out = nullptr;
  std::string name = target.GetPath();
  if (name.empty()) return Fail(zrerr::kBadArgument);
  // The file the name leads to is the one replaced: a symbolic link is
  // followed, so the link stays and the file it points to gets the new
  // bytes. An existing file is also the template the new file takes its
  // permissions, owner and group from.
  const HandleCloser existing = {CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  const HANDLE model = existing.handle == INVALID_HANDLE_VALUE ? nullptr : existing.handle;
  if (model) {
    char real[MAX_PATH];
    const DWORD n = GetFinalPathNameByHandleA(model, real, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= MAX_PATH) return Fail(zrerr::kOpenFailed);
    name = real;
  }
  // The new file goes into that file's folder, so that the rename stays on
  // one device and replaces the file in one step.
  const size_t slash = name.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
  CZrRewriteTarget* t = new (std::nothrow) CZrRewriteTarget();
  if (!t) return Fail(zrerr::kOutOfMemory);
  t->m_target = target;
  t->m_replaced = PlavexFile(name.c_str());
  try {
    t->m_buffer.reserve(kBufferBytes);
  } catch (const std::bad_alloc&) {
    delete t;
    return Fail(zrerr::kOutOfMemory);
  }
  // A name of our own, created only if it does not exist, with the replaced
  // file's attributes (a new target gets the folder's usual permissions).
  const uint32_t seed = GetTickCount() ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t));
  for (int attempt = 0; attempt < 64 && t->m_file == INVALID_HANDLE_VALUE; ++attempt) {
    const uint32_t unique = ((seed + static_cast<uint32_t>(attempt) * 40503u) & 0xFFFFu) | 1u;
    if (GetTempFileNameA(folder.c_str(), "Zrw", unique, t->m_temp) == 0) break;
    t->m_file = CreateFileA(t->m_temp, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, model);
    if (t->m_file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  if (t->m_file == INVALID_HANDLE_VALUE) {
    t->m_temp[0] = 0;
    delete t;
    return Fail(zrerr::kOpenFailed);
  }
  *out = t;
  return nullptr;
}

CZrRewriteTarget::~CZrRewriteTarget() { Abandon(); }

void CZrRewriteTarget::Abandon() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  if (m_temp[0]) DeleteFileA(m_temp);
  m_temp[0] = 0;
  m_buffer.clear();
}

IPlavexError* CZrRewriteTarget::Flush() {
  if (m_buffer.empty()) return nullptr;
  if (m_file == INVALID_HANDLE_VALUE) return Fail(zrerr::kNotAvailable);
  DWORD written = 0;
  const bool ok = SetFilePointer(m_file, static_cast<LONG>(m_bufferStart), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                  WriteFile(m_file, m_buffer.data(), static_cast<DWORD>(m_buffer.size()), &written, nullptr) &&
                  written == m_buffer.size();
  m_buffer.clear();
  return ok ? nullptr : Fail(zrerr::kWriteFailed);
}

IPlavexError* CZrRewriteTarget::Commit() {
  if (m_file == INVALID_HANDLE_VALUE) return Fail(zrerr::kNotAvailable);
  IPlavexError* err = Flush();
  // The file ends where the writer left it: a longer try abandoned on the way
  // leaves nothing behind.
  if (!err && (SetFilePointer(m_file, static_cast<LONG>(m_position), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
               !SetEndOfFile(m_file) || !FlushFileBuffers(m_file))) {
    err = Fail(zrerr::kWriteFailed);
  }
  const bool closed = CloseHandle(m_file) != 0;
  m_file = INVALID_HANDLE_VALUE;
  if (!err && !closed) err = Fail(zrerr::kWriteFailed);
  if (!err && !MoveFileExA(m_temp, m_replaced.GetPath(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    err = Fail(zrerr::kWriteFailed);
  }
  if (err) {
    Abandon();
    return err;
  }
  m_temp[0] = 0;
  return nullptr;
}

IPlavexError* CZrRewriteTarget::Write(const void* data, uint32_t count) {
  if (m_file == INVALID_HANDLE_VALUE) return Fail(zrerr::kNotAvailable);
  if (count == 0) return nullptr;
  if (static_cast<uint64_t>(m_position) + count > 0x7FFFFFFFu) return Fail(zrerr::kWriteFailed);
  IPlavexError* err = nullptr;
  // The buffer holds one run of bytes: a write elsewhere flushes it first.
  if (!m_buffer.empty() && m_position != m_bufferStart + m_buffer.size()) err = Flush();
  if (!err && m_buffer.size() + count > kBufferBytes) err = Flush();
  if (err) return err;
  if (m_buffer.empty()) m_bufferStart = m_position;
  if (count >= kBufferBytes) {
    DWORD written = 0;
    if (SetFilePointer(m_file, static_cast<LONG>(m_position), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !WriteFile(m_file, data, count, &written, nullptr) || written != count) {
      return Fail(zrerr::kWriteFailed);
    }
  } else {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_buffer.insert(m_buffer.end(), p, p + count);
  }
  m_position += count;
  if (m_position > m_size) m_size = m_position;
  return nullptr;
}

IPlavexError* CZrRewriteTarget::Read(void* buffer, uint32_t count) {
  if (m_file == INVALID_HANDLE_VALUE) return Fail(zrerr::kNotAvailable);
  IPlavexError* err = Flush();
  if (err) return err;
  if (count == 0) return nullptr;
  DWORD got = 0;
  if (SetFilePointer(m_file, static_cast<LONG>(m_position), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !ReadFile(m_file, buffer, count, &got, nullptr) || got != count) {
    return Fail(zrerr::kShortData);
  }
  m_position += count;
  return nullptr;
}

IPlavexError* CZrRewriteTarget::Seek(int32_t offset, int32_t origin) {
  int64_t target = offset;
  if (origin == 1) target += m_position;
  if (origin == 2) target += m_size;
  if (target < 0 || target > 0x7FFFFFFF) return Fail(zrerr::kSeekFailed);
  m_position = static_cast<uint32_t>(target);
  return nullptr;
}

IPlavexError* CZrRewriteTarget::Tell(int32_t* position) {
  if (!position) return Fail(zrerr::kBadArgument);
  *position = static_cast<int32_t>(m_position);
  return nullptr;
}

IPlavexError* CZrRewriteTarget::GetFileTime(struct tm*) { return Fail(zrerr::kNotAvailable); }

IPlavexError* CZrRewriteTarget::GetFileName(PlavexFile* out) {
  if (!out) return Fail(zrerr::kBadArgument);
  *out = m_target;
  return nullptr;
}

IPlavexError* CZrRewriteTarget::GetSize(uint32_t* size) {
  if (!size) return Fail(zrerr::kBadArgument);
  *size = m_size;
  return nullptr;
}
