// The curve editor's model: hit testing, tracking, insertion and deletion,
// through a test view that records its notifications.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "develop/CZrHueChannel.h"
#include "develop/CZrLutGroup.h"

namespace {

class TestView : public IZrCurveView {
 public:
  TestView() {
    curveArea = {0, 0, 101, 101};  // x = px / 100, y = (100 - py) / 100
    inputSlider = {0, 110, 101, 120};
    outputSlider = {110, 0, 120, 101};
    hueArea = {0, 200, 100, 300};  // centre row 250, half height 50
    offsetSlider = {110, 200, 120, 300};
    widthSlider = {0, 310, 100, 320};
    rangeButton = {200, 0, 220, 20};
    pickTolerance = 3;
    xInInputLevels = 1;
    yInOutputLevels = 1;
    curveVerticalStep = 0.05;
    curveHorizontalStep = 0.05;
    hueVerticalStep = 0.1;
    hueHorizontalStep = 0.1;
    pick = {3, 3};
  }
  const ZrPickSettings* GetPickSettings() override { return &pick; }
  void BeginTracking(int32_t code) override { log.push_back("begin " + std::to_string(code)); }
  void TrackingChanged(int32_t code) override { log.push_back("change " + std::to_string(code)); }
  int32_t EndTracking(int32_t code) override {
    log.push_back("end " + std::to_string(code));
    return code;
  }
  ZrPickSettings pick;
  std::vector<std::string> log;
};

const ZrRGB kBlack = {0, 0, 0};

void SetPoints(CZrLutChannel& c, std::initializer_list<std::pair<double, double>> pts) {
  c.Reset(0, 0);
  for (auto& p : pts) c.AddPoint(p.first, p.second);
}

double PointX(const CZrLutChannel& c, int i) {
  double x = 0;
  c.GetPoint(i, &x, nullptr);
  return x;
}

}  // namespace

TEST(CurveEditing, ClickOnTheAreaInsertsAndTracks) {
  TestView v;
  CZrLutChannel c(nullptr, 0, kBlack, kBlack, kBlack);
  EXPECT_EQ(c.PointerDown(&v, {50, 40}), 4);
  ASSERT_EQ(c.GetPointCount(), 3);
  EXPECT_EQ(c.GetCurrentPoint(), 1);
  double x, y;
  c.GetPoint(1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 0.5);
  EXPECT_DOUBLE_EQ(y, 0.6);
  EXPECT_EQ(c.TrackPointer(&v, {55, 30}), 4);
  c.GetPoint(1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 0.55);
  EXPECT_DOUBLE_EQ(y, 0.7);
  EXPECT_EQ(c.PointerUp(&v), 4);
  EXPECT_EQ(v.log, (std::vector<std::string>{"begin 4", "change 4", "change 4", "end 4"}));
  EXPECT_EQ(c.PointerUp(&v), 0);
  EXPECT_TRUE(c.IsChanged());
}

TEST(CurveEditing, PassingANeighbourNeedsAWideEnoughGap) {
  TestView v;
  CZrLutChannel c(nullptr, 0, kBlack, kBlack, kBlack);
  SetPoints(c, {{0, 0}, {0.3, 0.3}, {0.31, 0.5}, {0.6, 0.6}, {1, 1}});
  EXPECT_EQ(c.PointerDown(&v, {60, 40}), 4);
  EXPECT_EQ(c.GetCurrentPoint(), 3);
  // The gap between 0.3 and 0.31 is too narrow: the point stops 0.01 short.
  c.TrackPointer(&v, {30, 40});
  EXPECT_EQ(c.GetCurrentPoint(), 3);
  EXPECT_NEAR(PointX(c, 3), 0.32, 1e-12);
  // Further left it lands in the wide gap between 0 and 0.3.
  c.TrackPointer(&v, {20, 40});
  EXPECT_EQ(c.GetCurrentPoint(), 1);
  EXPECT_DOUBLE_EQ(PointX(c, 1), 0.2);
  EXPECT_DOUBLE_EQ(PointX(c, 2), 0.3);
  c.PointerUp(&v);
}

