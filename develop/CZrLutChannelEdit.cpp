// Curve-editor model of the tone-curve channel: hit testing, tracking of the
// pointer, point insertion and deletion, key moves and the level handles.
// Everything works on parameter set 1.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "develop/CZrLutChannel.h"
#include "develop/ZrSaturate.h"

namespace {

struct Pointer {
  double x, y;    // clamped, in curve units
  double xn, yn;  // clamped, normalised by the levels where the view asks
  double rawX, rawY, rawXn, rawYn;
  double d;       // one pixel
  double w;       // width of the curve area in pixels
};

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Both axes are divided by the width less one, so a pixel is the same step in x and in y, and y
// grows upwards. With left 0 and right 257, pixel 128 gives x = 128 / 256 = 0.5; input levels of
// 0.25 and 1 would make the normalised x (0.5 - 0.25) / 0.75 = 0.333.
Pointer ToCurve(const IZrCurveView* v, const ZrLutParams& p, ZrCurvePixel px) {
  Pointer r;
  const ZrViewRect& a = v->curveArea;
  r.w = a.right - a.left;
  r.rawX = (px.x - a.left) / (r.w - 1);
  r.rawY = (a.bottom - 1 - px.y) / (r.w - 1);
  r.rawXn = v->xInInputLevels ? (r.rawX - p.inputBlack) / (p.inputWhite - p.inputBlack) : r.rawX;
  r.rawYn = v->yInOutputLevels ? (r.rawY - p.outputBlack) / (p.outputWhite - p.outputBlack) : r.rawY;
  r.x = Clamp01(r.rawX);
  r.y = Clamp01(r.rawY);
  r.xn = Clamp01(r.rawXn);
  r.yn = Clamp01(r.rawYn);
  r.d = 1.0 / r.w;
  return r;
}

}  // namespace

// Undoes the level normalisation of ToCurve, on an axis only where the view asks for it: with
// levels 0.2 and 0.6, x = 0.5 becomes 0.2 + 0.5 * 0.4 = 0.4.
void CZrLutChannel::ToPixelUnits(IZrCurveView* view, double* x, double* y) const {
  if (view->xInInputLevels) *x = m_set1.inputBlack + *x * (m_set1.inputWhite - m_set1.inputBlack);
  if (view->yInOutputLevels) *y = m_set1.outputBlack + *y * (m_set1.outputWhite - m_set1.outputBlack);
}

// An index out of range leaves the shown values as they were, so callers need not test for a
// current point first.
void CZrLutChannel::ShowPoint(IZrCurveView* view, int32_t index) {
  if (index < 0 || index >= GetPointCount()) return;
  double x = m_set1.points[(size_t)index].x, y = m_set1.points[(size_t)index].y;
  ToPixelUnits(view, &x, &y);
  m_shownX = x;
  m_shownY = y;
}

void CZrLutChannel::GetInputHandlePositions(IZrCurveView* view, int32_t* black, int32_t* gamma, int32_t* white) const {
  const ZrViewRect& a = view->curveArea;
  const double w1 = a.right - a.left - 1;
  const ZrLutParams& p = m_set1;
  if (black) *black = a.left + ZrToInt32(w1 * p.inputBlack + 0.5);
  // The gamma handle stands where x to the power 1 / gamma reaches one half, which is 0.5 to the
  // power gamma: halfway between the level handles for gamma 1, a quarter of the way up from black
  // for gamma 2.
  if (gamma)
    *gamma = a.left + ZrToInt32((std::pow(0.5, p.gamma) * (p.inputWhite - p.inputBlack) + p.inputBlack) * w1 + 0.5);
  if (white) *white = a.left + ZrToInt32(w1 * p.inputWhite + 0.5);
}

void CZrLutChannel::GetOutputHandlePositions(IZrCurveView* view, int32_t* black, int32_t* white) const {
  const ZrViewRect& a = view->curveArea;
  const double h = a.bottom - a.top - 1;
  if (black) *black = a.bottom - ZrToInt32(h * m_set1.outputBlack + 0.5) - 1;
  if (white) *white = a.bottom - ZrToInt32(h * m_set1.outputWhite + 0.5) - 1;
}

