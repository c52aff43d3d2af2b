// Selects the library's plain arithmetic forms for the life of a scope (or
// the processor's own forms with false), through the one switch; the switch
// is off again afterwards. Routines choose their form when a transform,
// filter or decoder is set up, so set the form before that.
#pragma once
#include "zrwin/windows.h"

namespace zrtest {
class PlainForms {
 public:
  explicit PlainForms(bool plain = true) { zrwin::SetPlainFormsForTest(plain); }
  ~PlainForms() { zrwin::SetPlainFormsForTest(false); }
  void Set(bool plain) { zrwin::SetPlainFormsForTest(plain); }
  PlainForms(const PlainForms&) = delete;
  PlainForms& operator=(const PlainForms&) = delete;
};
}  // namespace zrtest
