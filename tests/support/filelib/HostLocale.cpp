/*
 * Switches the process to a named locale, installed or freshly built by localedef, and accepts it
 * only if the caller's check confirms its behaviour; the destructor returns to the C locale.
 */
#include "support/filelib/HostLocale.h"

#include <clocale>
#include <cstdlib>

namespace zrtest {

HostLocale::HostLocale(const char* name, const char* source, const char* charmap, bool (*inForce)())
    : m_name(name), m_inForce(inForce) {
  if (Select()) return;
  if (std::system("command -v localedef >/dev/null 2>&1") != 0) {
    m_problem = "no " + m_name + " locale and no localedef to make one";
    return;
  }
  // localedef reports warnings with a non-zero code and still writes the
  // locale; whether it is usable is what setlocale says.
  const std::string target = m_folder.File(m_name);
  const std::string command =
      std::string("localedef -i ") + source + " -f " + charmap + " '" + target + "' >/dev/null 2>&1";
  std::system(command.c_str());
  m_path.reset(new ScopedEnv("LOCPATH", m_folder.Path().c_str()));
  // A reason Select has already given is more exact, so it is kept.
  if (!Select() && m_problem.empty()) m_problem = "localedef could not make " + m_name;
}

HostLocale::~HostLocale() { std::setlocale(LC_ALL, "C"); }

bool HostLocale::Select() {
  if (!std::setlocale(LC_ALL, m_name.c_str())) return false;
  m_active = m_inForce();
  if (!m_active) {
    // A locale that fails the check must not stay set for the rest of the process.
    std::setlocale(LC_ALL, "C");
    m_problem = m_name + " does not behave as that locale does";
  }
  return m_active;
}

}  // namespace zrtest