// Solves v = 0.5 ^ gamma for gamma, the inverse of the handle position: v = 0.25 gives 2. A v of
// zero or less has no usable logarithm and falls back to gamma 1.
bool CZrLutChannel::SetGammaFromHandle(double v) {
  if (v > 0.0) return SetGamma(std::log(v) / std::log(0.5));
  return SetGamma(1.0);
}

// The points changed around the current point, which is shown.
int32_t CZrLutChannel::CurrentPointEdited(IZrCurveView* view) {
  // ComputeSlopes passes over a set whose flag is clear, so without this the edited points would
  // be drawn with their old slopes.
  m_set1.slopesDirty = true;
  Changed();
  if (view) ShowPoint(view, m_currentPoint);
  return kZrHitCurrentPoint;
}

// A level handle moved by a key; (x, y) is shown.
int32_t CZrLutChannel::LevelHandleEdited(double x, double y, int32_t code) {
  Changed();
  m_shownX = x;
  m_shownY = y;
  return code;
}

// Works in two ways, chosen by m_tracking. At 0 it is a hit test that changes no parameter and
// returns a code for what lies under the pointer; otherwise it moves the tracked point or handle
// and returns the tracking state, or 0 once the point has been pulled out.
int32_t CZrLutChannel::TrackPointer(IZrCurveView* view, ZrCurvePixel px) {
  if (!view) return 0;
  ZrLutParams& p = m_set1;
  const Pointer c = ToCurve(view, p, px);
  m_shownX = c.x;
  m_shownY = c.y;
  const int32_t n = GetPointCount();

  if (m_tracking == 0) {
    int32_t code = kZrHitNothing;
    if (view->curveArea.Contains(px.x, px.y) && c.rawXn >= 0.0 && c.rawXn <= 1.0) {
      code = kZrHitArea;
      double best;
      // m_nearest outlives the call, as PointerDown needs it to place a new point. best has no
      // starting value, so the index is tested before it.
      m_nearest = NearestPoint(p.points, &ZrLutPoint::x, c.xn, &best);
      const double tol = view->pickTolerance / c.w;
      if (m_nearest >= 0 && best <= tol) {
        // Horizontal distance alone decides whether a point is hit; the vertical one only decides
        // whether the shown values jump to the point.
        code = m_nearest == m_currentPoint ? kZrHitCurrentPoint : kZrHitPoint;
        if (std::fabs(p.points[(size_t)m_nearest].y - c.y) <= tol) ShowPoint(view, m_nearest);
      }
    }
    const ZrPickSettings* pick = view->GetPickSettings();
    const int32_t sliderTol = pick ? pick->sliderTolerance : 0;
    if (view->xInInputLevels && view->inputSlider.Contains(px.x, px.y)) {
      int32_t b, g, w;
      GetInputHandlePositions(view, &b, &g, &w);
      int32_t db = std::abs(px.x - b), dg = std::abs(px.x - g), dw = std::abs(px.x - w);
      code = kZrHitInputBlack;
      int32_t best = db;
      if (dg < best) {
        code = kZrHitGamma;
        best = dg;
      } else if (dg == best) {
        // Handles can share a pixel, and the side of the pointer then picks one, so that they can
        // be pulled apart. With black and gamma both at 10, a pointer at 8 takes black and one at
        // 12 takes gamma. Gamma and white are told apart in the same way below.
        if (px.x < b) code = kZrHitInputBlack;
        else if (px.x > g) code = kZrHitGamma;
      }
      if (dw < best) {
        code = kZrHitInputWhite;
        best = dw;
      } else if (dw == best && code == kZrHitGamma) {
        if (px.x < g) code = kZrHitGamma;
        else if (px.x > w) code = kZrHitInputWhite;
      }
      if (best > sliderTol) code = kZrHitNothing;
      if (code == kZrHitGamma) m_shownX = c.xn;
    }
    if (view->yInOutputLevels && view->outputSlider.Contains(px.x, px.y)) {
      int32_t b, w;
      GetOutputHandlePositions(view, &b, &w);
      int32_t db = std::abs(px.y - b), dw = std::abs(px.y - w);
      int32_t best;
      // Rows grow downwards, so on a tie a pointer level with the white handle or below it takes
      // black, and one above it takes white.
      if (db < dw || (db == dw && px.y >= w)) {
        code = kZrHitOutputBlack;
        best = db;
      } else {
        code = kZrHitOutputWhite;
        best = dw;
      }
      if (best > sliderTol) code = kZrHitNothing;
    }
    return code;
  }

  const double d = c.d;
  switch (m_tracking) {
    // Dragging keeps the levels two pixels apart, because their difference is a divisor in ToCurve
    // and ApplySteps. At width 100 a pixel is 0.01, so with white at 0.5 black stops at 0.48.
    case kZrHitInputBlack: p.inputBlack = std::min(c.x, p.inputWhite - 2 * d); break;
    case kZrHitInputWhite: p.inputWhite = std::max(c.x, p.inputBlack + 2 * d); break;
    case kZrHitGamma: {
      // With the levels at least two pixels apart, this keeps the fraction passed on strictly
      // between 0 and 1, where its logarithm yields a finite gamma above 0.
      double x = std::min(std::max(c.x, p.inputBlack + d), p.inputWhite - d);
      m_shownX = c.xn;
      SetGammaFromHandle((x - p.inputBlack) / (p.inputWhite - p.inputBlack));
      break;
    }
    case kZrHitOutputBlack: p.outputBlack = std::min(c.y, p.outputWhite - 2 * d); break;
    case kZrHitOutputWhite: p.outputWhite = std::max(c.y, p.outputBlack + 2 * d); break;
    case kZrHitCurrentPoint: {
      if (!HasCurrentPoint()) break;
      int32_t cur = m_currentPoint;
      // Needs the raw coordinates, since the clamped ones cannot leave the area. The margin is 20
      // pixels: at width 200 the point goes once x or y is below -0.1 or above 1.1. With just two
      // points it is dragged instead.
      if (n > 2 && (c.rawX < -20 * d || c.rawX > 1 + 20 * d || c.rawY < -20 * d || c.rawY > 1 + 20 * d)) {
        // Pulled out of the area: the point goes and tracking ends.
        ErasePoint(p.points, cur);
        p.slopesDirty = true;
        Changed();
        int32_t state = m_tracking;
        // Cleared before the view is told, so a call coming back from EndTracking finds tracking
        // ended; the local keeps the old state for the view.
        m_tracking = 0;
        view->EndTracking(state);
        return 0;
      }
      double xn = c.xn, yn = c.yn;
      // DragPoint gets x by address and returns an index; the point is written through that
      // result, not through the index passed in.
      cur = DragPoint(p.points, &ZrLutPoint::x, cur, &xn);
      if (cur > 0 && cur < n - 1 && p.gamma != 1.0) {
        // Place the point so that the curve as drawn, gamma included, passes the pointer.
        double span = p.points.back().x - p.points.front().x;
        double s = span > 0.0 ? (xn - p.points.front().x) / span : 0.0;
        // ApplySteps adds s ^ (1 / gamma) - s to the curve, so the same amount is taken off here.
        // With gamma 2 and s = 0.25 that is 0.5 - 0.25 = 0.25, and a pointer at y 0.6 stores 0.35.
        // A pointer at 0.1 stores -0.15, so a stored y may lie outside 0 to 1.
        if (s > 0.0) yn = yn - (std::pow(s, 1.0 / p.gamma) - s);
      }
      p.points[(size_t)cur].x = xn;
      p.points[(size_t)cur].y = yn;
      p.slopesDirty = true;
      double sx = xn, sy = yn;
      ToPixelUnits(view, &sx, &sy);
      m_shownX = sx;
      m_shownY = sy;
      break;
    }
    default: break;
  }
  Changed();
  view->TrackingChanged(m_tracking);
  return m_tracking;
}

