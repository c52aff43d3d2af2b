// The C-runtime file functions the library calls with Windows-style paths,
// under their C-runtime names and signatures in namespace zrwin. Paths go
// through zrwin::NativePath; file descriptors are those of this system.
#pragma once
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

// Low-level open flags and modes, with the C runtime's values.
#ifndef _O_RDONLY
#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000
#endif
#ifndef _S_IREAD
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
#endif
#ifndef _S_IFMT
#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFREG 0x8000
#endif
// Sharing flags of _fsopen.
#ifndef _SH_DENYRW
#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
#endif

// The record keeps its times as st_atim, st_mtim and st_ctim; st_atime,
// st_mtime and st_ctime name their seconds, as the system headers arrange.
#ifndef st_mtime
#define st_atime st_atim.tv_sec
#define st_mtime st_mtim.tv_sec
#define st_ctime st_ctim.tv_sec
#endif

namespace zrwin {

// File information as the C runtime's _stat gives it. st_ctime is the file's
// creation time (its birth time where the file system records one, else the
// earlier of its modification and status-change times).
struct _stat {
  unsigned int st_dev;
  unsigned int st_ino;
  unsigned short st_mode;  // _S_IFDIR, _S_IFREG, _S_IREAD, _S_IWRITE bits
  short st_nlink;
  short st_uid;
  short st_gid;
  unsigned int st_rdev;
  long st_size;  // files of 2 GiB or more fail with EOVERFLOW
  struct timespec st_atim;
  struct timespec st_mtim;
  struct timespec st_ctim;
};

// The mode accepts the C runtime's letters; 't' and the Windows-only
// options are dropped. fopen, _fsopen and _open open regular files only: a
// folder, FIFO, device or socket gives EACCES, without waiting on it.
FILE* fopen(const char* path, const char* mode);
// Sharing modes are not enforced on this system.
FILE* _fsopen(const char* path, const char* mode, int shflag);
int _open(const char* path, int oflag, int pmode = _S_IREAD | _S_IWRITE);
int _close(int fd);
int _read(int fd, void* buffer, unsigned int count);
int _write(int fd, const void* buffer, unsigned int count);
long _lseek(int fd, long offset, int origin);
long _tell(int fd);
int _stat(const char* path, struct _stat* buffer);
int remove(const char* path);
int _unlink(const char* path);
int rename(const char* oldName, const char* newName);

}  // namespace zrwin