TEST(CurveEditing, PullingAPointOutDeletesItButNeverTheLastTwo) {
  TestView v;
  CZrLutChannel c(nullptr, 0, kBlack, kBlack, kBlack);
  SetPoints(c, {{0, 0}, {0.5, 0.5}, {1, 1}});
  EXPECT_EQ(c.PointerDown(&v, {50, 50}), 4);
  EXPECT_EQ(c.TrackPointer(&v, {50, 121}), 0);  // 21 pixels below the area
  EXPECT_EQ(c.GetPointCount(), 2);
  EXPECT_EQ(c.GetTrackingState(), 0);
  EXPECT_EQ(v.log.back(), "end 4");
  // With two points left the point only follows, clamped.
  EXPECT_EQ(c.PointerDown(&v, {100, 0}), 4);
  EXPECT_EQ(c.TrackPointer(&v, {100, 130}), 4);
  EXPECT_EQ(c.GetPointCount(), 2);
  c.PointerUp(&v);

  // A hue point goes even when it is the only one.
  CZrHueChannel h(nullptr, 4);
  h.Points().push_back({0.5, 0.0, 0.2});
  EXPECT_EQ(h.PointerDown(&v, {50, 249}), 4);
  EXPECT_EQ(h.TrackPointer(&v, {50, 249 + 65}), 0);
  EXPECT_EQ(h.GetPointCount(), 0);
}

TEST(CurveEditing, GammaCompensationPlacesThePointBelowThePointer) {
  TestView v;
  v.yInOutputLevels = 0;
  CZrLutGroup g;
  CZrLutChannel& c = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  SetPoints(c, {{0, 0}, {0.5, 0.5}, {1, 1}});
  c.SetGamma(2.0);
  c.PointerDown(&v, {50, 50});
  c.TrackPointer(&v, {25, 50});
  double x, y;
  c.GetPoint(1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 0.25);
  EXPECT_DOUBLE_EQ(y, 0.5 - (std::sqrt(0.25) - 0.25));
  // The curve as drawn passes the pointer.
  double t[5];
  c.GenerateLutFullRange(t, 8, 5, 0, CZrLutChannel::kCurve | CZrLutChannel::kGamma, 1.0);
  EXPECT_DOUBLE_EQ(t[1], 0.5);
  c.PointerUp(&v);
}

TEST(CurveEditing, GammaHandle) {
  TestView v;
  CZrLutChannel c(nullptr, 0, kBlack, kBlack, kBlack);
  int32_t b, gpos, w;
  c.GetInputHandlePositions(&v, &b, &gpos, &w);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(gpos, 50);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(c.PointerDown(&v, {50, 115}), 0x20);
  EXPECT_DOUBLE_EQ(c.Params().gamma, 1.0);
  c.TrackPointer(&v, {25, 115});
  EXPECT_DOUBLE_EQ(c.Params().gamma, 2.0);
  c.PointerUp(&v);
  // The black handle moves the input black point.
  EXPECT_EQ(c.PointerDown(&v, {1, 115}), 0x10);
  c.TrackPointer(&v, {20, 115});
  EXPECT_DOUBLE_EQ(c.Params().inputBlack, 0.2);
  c.PointerUp(&v);
  // Beyond the tolerance nothing is hit.
  c.SetGamma(1.0);
  EXPECT_EQ(c.TrackPointer(&v, {75, 115}), 0);
  int32_t ob, ow;
  c.GetOutputHandlePositions(&v, &ob, &ow);
  EXPECT_EQ(ob, 100);
  EXPECT_EQ(ow, 0);
  EXPECT_EQ(c.TrackPointer(&v, {115, 99}), 0x400);
}

