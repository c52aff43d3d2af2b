// A host locale whose decimal separator is a comma (German).
#pragma once
#include <cstdio>
#include <cstring>

#include "support/filelib/HostLocale.h"

namespace zrtest {

class DecimalCommaLocale : public HostLocale {
 public:
  DecimalCommaLocale() : HostLocale("de_DE.UTF-8", "de_DE", "UTF-8", WritesDecimalCommas) {}

 private:
  static bool WritesDecimalCommas() {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::strcmp(text, "1,5") == 0;
  }
};

}  // namespace zrtest
