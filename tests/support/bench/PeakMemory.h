// Peak memory that one call adds, for the benchmarks.
#pragma once
#include <functional>

namespace zrtest {

// The resident-set high-water mark is reset before the call and compared
// with the resident set from before; memory first written during the call
// counts. 0 when the system does not let the mark be reset.
double PeakBytes(const std::function<void()>& fn);

}  // namespace zrtest