int32_t CZrLutChannel::PointerDown(IZrCurveView* view, ZrCurvePixel px) {
  if (!view) return 0;
  // Tracking must be 0 for the next call to run as a hit test and set m_nearest, rather than
  // continue a drag.
  m_tracking = 0;
  int32_t state = TrackPointer(view, px);
  if (state == kZrHitArea) {
    if (m_maxPoints >= 2 && GetPointCount() >= m_maxPoints) {
      state = 0;
    } else {
      const ZrViewRect& a = view->curveArea;
      const double w1 = a.right - a.left - 1;
      const double x = ((px.x - a.left) / w1 - m_set1.inputBlack) / (m_set1.inputWhite - m_set1.inputBlack);
      const double y = (a.bottom - 1 - px.y) / w1;
      const int32_t at = InsertionIndex(m_set1.points, &ZrLutPoint::x, m_nearest, x);
      ZrLutPoint p;
      p.x = x;
      p.y = y;
      m_set1.points.insert(m_set1.points.begin() + at, p);
      m_set1.slopesDirty = true;
      m_currentPoint = at;
      Changed();
      state = kZrHitCurrentPoint;
    }
  }
  return StartTracking(view, px, state, m_nearest, &m_tracking);
}

int32_t CZrLutChannel::PointerUp(IZrCurveView* view) {
  if (!m_tracking || !view) return 0;
  int32_t state = m_tracking;
  m_tracking = 0;
  return view->EndTracking(state);
}

