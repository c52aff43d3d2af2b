// Sets a locale whose decimal separator is a comma (German) for the whole
// process, as a host that calls setlocale(LC_ALL, "") in Germany does, for
// the life of the object; the C locale comes back afterwards. Where the
// system has no such locale it is made with localedef in a folder of its own
// and found through LOCPATH.
#pragma once
#include <memory>
#include <string>

#include "support/filelib/ScopedEnv.h"
#include "support/filelib/TempFolder.h"

namespace zrtest {

class DecimalCommaLocale {
 public:
  DecimalCommaLocale();
  ~DecimalCommaLocale();
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // Whether the locale is in force (the C library formats 1.5 as "1,5").
  bool Active() const { return m_active; }
  // Why it is not, for the skip message.
  const std::string& Problem() const { return m_problem; }

 private:
  bool Select();

  TempFolder m_folder;
  std::unique_ptr<ScopedEnv> m_path;
  bool m_active = false;
  std::string m_problem;
};

}  // namespace zrtest
