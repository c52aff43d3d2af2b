// Peak memory of a call, for the benchmarks: the rise of the resident-set
// high-water mark over the resident set from before.
#pragma once
#include <functional>

namespace zrbench {

// Bytes the call added at its peak; the pages it first touches count. 0
// when the system does not let the mark be reset.
double PeakBytes(const std::function<void()>& fn);

}  // namespace zrbench
