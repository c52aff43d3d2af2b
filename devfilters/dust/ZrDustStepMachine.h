// One step of the dust step machines (the detector's and the process
// context's): state 0 answers 1007 with progress 0 of 0, the done state 1
// of 1, a state beyond it nothing; otherwise run does the step, and an
// error returns the machine to state 0.
#pragma once
#include "devfilters/dust/ZrDustErrors.h"

namespace zrdust {

template <class Run>
IPlavexError* MachineStep(long* state, long doneState, long* done, long* total, const Run& run) {
  long d = 0, t = 0;
  if (!done) done = &d;
  if (!total) total = &t;
  if (*state == 0) {
    *done = *total = 0;
    return DUST_FAIL(zrerr::kNotAvailable);
  }
  if (*state == doneState) {
    *done = *total = 1;
    return nullptr;
  }
  if (*state > doneState) return nullptr;
  IPlavexError* err = run(done, total);
  if (!err) return nullptr;
  *state = 0;
  return DUST_ADD(err);
}

}  // namespace zrdust
