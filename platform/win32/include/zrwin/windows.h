// The Win32 services the library uses, provided over POSIX. This is the one
// header library code includes for them.
//
// Paths handed to the file services may use backslashes; where the exact name
// does not exist, the last component is looked up case-insensitively (see
// zrwin/zrpath.h). All services are thread-safe.
#pragma once
#include <cstdint>

#include "zrwin/wintypes.h"
#include "zrwin/zrabi.h"

// ---- Error codes (GetLastError) and registry results ----
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NOT_OWNER 288L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_FILE_INVALID 1006L
#define ERROR_MAPPED_ALIGNMENT 1132L

// ---- Files ----
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

// Folders, FIFOs, devices and sockets are refused (ERROR_ACCESS_DENIED):
// a path names a file or a folder on the system, and opening never waits.
// An access of 0 opens an existing file for queries only (size, final path,
// use as a template), whatever its permissions allow. A file that the call
// creates with a template handle takes the template file's attributes: its
// permission bits and, where the process may, its owner and group
// (permission bits of a group not taken over, and the set-id bits unless
// both were, are left out); it is created private until then.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// The path of the file a handle is open on, symbolic links resolved (a
// native path with '/'). Returns the length written (without the NUL), the
// size needed (with the NUL) when nBufferLength is too small, or 0 on
// failure (ERROR_FILE_NOT_FOUND once the file has no name that leads to it).
#define FILE_NAME_NORMALIZED 0x0u
#define VOLUME_NAME_DOS 0x0u
DWORD GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags);
// Handles are synchronous. With an OVERLAPPED record the read starts at its
// offset (the file pointer then stands after the bytes read), and an offset
// at or past the end fails with ERROR_HANDLE_EOF; without one a read at the
// end succeeds with 0 bytes.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                     DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL FlushFileBuffers(HANDLE hFile);
// Ends the file at the handle's position (shortening or extending it).
BOOL SetEndOfFile(HANDLE hFile);
DWORD GetFileAttributesA(LPCSTR lpFileName);
BOOL DeleteFileA(LPCSTR lpFileName);
// Renames a file or folder. With MOVEFILE_REPLACE_EXISTING a file of the new
// name is replaced in one step (a folder of that name is not: access
// denied); without it an existing name fails with ERROR_ALREADY_EXISTS.
// MOVEFILE_WRITE_THROUGH returns once the rename has reached the disk.
// Moves across devices fail with ERROR_NOT_SAME_DEVICE.
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_WRITE_THROUGH 0x00000008u
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
// Returns the length written (without the NUL), or the size needed (with the
// NUL) when nBufferLength is too small, or 0 on failure. The result uses '/'.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);

// ---- Read-only file mapping ----
// A view holds a copy of the file's bytes, read when the view is made: a
// file changed or cut short afterwards never faults an access to the view.
// A file that cannot be read whole then fails the view.
#define PAGE_READONLY 0x02u
#define FILE_MAP_READ 0x0004u
HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName);
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);

// ---- File locks and file identity ----
// Byte-range locks belong to the handle's open file, not to the process:
// two handles of one process conflict as those of two processes do, and
// closing one handle drops only its own locks (closing the last handle of a
// file drops them all). The locks are advisory: they hinder other locks,
// not reading or writing; on the system a locked range cannot be read
// through other handles, so lock ranges beyond a file's data to keep both
// alike. An exclusive lock needs write access and a shared one read access
// (ERROR_ACCESS_DENIED); a range of 0 bytes or one reaching 2^63 is refused
// (ERROR_INVALID_PARAMETER). A conflict fails at once with
// ERROR_LOCK_VIOLATION under LOCKFILE_FAIL_IMMEDIATELY and is waited out
// otherwise. The range's offset is that of the OVERLAPPED record.
#define ERROR_LOCK_VIOLATION 33L
#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001u
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002u
BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                DWORD nNumberOfBytesToLockHigh, LPOVERLAPPED lpOverlapped);
// Unlocking a range that holds no lock of the handle succeeds.
BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh,
                  LPOVERLAPPED lpOverlapped);
