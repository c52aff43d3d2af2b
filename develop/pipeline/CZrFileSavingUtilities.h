// The object all development pipeline objects of a process share: it owns
// the colour-engine cache, the two fixed 12-bit tone tables (square and
// square root), which are filled on first use, and the camera profiles
// built meanwhile. It is a filter watcher by
// its kind but is never registered with a filter.
#pragma once
#include <cstdint>

#include "develop/pipeline/CZrCameraProfileCache.h"
#include "develop/pipeline/CZrProgressDisplayUtils.h"
#include "framework/CPlavexFilterWatcher.h"

class CZrFileSavingUtilities : public CPlavexFilterWatcher, public CZrProgressDisplayUtils {
 public:
  enum { kToneEntries = 4096 };
  // Entry 0 of a table that has not been computed yet.
  enum : uint16_t { kNotComputed = 0xFFFF };

  // Makes the engine cache; Ready() tells whether that worked.
  CZrFileSavingUtilities();
  // Deletes the engine cache.
  ~CZrFileSavingUtilities() override;
  IPlavexError* PlavexFilterNotify(CPlavexFilterBase* filter, long code, void* data) override;

  bool Ready() const { return m_bEngineCache; }
  uint16_t* SquareTable() { return m_square; }
  uint16_t* SquareRootTable() { return m_squareRoot; }
  CZrCameraProfileCache& CameraProfiles() { return m_cameraProfiles; }

 private:
  bool m_bEngineCache;
  uint16_t m_square[kToneEntries];
  uint16_t m_squareRoot[kToneEntries];
  CZrCameraProfileCache m_cameraProfiles;
};
