// A host locale whose single-byte case folding differs from the C locale's
// (Turkish in ISO-8859-9: 'i' folds up to a dotted capital, 'I' down to a
// dotless small letter).
#pragma once
#include <cctype>

#include "support/filelib/HostLocale.h"

namespace zrtest {

class DotlessILocale : public HostLocale {
 public:
  DotlessILocale() : HostLocale("tr_TR.ISO-8859-9", "tr_TR", "ISO-8859-9", FoldsIApart) {}

 private:
  static bool FoldsIApart() { return std::toupper('i') != 'I'; }
};

}  // namespace zrtest
