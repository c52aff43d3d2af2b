// A file this process keeps in a folder that several processes share: the
// first free name of a numbered series, written by the object and held while
// it lives, so that no other object, of this process or another, claims,
// overwrites or deletes it. Release deletes it. A name is free when no file
// has it or nobody holds its file (a leftover, which is overwritten).
//
// Holding is an exclusive lock on one byte far beyond the data, which
// leaves the data to any reader. After locking, a claim checks that the
// name still leads to the locked file, so a file its holder or a clean-up
// deleted in between is never taken; whoever deletes a file locks it first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zrwin/windows.h"

class CZrClaimedFile {
 public:
  // The full path of attempt i of a claim; an empty path ends the series.
  typedef std::function<std::string(uint32_t attempt)> NameSeries;
  enum : uint32_t { kMaxAttempts = 4096 };

  CZrClaimedFile() = default;
  ~CZrClaimedFile();
  CZrClaimedFile(CZrClaimedFile&& other) noexcept;
  CZrClaimedFile& operator=(CZrClaimedFile&& other) noexcept;
  CZrClaimedFile(const CZrClaimedFile&) = delete;
  CZrClaimedFile& operator=(const CZrClaimedFile&) = delete;

  // Releases what the object holds, then claims the first free name of the
  // series and writes the bytes into its file. Names held by others are
  // passed over; a name that cannot be opened for another reason, a failed
  // write, or kMaxAttempts names all held end the claim with false: nothing
  // is held then, and no file of the claim is left behind.
  bool Claim(const NameSeries& names, const void* bytes, size_t size);
  bool IsHeld() const { return m_file != INVALID_HANDLE_VALUE; }
  // Whether a file is held and its path still leads to it: a file deleted
  // or replaced behind the holds' back no longer is.
  bool IsIntact() const;
  // The held file's path; empty while nothing is held.
  const std::string& GetPath() const { return m_path; }
  // Whether the held file was written with exactly these bytes.
  bool Holds(const void* bytes, size_t size) const;
  // Deletes the held file (its name only while it still leads to it) and
  // lets the name go.
  void Release();

  // Deletes the file at path unless an object holds it; true when deleted.
  static bool DeleteUnheld(const char* path);
  // DeleteUnheld for every file of folder (ending in a separator) whose
  // name matches the wildcard pattern.
  static void DeleteUnheldFiles(const char* folder, const char* pattern);

 private:
  HANDLE m_file = INVALID_HANDLE_VALUE;
  std::string m_path;
  std::vector<uint8_t> m_bytes;
};
