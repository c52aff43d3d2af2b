// A scale stage of the development chain: the exported scale filter, which
// decides whether it passes its source through when its target size is set,
// from the source's size at that moment. The settings step sets a stage
// before the filters in front of it (crop, transform) are configured, so
// once the chain is complete it has each stage follow its source's size as
// it then is.
#pragma once
#include "framework/display/CPlavexFilterScale.h"

class CZrScaleStage : public CPlavexFilterScale {
 public:
  CZrScaleStage(IPlavexManager* manager, long method) : CPlavexFilterScale(manager, method) {}

  bool IsPassThrough() const { return m_bPassThrough; }
  // An enabled stage in size mode whose pass-through no longer says whether
  // its first source has the target size sets its size again (notifying the
  // change), so that it decides on the source as it is now. Stages that
  // agree, factor mode and a stage without a source are left alone.
  IPlavexError* FollowSourceSize();
};