// Puts a point in the middle of the first gap at least 0.02 wide, searching from the current point
// to the left edge, then from it to the right edge. Points (0.2, 0.1) and (0.6, 0.5) get (0.4,
// 0.3) between them.
int32_t CZrLutChannel::InsertPoint(IZrCurveView* view) {
  const int32_t n = GetPointCount();
  if (!HasCurrentPoint()) return 0;
  const int32_t cur = m_currentPoint;
  if (m_maxPoints >= 2 && n >= m_maxPoints) return 0;
  std::vector<ZrLutPoint>& pts = m_set1.points;
  // Gaps (left x, left y, right x, right y, insert index): leftwards, then rightwards.
  struct Gap {
    double lx, ly, rx, ry;
    int32_t at;
  };
  std::vector<Gap> gaps;
  for (int32_t i = cur; i >= 1; --i) gaps.push_back({pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, i});
  // The edge gaps reach 0.01 past the range, so a first point at 0.01 still leaves a gap of 0.02.
  // Its middle is 0.005, and the limit of 0.01 from either side then moves the new point to 0.
  gaps.push_back({-0.01, pts[0].y, pts[0].x, pts[0].y, 0});
  for (int32_t i = cur; i + 1 < n; ++i) gaps.push_back({pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, i + 1});
  gaps.push_back({pts[n - 1].x, pts[n - 1].y, 1.01, pts[n - 1].y, n});
  for (const Gap& g : gaps) {
    if (g.rx - g.lx < 0.02) continue;
    double x = (std::max(g.lx, 0.0) + std::min(g.rx, 1.0)) / 2;
    x = std::min(std::max(x, g.lx + 0.01), g.rx - 0.01);
    ZrLutPoint p;
    p.x = x;
    p.y = (g.ly + g.ry) / 2;
    pts.insert(pts.begin() + g.at, p);
    m_currentPoint = g.at;
    return CurrentPointEdited(view);
  }
  return 0;
}

int32_t CZrLutChannel::DeleteCurrentPoint(IZrCurveView* view) {
  const int32_t n = GetPointCount();
  // Two points must remain, as ApplySteps ignores a curve with fewer.
  if (n <= 2 || !HasCurrentPoint()) return 0;
  ErasePoint(m_set1.points, m_currentPoint);
  return CurrentPointEdited(view);
}

