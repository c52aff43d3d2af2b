// The ICC profile: the stored bytes, or the default profile of the camera's colour mode when the stored profile is empty.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrIccProfileAccessor : public CZrPropertyAccessor {
 public:
  // The exposure settings' colour-mode field (0 none) that overrides the
  // stored colour mode of the default profile.
  void SetColourModeOverride(uint32_t mode) { m_override = mode; }
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;

 private:
  uint32_t m_override = 0;
};
