/*
 * Puts the process into a locale that prints decimal commas, trying the installed one first and
 * otherwise building it with localedef in a private folder, and leaves a reason in m_problem when
 * neither works.
 */
#include "support/filelib/DecimalCommaLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zrtest {

namespace {
const char kName[] = "de_DE.UTF-8";
}

DecimalCommaLocale::DecimalCommaLocale() {
  if (Select()) return;
  if (std::system("command -v localedef >/dev/null 2>&1") != 0) {
    m_problem = std::string("no ") + kName + " locale and no localedef to make one";
    return;
  }
  // localedef reports warnings with a non-zero code and still writes the
  // locale; whether it is usable is what setlocale says.
  const std::string target = m_folder.File(kName);
  const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
  std::system(command.c_str());
  // Has to be set before the second Select, as setlocale looks there for the new locale.
  m_path.reset(new ScopedEnv("LOCPATH", m_folder.Path().c_str()));
  if (!Select()) m_problem = std::string("localedef could not make ") + kName;
}

DecimalCommaLocale::~DecimalCommaLocale() { std::setlocale(LC_ALL, "C"); }

bool DecimalCommaLocale::Select() {
  if (!std::setlocale(LC_ALL, kName)) return false;
  char text[16];
  // Formatting a number shows what the locale does, which its name alone does not prove.
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  m_active = std::strcmp(text, "1,5") == 0;
  if (!m_active) {
    std::setlocale(LC_ALL, "C");
    m_problem = std::string(kName) + " does not write decimal commas";
  }
  return m_active;
}

}  // namespace zrtest
