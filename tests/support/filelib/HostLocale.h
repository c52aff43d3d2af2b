// Sets a host locale for the whole process, as a host that calls
// setlocale(LC_ALL, "") in that country does, for the life of the object;
// the C locale comes back afterwards. Where the system has no such locale it
// is made with localedef in a folder of its own and found through LOCPATH.
#pragma once
#include <memory>
#include <string>

#include "support/filelib/ScopedEnv.h"
#include "support/filelib/TempFolder.h"

namespace zrtest {

class HostLocale {
 public:
  // name as setlocale takes it, made from the definition source in charmap;
  // inForce tells whether the C library then behaves as that locale does.
  HostLocale(const char* name, const char* source, const char* charmap, bool (*inForce)());
  ~HostLocale();
  HostLocale(const HostLocale&) = delete;
  HostLocale& operator=(const HostLocale&) = delete;

  // Whether the locale is in force.
  bool Active() const { return m_active; }
  // Why it is not, for the skip message.
  const std::string& Problem() const { return m_problem; }

 private:
  bool Select();

  std::string m_name;
  bool (*m_inForce)();
  TempFolder m_folder;
  std::unique_ptr<ScopedEnv> m_path;
  bool m_active = false;
  std::string m_problem;
};

}  // namespace zrtest
