// A hue curve: points on a hue axis, each with a value and a width, an
// overall offset and the editor's display range. Stored as a nested record
// (39 + 24 n bytes, version 2); no table is computed from it.
#pragma once
#include <cstdint>
#include <vector>

#include "develop/CZrLutChannelBase.h"

// One point of the curve; position and value are kept independent of the display range, which only
// scales the view.
struct ZrHuePoint {
  double position = 0.0;  // 0..1
  double value = 0.0;     // -1..1
  double width = 0.0;     // 0..0.5
};

class CZrHueChannel : public CZrLutChannelBase {
 public:
  enum { kVersion = 2 };

  CZrHueChannel(CZrLutGroup* group, uint32_t channelId);
  ~CZrHueChannel() override {}

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();
  bool IsHueChannel() const override { return true; }
  int32_t GetPointCount() const override { return (int32_t)m_points.size(); }
  uint32_t GetModifiedFlags(uint32_t mask) const override;
  void Reset(uint8_t resetBrightness, uint8_t withPoints) override;
  int32_t TrackPointer(IZrCurveView* view, ZrCurvePixel p) override;
  int32_t PointerDown(IZrCurveView* view, ZrCurvePixel p) override;
  int32_t PointerUp(IZrCurveView* view) override;
  int32_t InsertPoint(IZrCurveView* view) override;
  int32_t DeleteCurrentPoint(IZrCurveView* view) override;
  int32_t SelectNextPoint(IZrCurveView* view) override;
  int32_t SelectPreviousPoint(IZrCurveView* view) override;
  int32_t MovePointUp(IZrCurveView* view) override;
  int32_t MovePointDown(IZrCurveView* view) override;
  int32_t MovePointLeft(IZrCurveView* view) override;
  int32_t MovePointRight(IZrCurveView* view) override;
  int32_t DecreaseLowHandle(IZrCurveView* view) override;
  int32_t IncreaseLowHandle(IZrCurveView* view) override;
  // A hue point has one width for both sides, so the high-handle calls change the same value as
  // the low-handle ones.
  int32_t DecreaseHighHandle(IZrCurveView* view) override { return DecreaseLowHandle(view); }
  int32_t IncreaseHighHandle(IZrCurveView* view) override { return IncreaseLowHandle(view); }
  int32_t IncreaseOffset(IZrCurveView* view) override;
  int32_t DecreaseOffset(IZrCurveView* view) override;
  int32_t SetRange(IZrCurveView* view, int32_t range) override;
  void TakeSnapshot() override {}
  virtual bool IsEqual(const CZrHueChannel& other) const;  // 28

  int32_t GetOffsetHandlePosition(IZrCurveView* view) const;
  int32_t GetWidthHandlePosition(IZrCurveView* view) const;

  // Edits made through this reference do not set m_changed, and the caller must keep the points in
  // ascending position, since neighbours are found by index.
  std::vector<ZrHuePoint>& Points() { return m_points; }
  const std::vector<ZrHuePoint>& Points() const { return m_points; }
  // Kept within -1..1 by the step methods; dragging reaches m_range / 3 either way.
  double m_offset = 0.0;
  // 1 to 3; the half height of the area stands for m_range / 3, so range 1 shows values up to
  // 0.333 and range 3 shows the full 1.0. It is a divisor and must not become 0.
  int32_t m_range = 1;
  bool IsChanged() const { return m_changed; }
  int32_t GetTrackingState() const { return m_tracking; }

 private:
  void Show(double x, double y, double w) {
    m_shown[0] = x;
    m_shown[1] = y;
    m_shown[2] = w;
  }
  void ShowCurrent();
  int32_t KeyMoveLeftRight(double dx);
  int32_t CurrentPointEdited();

  std::vector<ZrHuePoint> m_points;
  // Hit code of the element being dragged; 0 means that TrackPointer only does hit testing.
  int32_t m_tracking = 0;
  // Index found by the last hit test inside the hue area, used by PointerDown to place or pick a
  // point.
  int32_t m_nearest = -1;
  // True while a press on the range button still has the pointer over it.
  bool m_pressed = false;
  // True while a point made by the current press is being dragged, so that its width follows the
  // pointer.
  bool m_newPoint = false;
  bool m_changed = false;
  // Position, value and width last put up for display; -1 as width means that no point is shown.
  double m_shown[3] = {0.0, 0.0, 0.0};
};
