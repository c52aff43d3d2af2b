// The file of an image's camera profile made with the camera's own tone
// curve: "Zrp_U%08u.icm" in the profile folder, held while the image's
// settings live and deleted with them. Its number is the image's serial
// number, or the next serial numbers where another process holds a name;
// a profile with other bytes takes a new number, so that the colour-engine
// cache, which knows profiles by path, never mistakes the new for the old.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "filelib/core/CZrClaimedFile.h"

class CZrCameraProfileFile {
 public:
  explicit CZrCameraProfileFile(uint32_t serial) : m_serial(serial) {}

  // The path of the held file with exactly these bytes in folder (ending in
  // a backslash); empty when no file can be claimed or written.
  std::string Keep(const char* folder, const std::vector<uint8_t>& bytes);
  // The held file's path; empty while none is held.
  const std::string& GetPath() const { return m_file.GetPath(); }

 private:
  // The number tried first; 0 once it has been used.
  uint32_t m_serial;
  CZrClaimedFile m_file;
};
