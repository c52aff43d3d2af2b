// A private copy of the standard profile folder, for tests whose sessions
// write temporary profiles: the environment points at it for the life of
// the object.
#pragma once
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "support/filelib/ScopedEnv.h"
#include "support/filelib/TempFolder.h"

namespace zrtest {

class SessionProfileFolder {
 public:
  SessionProfileFolder()
      : SessionProfileFolder({"ZRsRGB.icm", "ZRAdobe.icm", "ZRNTSC.icm", "ZrCMYK.icm", "ZRGrayG22.icm"}) {}
  // A copy of the named files of the standard folder only.
  explicit SessionProfileFolder(std::initializer_list<const char*> names)
      : m_env("ZRFL_COMMON_FILES_DIR", m_root.Path().c_str()) {
    for (const char* name : names) {
      std::ifstream in(std::string(ZR_TEST_COMMON_FILES_DIR) + "/Zerin/Profiles/" + name, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      m_root.Write(std::string("Zerin/Profiles/") + name, bytes);
    }
  }
  // Names of the files in the profile folder.
  std::vector<std::string> List() const { return m_root.List("Zerin/Profiles"); }
  std::string Profile(const std::string& name) const { return m_root.File("Zerin/Profiles/" + name); }

 private:
  TempFolder m_root;
  ScopedEnv m_env;
};

}  // namespace zrtest
