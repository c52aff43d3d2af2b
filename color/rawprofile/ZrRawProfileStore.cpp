/*
 * Runs the builder into a byte vector, compares that vector with whatever file is at the path, and
 * writes and moves a new file into place only when they differ. Building and storing are separate
 * steps, so bytes already made can be stored without a builder. A null error pointer means
 * success. The temporary file is made in the target's own folder, which keeps the last step a
 * plain rename.
 */
#include "color/rawprofile/ZrRawProfileStore.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/base/ZrErrorCodes.h"
#include "zrwin/windows.h"
#include "framework/base/ZrSourceIds.h"

namespace {

constexpr long kSource = zrsrc::kCameraProfile;
const char kWriteError[] = "Error writing profile.";
const char kTempPrefix[] = "Zrp";
constexpr int kTempAttempts = 64;

// The failure as callers see it: the text, the cause's code, the cause
// attached.
IPlavexError* Failure(long line, IPlavexError* cause) {
  IPlavexError* e = IPlavexError::Add(nullptr, kSource, line, cause->GetDomain(), cause->GetCode(), kWriteError);
  return IPlavexError::Add(e, kSource, line, cause);
}

// Makes an error from the bare code first and wraps that, so failures found here have the same
// two-level shape as those from the builder.
IPlavexError* Failure(long line, long code) {
  return Failure(line, IPlavexError::Add(nullptr, kSource, line, 0, code));
}

class CHandle {
 public:
  explicit CHandle(HANDLE h) : m_h(h) {}
  ~CHandle() { Close(); }
  bool Valid() const { return m_h != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_h; }
  // Closes at most once: the handle is reset, so the destructor does nothing after an explicit
  // call. The result matters to the writer, which treats a failed close as a failed write.
  bool Close() {
    if (!Valid()) return true;
    const BOOL ok = CloseHandle(m_h);
    m_h = INVALID_HANDLE_VALUE;
    return ok != FALSE;
  }

 private:
  HANDLE m_h;
};

// Whether the file at path holds exactly these bytes.
bool HoldsBytes(const char* path, const std::vector<uint8_t>& bytes) {
  CHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  DWORD high = 0;
  const DWORD low = GetFileSize(file.Get(), &high);
  // A low half of 0xFFFFFFFF can also be a real size, so only GetLastError tells a failure.
  // Checking the size first also avoids reading a file that cannot match.
  if ((low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || high != 0 || low != bytes.size()) return false;
  std::vector<uint8_t> existing;
  try {
    existing.resize(bytes.size());
  } catch (const std::bad_alloc&) {
    // Running out of memory counts as "not the same", so the caller goes on to write the file
    // afresh.
    return false;
  }
  DWORD read = 0;
  if (!ReadFile(file.Get(), existing.data(), low, &read, nullptr) || read != low) return false;
  return existing == bytes;
}

// Creates a new empty file beside path with a name of its own; its name is
// left in temp.
HANDLE CreateTempBeside(const char* path, char (&temp)[MAX_PATH]) {
  std::string folder(path);
  const size_t cut = folder.find_last_of("\\/");
  // The separator stays on the folder: "a\b.x" gives "a\", and a bare name gives the current
  // directory.
  folder = cut == std::string::npos ? std::string(".\\") : folder.substr(0, cut + 1);
  const UINT start = GetTickCount();
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    // With a non-zero number GetTempFileNameA only forms a name; with 0 it would create the file
    // itself and CREATE_NEW below would then fail. The step spreads the tries: start 65530 gives
    // 65530, then 73449 - 65536 = 7913.
    UINT unique = (start + static_cast<UINT>(attempt) * 7919u) & 0xFFFFu;
    if (unique == 0) unique = 1;
    if (GetTempFileNameA(folder.c_str(), kTempPrefix, unique, temp) == 0) return INVALID_HANDLE_VALUE;
    // CREATE_NEW tests and creates in one step, so another process cannot own the same name. Only
    // a name already in use is tried again; any other failure ends the search.
    HANDLE h = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

IPlavexError* ZrBuildRawProfile(CZrRawProfileBuilder& builder, std::vector<uint8_t>* bytes) {
  if (!bytes) return Failure(__LINE__, zrerr::kBadArgument);
  if (IPlavexError* err = builder.Build()) return Failure(__LINE__, err);
  try {
    bytes->assign(builder.GetSize(), 0);
  } catch (const std::bad_alloc&) {
    return Failure(__LINE__, zrerr::kOutOfMemory);
  }
  if (IPlavexError* err = builder.Write(bytes->data(), static_cast<long>(bytes->size())))
    return Failure(__LINE__, err);
  return nullptr;
}

IPlavexError* ZrStoreProfileBytes(const std::vector<uint8_t>& bytes, const char* path, bool* reused) {
  if (reused) *reused = false;
  if (!path || strnlen(path, MAX_PATH) >= MAX_PATH) return Failure(__LINE__, zrerr::kNoFileInfo);
  // A file of this name may come from another build with other table data:
  // only the same bytes are taken.
  if (HoldsBytes(path, bytes)) {
    if (reused) *reused = true;
    return nullptr;
  }
  char temp[MAX_PATH];
  CHandle file(CreateTempBeside(path, temp));
  if (!file.Valid()) return Failure(__LINE__, zrerr::kOpenFailed);
  DWORD written = 0;
  const bool ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && FlushFileBuffers(file.Get());
  // The file is closed first, even after a failed write, because it was opened without sharing and
  // could be neither renamed nor deleted while open.
  if (!file.Close() || !ok || !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temp);
    return Failure(__LINE__, zrerr::kWriteFailed);
  }
  return nullptr;
}

IPlavexError* ZrStoreRawProfile(CZrRawProfileBuilder& builder, const char* path, bool* reused) {
  if (reused) *reused = false;
  // Checked before building, so that an unusable path does not cost a whole build.
  if (!path || strnlen(path, MAX_PATH) >= MAX_PATH) return Failure(__LINE__, zrerr::kNoFileInfo);
  std::vector<uint8_t> bytes;
  if (IPlavexError* err = ZrBuildRawProfile(builder, &bytes)) return err;
  return ZrStoreProfileBytes(bytes, path, reused);
}