TEST(CurveEditing, KeyEditsAndInsertion) {
  TestView v;
  CZrLutChannel c(nullptr, 0, kBlack, kBlack, kBlack);
  SetPoints(c, {{0, 0}, {1, 1}});
  c.SelectNextPoint(&v);
  EXPECT_EQ(c.GetCurrentPoint(), 1);
  EXPECT_EQ(c.InsertPoint(&v), 4);  // between 0 and 1
  EXPECT_EQ(c.GetCurrentPoint(), 1);
  EXPECT_DOUBLE_EQ(PointX(c, 1), 0.5);
  EXPECT_EQ(c.MovePointUp(&v), 4);
  double y;
  c.GetPoint(1, nullptr, &y);
  EXPECT_DOUBLE_EQ(y, 0.55);
  EXPECT_EQ(c.DeleteCurrentPoint(&v), 4);
  EXPECT_EQ(c.GetPointCount(), 2);
  EXPECT_EQ(c.DeleteCurrentPoint(&v), 0);  // never the last two
  EXPECT_EQ(c.IncreaseHighHandle(&v), 0x40);
  EXPECT_EQ(c.DecreaseHighHandle(&v), 0x40);
  EXPECT_DOUBLE_EQ(c.Params().inputWhite, 0.95);
  EXPECT_EQ(c.DecreaseLowHandle(&v), 0x10);
  EXPECT_EQ(c.Params().inputBlack, 0.0);

  // A key move left past a neighbour with no gap left stops beside it.
  SetPoints(c, {{0, 0}, {0.005, 0.1}, {0.5, 0.5}, {1, 1}});
  c.SelectNextPoint(&v);
  c.SelectNextPoint(&v);
  v.curveHorizontalStep = 0.6;
  EXPECT_EQ(c.MovePointLeft(&v), 4);
  EXPECT_EQ(c.GetCurrentPoint(), 2);
  EXPECT_DOUBLE_EQ(PointX(c, 2), 0.015);
}

TEST(CurveEditing, RangeButtonCyclesOnReleaseInside) {
  TestView v;
  CZrHueChannel h(nullptr, 4);
  for (int expect : {2, 3, 1}) {
    EXPECT_EQ(h.PointerDown(&v, {210, 10}), 0x200);
    h.PointerUp(&v);
    EXPECT_EQ(h.m_range, expect);
  }
  h.PointerDown(&v, {210, 10});
  h.TrackPointer(&v, {300, 300});
  h.PointerUp(&v);
  EXPECT_EQ(h.m_range, 1);
}

TEST(CurveEditing, HuePointsAndHandles) {
  TestView v;
  CZrHueChannel h(nullptr, 4);
  // A click inserts a point at the pointer and drags it; the width follows |y|.
  EXPECT_EQ(h.PointerDown(&v, {25, 224}), 4);
  ASSERT_EQ(h.GetPointCount(), 1);
  EXPECT_DOUBLE_EQ(h.Points()[0].position, 0.25);
  EXPECT_DOUBLE_EQ(h.Points()[0].value, 0.5 / 3);
  EXPECT_DOUBLE_EQ(h.Points()[0].width, 0.25);
  h.PointerUp(&v);
  // Insertion on the circle: the gap between the point and itself shifted by one.
  EXPECT_EQ(h.InsertPoint(&v), 4);
  ASSERT_EQ(h.GetPointCount(), 2);
  EXPECT_DOUBLE_EQ(h.Points()[1].position, 0.75);
  EXPECT_EQ(h.GetCurrentPoint(), 1);
  EXPECT_EQ(h.IncreaseLowHandle(&v), 0x100);
  EXPECT_DOUBLE_EQ(h.Points()[1].width, 0.35);
  EXPECT_EQ(h.IncreaseOffset(&v), 0x80);
  EXPECT_DOUBLE_EQ(h.m_offset, 0.1);
  EXPECT_EQ(h.GetOffsetHandlePosition(&v), 250 - 1 - 15);
  EXPECT_EQ(h.SetRange(&v, 7), 0x200);
  EXPECT_EQ(h.m_range, 3);
  EXPECT_EQ(h.DeleteCurrentPoint(&v), 4);
  EXPECT_EQ(h.DeleteCurrentPoint(&v), 4);
  EXPECT_EQ(h.GetPointCount(), 0);
  EXPECT_EQ(h.DeleteCurrentPoint(&v), 0);
  EXPECT_EQ(h.InsertPoint(&v), 4);
  EXPECT_DOUBLE_EQ(h.Points()[0].position, 0.5);
}
