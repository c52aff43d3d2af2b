// Modules loaded at run time. They are looked up only in the folder of the
// module that contains these services, never on a search path.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Ascii.h"
#include "zrwin/windows.h"
#include "zrwin/zrpath.h"

namespace {

// The system module: its handle is this object's address.
char g_kernel32;
HMODULE Kernel32Handle() { return static_cast<HMODULE>(&g_kernel32); }

struct ProcEntry {
  const char* name;
  FARPROC proc;
};

// The services of the system module that are looked up by name.
const ProcEntry kKernel32Procs[] = {
    {"TryEnterCriticalSection", reinterpret_cast<FARPROC>(&TryEnterCriticalSection)},
    {"InitializeCriticalSectionAndSpinCount", reinterpret_cast<FARPROC>(&InitializeCriticalSectionAndSpinCount)},
    {"SetCriticalSectionSpinCount", reinterpret_cast<FARPROC>(&SetCriticalSectionSpinCount)},
};

bool IsKernel32(const std::string& name) {
  return zrwin::detail::CompareNoCase(name.c_str(), "kernel32.dll") == 0 ||
         zrwin::detail::CompareNoCase(name.c_str(), "kernel32") == 0;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && zrwin::detail::CompareNoCase(s.c_str() + s.size() - n, suffix) == 0;
}

// The folder (with a trailing '/') of the object file that holds this code.
std::string OwnFolder() {
  Dl_info info;
  std::string file;
  if (dladdr(reinterpret_cast<void*>(&Kernel32Handle), &info) != 0 && info.dli_fname != nullptr &&
      std::strchr(info.dli_fname, '/') != nullptr) {
    file = info.dli_fname;
  } else {
    // The main program: its own path.
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), PATH_MAX);
    if (n <= 0) return std::string();
    file.assign(buf.data(), static_cast<size_t>(n));
  }
  char resolved[PATH_MAX];
  if (::realpath(file.c_str(), resolved) != nullptr) file = resolved;
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// Handles handed out by LoadLibraryA, once per successful call, so that a
// stale or foreign handle is refused rather than passed to the loader.
struct LoadedModules {
  std::mutex lock;
  std::multiset<void*> handles;
};

LoadedModules& Loaded() {
  static LoadedModules* modules = new LoadedModules;  // outlives static destructors
  return *modules;
}

bool IsLoaded(void* handle) {
  LoadedModules& m = Loaded();
  std::lock_guard<std::mutex> guard(m.lock);
  return m.handles.count(handle) != 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// "name.dll" is tried as it stands, then as "name.so" and "libname.so",
// each matched case-insensitively in the folder.
HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr || *lpLibFileName == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string name(lpLibFileName);
  if (IsKernel32(name)) return Kernel32Handle();
  if (name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const std::string folder = OwnFolder();
  if (folder.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::vector<std::string> candidates{name};
  if (EndsWithNoCase(name, ".dll")) {
    const std::string stem = name.substr(0, name.size() - 4);
    candidates.push_back(stem + ".so");
    candidates.push_back("lib" + stem + ".so");
  }
  for (const std::string& candidate : candidates) {
    const std::string path = zrwin::NativePath((folder + candidate).c_str());
    if (!IsRegularFile(path)) continue;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
      try {
        LoadedModules& m = Loaded();
        std::lock_guard<std::mutex> guard(m.lock);
        m.handles.insert(handle);
      } catch (...) {
        ::dlclose(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      return static_cast<HMODULE>(handle);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);  // present but not loadable
    return nullptr;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (hModule == nullptr || lpProcName == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (hModule == Kernel32Handle()) {
    for (const ProcEntry& e : kKernel32Procs) {
      if (std::strcmp(e.name, lpProcName) == 0) return e.proc;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (!IsLoaded(hModule)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ::dlerror();
  void* sym = ::dlsym(hModule, lpProcName);
  if (sym == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

BOOL FreeLibrary(HMODULE hLibModule) {
  if (hLibModule == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (hLibModule == Kernel32Handle()) return TRUE;
  {
    LoadedModules& m = Loaded();
    std::lock_guard<std::mutex> guard(m.lock);
    auto it = m.handles.find(hLibModule);
    if (it == m.handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    m.handles.erase(it);
  }
  if (::dlclose(hLibModule) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
