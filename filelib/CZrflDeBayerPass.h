// The decode step's De-Bayer pass: the camera body's mosaic in the session's
// head image is developed eagerly, one tile per step, by the De-Bayer filter
// of the session's method, configured from the file's metadata, into a new
// image that then replaces the head image.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "filelib/ZrflSessionView.h"

class CDeBayerBase;
class IPlavexManager;

class CZrflDeBayerPass {
 public:
  // De-Bayer methods of a session's output: the filter each one runs.
  enum : int32_t { kNone = 0, kStandard = 3, kHighQuality = 4, kHalfSize = 5 };

  // Progress per developed tile (done, total); a non-zero answer stops the
  // pass and is returned.
  using Progress = std::function<int32_t(uint32_t done, uint32_t total)>;

  // Runs the pass for *view.debayerMethod. On success the developed image is
  // the head image; on failure or a stop the head image stays, the method is
  // cleared and the result is 1 (no filter or image), 8 (the set-up refused),
  // a mapped framework error or the progress answer.
  static int32_t Run(const ZrflSessionView& view, const Progress& progress);
  // The filter of a method, set up as the pass runs it before the metadata
  // is applied (the half filter halves both sides); null for another
  // method or without memory.
  static std::unique_ptr<CDeBayerBase> MakeFilter(IPlavexManager* manager, int32_t method);
};
