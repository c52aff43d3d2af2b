// The manager of lens-information objects: told of every change of an
// object's holder count.
#pragma once
#include "devfilters/lens/CZrLensInformation.h"

class CZrLensInformation::IMgr {
 public:
  virtual void OnReferenceChanged(CZrLensInformation* object, long newCount) = 0;

 protected:
  ~IMgr() {}
};
