// Test helper: the code of an error chain (0 for success), releasing it.
#pragma once
#include "plavex/PlavexError.h"

inline long TakeCode(IPlavexError* err) {
  if (!err) return 0;
  long code = err->GetCode();
  err->Release();
  return code;
}
