// Peak memory that one call adds, for the benchmarks.
#pragma once
#include <functional>

namespace zrtest {

// The resident-set high-water mark is reset before the call and compared
// with the resident set from before; memory first written during the call
// counts. 0 when the system does not let the mark be reset.
double PeakBytes(const std::function<void()>& fn);

// A KiB field of the process's status ("VmRSS:", "VmHWM:"); -1 when it
// cannot be read.
long StatusKiB(const char* field);

}  // namespace zrtest
