// A process that runs in steps: the session's decode loop drives it.
#pragma once
#include <cstdint>

#include "plavex/PlavexError.h"

class IZrBandProcess {
 public:
  virtual IPlavexError* Step() = 0;
  virtual bool IsDone() = 0;
  virtual void GetProgress(uint32_t* done, uint32_t* total) = 0;

 protected:
  ~IZrBandProcess() {}
};
