// The curve editor's view, supplied by the caller: the geometry and settings
// the channels read, and the tracking notifications they send.
#pragma once
#include <cstdint>

struct ZrViewRect {
  int32_t left, top, right, bottom;  // right and bottom exclusive
  bool Contains(int32_t x, int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
};

struct ZrPickSettings {
  int32_t sliderTolerance;  // pixels, slider handles
  int32_t offsetTolerance;  // pixels, hue offset handle
};

struct ZrCurvePixel {
  int32_t x, y;
};

class IZrCurveView {
 public:
  virtual ~IZrCurveView() {}
  virtual const ZrPickSettings* GetPickSettings() = 0;
  virtual void BeginTracking(int32_t code) = 0;
  virtual void TrackingChanged(int32_t code) = 0;
  virtual int32_t EndTracking(int32_t code) = 0;

  ZrViewRect curveArea = {0, 0, 0, 0};
  ZrViewRect inputSlider = {0, 0, 0, 0};
  ZrViewRect outputSlider = {0, 0, 0, 0};
  ZrViewRect hueArea = {0, 0, 0, 0};
  ZrViewRect offsetSlider = {0, 0, 0, 0};
  ZrViewRect widthSlider = {0, 0, 0, 0};
  ZrViewRect rangeButton = {0, 0, 0, 0};
  int32_t pickTolerance = 0;
  uint8_t xInInputLevels = 0;
  uint8_t yInOutputLevels = 0;
  double curveVerticalStep = 0.0;
  double curveHorizontalStep = 0.0;
  double hueVerticalStep = 0.0;
  double hueHorizontalStep = 0.0;
};

// Hit and tracking codes of the curve editor.
enum ZrCurveHit : int32_t {
  kZrHitNothing = 0,
  kZrHitArea = 1,
  kZrHitPoint = 2,
  kZrHitCurrentPoint = 4,
  kZrHitInputBlack = 0x10,
  kZrHitGamma = 0x20,
  kZrHitInputWhite = 0x40,
  kZrHitOffset = 0x80,
  kZrHitWidth = 0x100,
  kZrHitRange = 0x200,
  kZrHitOutputBlack = 0x400,
  kZrHitOutputWhite = 0x800,
};