typedef struct _BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION;
typedef BY_HANDLE_FILE_INFORMATION* LPBY_HANDLE_FILE_INFORMATION;
// The volume serial number and the file index together name the file: two
// handles with equal ones are handles of one file. A file deleted while
// open has no links.
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);

// ---- Virtual memory ----
// Regions are reserved and committed in one call (no address given) and come
// zero-filled and resident; large regions are backed by the system's large
// pages where it has them, each made resident when first touched. A
// committed range can be decommitted page by page (its pages go back to the
// system; the range reads as zeros afterwards), and the whole region
// released by its base address with size 0.
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define PAGE_READWRITE 0x04u
LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);
// The size of the large pages that back large regions (a multiple of the
// page size): decommitting whole large pages keeps them from being split.
SIZE_T GetLargePageMinimum();

// ---- File search ('*' and '?' wildcards in the last component) ----
typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// ---- Temporary files ----
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// lpTempFileName must hold MAX_PATH characters.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);

// ---- Handles, named mutexes ----
BOOL CloseHandle(HANDLE hObject);
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL ReleaseMutex(HANDLE hMutex);

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
void Sleep(DWORD dwMilliseconds);

// ---- Critical sections (recursive for the owning thread) ----
typedef struct _CRITICAL_SECTION {
  // Storage of the underlying recursive mutex; opaque to callers.
  alignas(8) unsigned char Opaque[48];
  LONG Initialized;
  DWORD SpinCount;
} CRITICAL_SECTION;
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Deleting a section that is not initialised (or already deleted) does nothing.
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---- System information ----
#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u
typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA;
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;
// Fails (ERROR_INSUFFICIENT_BUFFER) unless dwOSVersionInfoSize is set to at
// least sizeof(OSVERSIONINFOA), as the system does.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);

#define PROCESSOR_ARCHITECTURE_INTEL 0u
#define PROCESSOR_INTEL_PENTIUM 586u
typedef struct _SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO;
typedef SYSTEM_INFO* LPSYSTEM_INFO;
void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);

// Byte counts are clamped to what a DWORD holds.
typedef struct _MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;
  DWORD dwAvailPageFile;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
} MEMORYSTATUS;
typedef MEMORYSTATUS* LPMEMORYSTATUS;
void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);

// ---- Time ----
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
DWORD GetTickCount();

// ---- Registry (the values the library reads, taken from the environment) ----
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))
#define KEY_QUERY_VALUE 0x0001u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_READ 0x20019u
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult);
LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData);
LSTATUS RegCloseKey(HKEY hKey);

// ---- Modules loaded at run time ----
// Only the folder of the module that contains these services is searched;
// names with a folder part are refused. "name.dll" is also tried as
// "name.so" and "libname.so". "KERNEL32.dll" is the system module, whose
// exported services GetProcAddress finds by name.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);

// ---- Strings ----
int lstrlenA(LPCSTR lpString);
int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2);

namespace zrwin {

// ---- Processor features (CPUID function 1, EDX) ----
enum : DWORD {
  kCpuMMX = 1u << 23,
  kCpuSSE = 1u << 25,
  kCpuSSE2 = 1u << 26,
};
// The feature bits of CPUID function 1 (EDX); 0 when CPUID is unavailable.
DWORD CpuFeatures();
inline bool CpuHasMMX() { return (CpuFeatures() & kCpuMMX) != 0; }
inline bool CpuHasSSE() { return (CpuFeatures() & kCpuSSE) != 0; }
inline bool CpuHasSSE2() { return (CpuFeatures() & kCpuSSE2) != 0; }

// Tests only: the library's one switch for the plain arithmetic forms. While
// on, CpuFeatures reports neither MMX nor SSE nor SSE2, so every routine chosen
// when a transform, filter or decoder is set up takes its plain form.
void SetPlainFormsForTest(bool on);

// Tests only: replaces the source of QueryPerformanceCounter (ticks at the
// frequency QueryPerformanceFrequency reports); null restores the clock.
void SetPerformanceCounterSourceForTest(uint64_t (*source)());

}  // namespace zrwin
