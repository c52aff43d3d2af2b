/*
 * Reuses the held profile file while its bytes match and it is intact, and otherwise claims a new
 * one under a numbered name.
 */
#include "develop/pipeline/CZrCameraProfileFile.h"

#include <cstdio>

#include "develop/pipeline/CZLImageAttributes.h"

std::string CZrCameraProfileFile::Keep(const char* folder, const std::vector<uint8_t>& bytes) {
  if (m_file.Holds(bytes.data(), bytes.size()) && m_file.IsIntact()) return m_file.GetPath();
  if (!folder) return std::string();
  const std::string base(folder);
  auto names = [&](uint32_t) {
    uint32_t number = m_serial;
    // Zeroing the number after one use makes further names take fresh serials: 7 gives
    // Zrp_U00000007.icm once.
    m_serial = 0;
    if (number == 0) number = CZLImageAttributes::TakeSerial();
    char name[32];
    std::snprintf(name, sizeof name, "Zrp_U%08u.icm", static_cast<unsigned>(number));
    return base + name;
  };
  return m_file.Claim(names, bytes.data(), bytes.size()) ? m_file.GetPath() : std::string();
}
