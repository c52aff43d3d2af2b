// The host's progress callback for tests: every call is recorded, and a
// chosen call gets a chosen answer (0 continues, any other value stops).
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "zrwin/zrabi.h"

namespace zrtest {

struct ProgressLog {
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  size_t stopAt = static_cast<size_t>(-1);
  int32_t answer = 0;

  // The callback; the user value is the log's address.
  static int32_t ZR_STDCALL Record(uint32_t step, uint32_t total, uint32_t user) {
    ProgressLog* log = ZrWordToPtr<ProgressLog>(user);
    log->calls.emplace_back(step, total);
    return log->calls.size() - 1 == log->stopAt ? log->answer : 0;
  }
};

}  // namespace zrtest
