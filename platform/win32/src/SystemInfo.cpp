// System version, processors, memory status and processor features.
#include <atomic>
#include <cpuid.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "zrwin/windows.h"

namespace {

// Answers Win32 queries about the system from what the host offers: sysconf, the cpuid instruction
// and files under /proc. GetVersionExA, GetSystemInfo and GlobalMemoryStatus each fill a structure
// the caller owns and can be called in any order. GlobalMemoryStatus gets its figures through
// ReadMemInfo as 64-bit byte counts and narrows them with ClampToDword only when storing them. The
// state kept between calls is in CpuFeatures: a cached feature word and the flag that
// SetPlainFormsForTest sets to hide part of it.
DWORD ClampToDword(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v); }

// A field of /proc/meminfo in bytes; false when it is missing.
bool ReadMemInfo(const char* field, unsigned long long* bytes) {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) return false;
  char line[256];
  const size_t len = std::strlen(field);
  bool found = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long long kib = 0;
    // The colon must follow the name directly, so a field that is only the start of a longer name
    // does not match. On failure *bytes is left untouched, so callers set it to 0 first.
    if (std::strncmp(line, field, len) == 0 && line[len] == ':' &&
        std::sscanf(line + len + 1, "%llu", &kib) == 1) {
      *bytes = kib * 1024ull;
      found = true;
      break;
    }
  }
  std::fclose(f);
  return found;
}

// The user address space of a 32-bit process on the system.
constexpr DWORD kTotalVirtual = 0x7FFE0000u;

}  // namespace

// The platform is reported as the NT family, version 5.1.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  // The caller must set the size field before the call; a larger size passes, but only the
  // OSVERSIONINFOA fields are written.
  if (lpVersionInformation == nullptr || lpVersionInformation->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  lpVersionInformation->dwMajorVersion = 5;
  lpVersionInformation->dwMinorVersion = 1;
  lpVersionInformation->dwBuildNumber = 2600;
  lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(lpVersionInformation->szCSDVersion, 0, sizeof lpVersionInformation->szCSDVersion);
  return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (lpSystemInfo == nullptr) return;
  std::memset(lpSystemInfo, 0, sizeof *lpSystemInfo);
  long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure, which becomes one processor.
  if (processors < 1) processors = 1;
  if (processors > 32) processors = 32;  // the mask has 32 bits
  const long page = ::sysconf(_SC_PAGESIZE);
  lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  lpSystemInfo->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096u;
  lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x00010000u));
  lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFEFFFFu));
  // Four processors give (1 << 4) - 1 = 0xF. A count of 32 has its own branch because shifting a
  // 32-bit value by 32 is undefined.
  lpSystemInfo->dwActiveProcessorMask =
      processors >= 32 ? ~static_cast<DWORD_PTR>(0) : ((static_cast<DWORD_PTR>(1) << processors) - 1);
  lpSystemInfo->dwNumberOfProcessors = static_cast<DWORD>(processors);
  lpSystemInfo->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  lpSystemInfo->dwAllocationGranularity = 65536;
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Without this cpuid leaf, level and revision keep the zeros from the memset.
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    unsigned family = (a >> 8) & 0xF;
    unsigned model = (a >> 4) & 0xF;
    if (family == 0xF) family += (a >> 20) & 0xFF;
    // Signature 0x906EA has family 6, model 0xE and extended model 9, so the model becomes 0x9E
    // and the revision 0x9E0A.
    if (family == 6 || family >= 0xF) model |= ((a >> 16) & 0xF) << 4;
    lpSystemInfo->wProcessorLevel = static_cast<WORD>(family);
    lpSystemInfo->wProcessorRevision = static_cast<WORD>((model << 8) | (a & 0xF));
  }
}

// Physical memory from /proc/meminfo (MemAvailable, or MemFree where the
// kernel lacks it); page file from the swap figures.
void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
  if (lpBuffer == nullptr) return;
  unsigned long long total = 0, avail = 0, swapTotal = 0, swapFree = 0;
  ReadMemInfo("MemTotal", &total);
  if (!ReadMemInfo("MemAvailable", &avail)) ReadMemInfo("MemFree", &avail);
  // Keeps the unsigned total - avail below from wrapping, also when MemTotal was not found and
  // total is 0.
  if (avail > total) avail = total;
  ReadMemInfo("SwapTotal", &swapTotal);
  ReadMemInfo("SwapFree", &swapFree);
  lpBuffer->dwLength = sizeof(MEMORYSTATUS);
  // Worked out before clamping, so it holds above 4 GiB: 8 GiB total with 2 GiB available gives
  // 75.
  lpBuffer->dwMemoryLoad = total == 0 ? 0 : static_cast<DWORD>((total - avail) * 100 / total);
  lpBuffer->dwTotalPhys = ClampToDword(total);
  lpBuffer->dwAvailPhys = ClampToDword(avail);
  lpBuffer->dwTotalPageFile = ClampToDword(total + swapTotal);
  lpBuffer->dwAvailPageFile = ClampToDword(avail + swapFree);
  lpBuffer->dwTotalVirtual = kTotalVirtual;
  unsigned long long used = 0;
  // The first number in statm is the process's virtual size in pages; if it can't be read, the
  // whole address space counts as available.
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long long pages = 0;
    if (std::fscanf(f, "%llu", &pages) == 1) {
      const long page = ::sysconf(_SC_PAGESIZE);
      used = pages * static_cast<unsigned long long>(page > 0 ? page : 4096);
    }
    std::fclose(f);
  }
  lpBuffer->dwAvailVirtual = used >= kTotalVirtual ? 0 : static_cast<DWORD>(kTotalVirtual - used);
}

namespace zrwin {

namespace {
std::atomic<bool> g_plainForms{false};
}

DWORD CpuFeatures() {
  static const DWORD features = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) ? static_cast<DWORD>(d) : 0u;
  }();
  // The mask is applied on each call, not to the cached word, so the flag can be switched back and
  // forth.
  return g_plainForms.load(std::memory_order_relaxed) ? (features & ~(kCpuMMX | kCpuSSE | kCpuSSE2))
                                                      : features;
}

void SetPlainFormsForTest(bool on) { g_plainForms.store(on, std::memory_order_relaxed); }

}  // namespace zrwin
