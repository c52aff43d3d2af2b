// A data destination that records every change notification it receives.
#pragma once
#include <vector>

#include "plavex/Plavex.h"

namespace zrtest {

class NotifyRecorder : public IPlavexDataDestination {
 public:
  struct Entry {
    const IPlavexDataSource* source;
    long code;
    void* data;
    PlavexRect rect;                           // copy for code 0
    IPlavexDataDestination::ChangeSize size;   // copy for code 1
    IPlavexDataDestination::ChangeTransform xform;  // copy for code 4
  };

  IPlavexError* PlavexNotify(const IPlavexDataSource* source, long code, void* data) override;

  std::vector<Entry> entries;
  // When set, every notification answers this error code (domain 0).
  long failCode = 0;
};

}  // namespace zrtest