int32_t CZrLutChannel::SelectNextPoint(IZrCurveView* view) {
  SelectNext();
  if (view) ShowPoint(view, m_currentPoint);
  return kZrHitCurrentPoint;
}

int32_t CZrLutChannel::SelectPreviousPoint(IZrCurveView* view) {
  SelectPrevious();
  if (view) ShowPoint(view, m_currentPoint);
  return kZrHitCurrentPoint;
}

int32_t CZrLutChannel::MovePointUp(IZrCurveView* view) {
  if (!view || !HasCurrentPoint()) return 0;
  double& y = m_set1.points[(size_t)m_currentPoint].y;
  y = std::min(y + view->curveVerticalStep, 1.0);
  return CurrentPointEdited(view);
}

int32_t CZrLutChannel::MovePointDown(IZrCurveView* view) {
  if (!view || !HasCurrentPoint()) return 0;
  double& y = m_set1.points[(size_t)m_currentPoint].y;
  y = std::max(y - view->curveVerticalStep, 0.0);
  return CurrentPointEdited(view);
}

int32_t CZrLutChannel::MovePointLeft(IZrCurveView* view) {
  if (!view || !HasCurrentPoint()) return 0;
  std::vector<ZrLutPoint>& pts = m_set1.points;
  double x = std::max(pts[(size_t)m_currentPoint].x - view->curveHorizontalStep, 0.0);
  // The limit 0 is applied first; KeyPassLeft may then adjust x through the pointer, and the index
  // it returns is the one to write.
  const int32_t cur = KeyPassLeft(pts, &ZrLutPoint::x, m_currentPoint, &x);
  pts[(size_t)cur].x = x;
  return CurrentPointEdited(view);
}

int32_t CZrLutChannel::MovePointRight(IZrCurveView* view) {
  if (!view || !HasCurrentPoint()) return 0;
  std::vector<ZrLutPoint>& pts = m_set1.points;
  double x = std::min(pts[(size_t)m_currentPoint].x + view->curveHorizontalStep, 1.0);
  const int32_t cur = KeyPassRight(pts, &ZrLutPoint::x, m_currentPoint, &x);
  pts[(size_t)cur].x = x;
  return CurrentPointEdited(view);
}

int32_t CZrLutChannel::DecreaseLowHandle(IZrCurveView* view) {
  if (!view) return 0;
  // Moving away from white needs no test against it. The shown y is 0.0 for the black handle and
  // 1.0 for the white one.
  m_set1.inputBlack = std::max(m_set1.inputBlack - view->curveHorizontalStep, 0.0);
  return LevelHandleEdited(m_set1.inputBlack, 0.0, kZrHitInputBlack);
}

int32_t CZrLutChannel::IncreaseLowHandle(IZrCurveView* view) {
  if (!view) return 0;
  const double w = view->curveArea.right - view->curveArea.left;
  m_set1.inputBlack = std::min(m_set1.inputBlack + view->curveHorizontalStep, 1.0 - 2.0 / w);
  return LevelHandleEdited(m_set1.inputBlack, 0.0, kZrHitInputBlack);
}

int32_t CZrLutChannel::DecreaseHighHandle(IZrCurveView* view) {
  if (!view) return 0;
  const double w = view->curveArea.right - view->curveArea.left;
  m_set1.inputWhite = std::max(m_set1.inputWhite - view->curveHorizontalStep, 2.0 / w);
  return LevelHandleEdited(m_set1.inputWhite, 1.0, kZrHitInputWhite);
}

int32_t CZrLutChannel::IncreaseHighHandle(IZrCurveView* view) {
  if (!view) return 0;
  m_set1.inputWhite = std::min(m_set1.inputWhite + view->curveHorizontalStep, 1.0);
  return LevelHandleEdited(m_set1.inputWhite, 1.0, kZrHitInputWhite);
}
