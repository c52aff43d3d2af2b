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

namespace {

// Both channels with the same positions, the current point given.
void SetPositions(CZrLutChannel& c, const std::vector<double>& xs, int current) {
  c.Reset(0, 0);
  for (double x : xs) c.AddPoint(x, x);
  for (int i = 0; i < current; ++i) c.SelectNextPoint(nullptr);
}

void SetPositions(CZrHueChannel& h, const std::vector<double>& xs, int current) {
  h.Reset(0, 0);
  for (double x : xs) h.Points().push_back({x, 0.0, 0.1});
  for (int i = 0; i <= current; ++i) h.SelectNextPoint(nullptr);
}

std::vector<double> Positions(const CZrLutChannel& c) {
  std::vector<double> xs;
  for (int i = 0; i < c.GetPointCount(); ++i) xs.push_back(PointX(c, i));
  return xs;
}

std::vector<double> Positions(const CZrHueChannel& h) {
  std::vector<double> xs;
  for (const ZrHuePoint& p : h.Points()) xs.push_back(p.position);
  return xs;
}

void ExpectPositions(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "point " << i;
}

// A key move: the points, the current one, the step (negative: left), and
// the current point and positions afterwards.
struct KeyMove {
  std::vector<double> xs;
  int current;
  double step;
  int after;
  std::vector<double> expected;
};

const KeyMove kKeyMoves[] = {
    // Right past a neighbour into the first gap of 0.02 beyond it.
    {{0, 0.3, 0.31, 0.6, 1}, 1, 0.05, 2, {0, 0.31, 0.32, 0.6, 1}},
    // Right with no such gap: to the far end while there is room below 0.99.
    {{0, 0.9, 0.91, 0.92}, 1, 0.05, 3, {0, 0.91, 0.92, 0.93}},
    // Right with no room at the end either: it stops beside the neighbour.
    {{0, 0.5, 0.995}, 1, 0.6, 1, {0, 0.985, 0.995}},
    // Left past a neighbour into the first wide gap.
    {{0, 0.3, 0.31, 0.6, 1}, 3, -0.3, 1, {0, 0.29, 0.3, 0.31, 1}},
    // Left with no gap: in front of the first point, which lies above 0.01.
    {{0.05, 0.06, 0.07, 1}, 2, -0.05, 0, {0.04, 0.05, 0.06, 1}},
};

}  // namespace

TEST(CurveEditing, KeyMovesPassNeighboursTheSameOnBothChannels) {
  for (const KeyMove& m : kKeyMoves) {
    SCOPED_TRACE(m.step);
    TestView v;
    v.curveHorizontalStep = std::fabs(m.step);
    v.hueHorizontalStep = std::fabs(m.step);
    CZrLutChannel c(nullptr, 0, kBlack, kBlack, kBlack);
    SetPositions(c, m.xs, m.current);
    EXPECT_EQ(m.step < 0 ? c.MovePointLeft(&v) : c.MovePointRight(&v), 4);
    EXPECT_EQ(c.GetCurrentPoint(), m.after);
    ExpectPositions(Positions(c), m.expected);
    EXPECT_TRUE(c.Params().slopesDirty);

    CZrHueChannel h(nullptr, 4);
    SetPositions(h, m.xs, m.current);
    EXPECT_EQ(m.step < 0 ? h.MovePointLeft(&v) : h.MovePointRight(&v), 4);
    EXPECT_EQ(h.GetCurrentPoint(), m.after);
    ExpectPositions(Positions(h), m.expected);
  }
}

TEST(CurveEditing, DraggingReordersTheSameOnBothChannels) {
  // Pressed on the point at 0.2, dragged to 0.6 (into the gap after 0.53),
  // then back to 0.1 (in front of the first point).
  const std::vector<double> xs = {0.2, 0.5, 0.53, 0.8};
  TestView v;
  CZrLutChannel c(nullptr, 0, kBlack, kBlack, kBlack);
  std::vector<double> withEnds = {0};
  withEnds.insert(withEnds.end(), xs.begin(), xs.end());
  withEnds.push_back(1);
  SetPositions(c, withEnds, 0);
  EXPECT_EQ(c.PointerDown(&v, {20, 80}), 4);
  EXPECT_EQ(c.GetCurrentPoint(), 1);
  c.TrackPointer(&v, {60, 40});
  EXPECT_EQ(c.GetCurrentPoint(), 3);
  ExpectPositions(Positions(c), {0, 0.5, 0.53, 0.6, 0.8, 1});
  c.TrackPointer(&v, {10, 40});
  EXPECT_EQ(c.GetCurrentPoint(), 1);
  ExpectPositions(Positions(c), {0, 0.1, 0.5, 0.53, 0.8, 1});
  c.PointerUp(&v);

  CZrHueChannel h(nullptr, 4);
  SetPositions(h, xs, 1);
  EXPECT_EQ(h.PointerDown(&v, {20, 249}), 4);
  EXPECT_EQ(h.GetCurrentPoint(), 0);
  h.TrackPointer(&v, {60, 249});
  EXPECT_EQ(h.GetCurrentPoint(), 2);
  ExpectPositions(Positions(h), {0.5, 0.53, 0.6, 0.8});
  h.TrackPointer(&v, {10, 249});
  EXPECT_EQ(h.GetCurrentPoint(), 0);
  ExpectPositions(Positions(h), {0.1, 0.5, 0.53, 0.8});
  h.PointerUp(&v);
}

TEST(CurveEditing, SelectionAndVerticalKeysStayInRange) {
  TestView v;
  CZrLutChannel c(nullptr, 0, kBlack, kBlack, kBlack);
  SetPoints(c, {{0, 0.02}, {1, 1}});
  EXPECT_EQ(c.SelectPreviousPoint(&v), 4);
  EXPECT_EQ(c.GetCurrentPoint(), 0);
  EXPECT_EQ(c.MovePointDown(&v), 4);
  double y;
  c.GetPoint(0, nullptr, &y);
  EXPECT_EQ(y, 0.0);  // held at the bottom
  EXPECT_EQ(c.IncreaseLowHandle(&v), 0x10);
  EXPECT_DOUBLE_EQ(c.Params().inputBlack, 0.05);
  EXPECT_DOUBLE_EQ(c.ShownX(), 0.05);

  CZrHueChannel h(nullptr, 4);
  SetPositions(h, {0.2, 0.6}, 0);
  EXPECT_EQ(h.SelectNextPoint(&v), 4);
  EXPECT_EQ(h.SelectNextPoint(&v), 4);
  EXPECT_EQ(h.GetCurrentPoint(), 1);
  EXPECT_EQ(h.SelectPreviousPoint(&v), 4);
  EXPECT_EQ(h.SelectPreviousPoint(&v), 4);
  EXPECT_EQ(h.GetCurrentPoint(), 0);
  h.Points()[0].value = 0.95;
  EXPECT_EQ(h.MovePointUp(&v), 4);
  EXPECT_EQ(h.Points()[0].value, 1.0);
  EXPECT_EQ(h.MovePointDown(&v), 4);
  EXPECT_DOUBLE_EQ(h.Points()[0].value, 0.9);
  EXPECT_TRUE(h.IsChanged());
}
