// Curve-editor model of the hue channel: points on a hue axis with a value
// and a width, the offset handle, the width handle and the range button.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "develop/CZrHueChannel.h"
#include "develop/ZrSaturate.h"

namespace {

struct HuePointer {
  double x, y;        // clamped position and vertical coordinate
  double rawX, rawY;  // unclamped
  double d;           // deletion margin
  double W;
  int32_t half;       // (bottom - top) div 2
};

// Maps a pixel to curve coordinates, with y growing upwards. For an area with top 0 and bottom
// 101, half is 50 and c is 51, so row 0 gives 1, row 50 gives 0 and row 100 gives -1.
HuePointer ToHue(const IZrCurveView* v, ZrCurvePixel px) {
  const ZrViewRect& a = v->hueArea;
  HuePointer h;
  h.W = a.right - a.left;
  h.half = (a.bottom - a.top) / 2;
  const int32_t c = (a.top + 1 + a.bottom) / 2;
  h.rawX = (px.x - a.left) / h.W;
  // An area less than two pixels high has half 0; y is then 0 instead of a division by zero.
  h.rawY = h.half ? (double)(c - px.y - 1) / h.half : 0.0;
  h.x = std::min(std::max(h.rawX, 0.0), 1.0);
  h.y = std::min(std::max(h.rawY, -1.0), 1.0);
  // 20 pixels as a share of the width, used on both axes: with W = 400 the margin is 0.05, so a
  // point goes once x passes 1.05 or y passes -1.05.
  h.d = 20.0 / h.W;
  return h;
}

}  // namespace

void CZrHueChannel::ShowCurrent() {
  if (HasCurrentPoint()) {
    const ZrHuePoint& p = m_points[(size_t)m_currentPoint];
    Show(p.position, p.value, p.width);
  }
}

// Inverse of the offset drag in TrackPointer. With top 0, bottom 101, offset 0.2 and range 1 the
// handle is at row 50 - 30 = 20, and dragging at row 20 gives y = 0.6 and again the offset 0.2. A
// change to one formula needs the same change in the other.
int32_t CZrHueChannel::GetOffsetHandlePosition(IZrCurveView* view) const {
  const ZrViewRect& a = view->hueArea;
  const int32_t half = (a.bottom - a.top) / 2;
  return (a.top + a.bottom + 1) / 2 - 1 - ZrToInt32(std::round(half * m_offset * 3.0 / m_range));
}

int32_t CZrHueChannel::GetWidthHandlePosition(IZrCurveView* view) const {
  if (!HasCurrentPoint()) return -1;
  const ZrViewRect& a = view->hueArea;
  const int32_t W = a.right - a.left;
  // Widths end at 0.5, so the handle uses only the left half of the area: with left 10 and W =
  // 400, width 0.25 is at 110 and width 0.5 at 210.
  return a.left + ZrToInt32((W / 2) * m_points[(size_t)m_currentPoint].width * 2);
}

// The points changed around the current point, which is shown.
int32_t CZrHueChannel::CurrentPointEdited() {
  m_changed = true;
  ShowCurrent();
  return kZrHitCurrentPoint;
}

// Serves two purposes. With no drag active it tests what lies under the pointer and returns the
// hit code; otherwise it applies the pointer to the dragged element, tells the view and returns
// the tracking code.
int32_t CZrHueChannel::TrackPointer(IZrCurveView* view, ZrCurvePixel px) {
  if (!view) return 0;
  const HuePointer h = ToHue(view, px);
  const double r = m_range;

  if (m_tracking == 0) {
    int32_t code = kZrHitNothing;
    if (view->hueArea.Contains(px.x, px.y)) {
      code = kZrHitArea;
      Show(h.x, h.y, -1.0);
      double best;
      m_nearest = NearestPoint(m_points, &ZrHuePoint::position, h.x, &best);
      // Only the horizontal distance decides, so a press above or below a point still picks it.
      // With a tolerance of 4 pixels and W = 400, best may be up to 0.01. best is read only if a
      // point was found.
      if (m_nearest >= 0 && best <= view->pickTolerance / h.W) {
        code = m_nearest == m_currentPoint ? kZrHitCurrentPoint : kZrHitPoint;
        const ZrHuePoint& p = m_points[(size_t)m_nearest];
        if (h.half && std::fabs(p.value - h.y) <= (double)view->pickTolerance / h.half) Show(p.position, p.value, p.width);
      }
    }
    // The tests from here on override the area result, and a later one wins over an earlier one
    // where rectangles overlap.
    const ZrPickSettings* pick = view->GetPickSettings();
    if (view->offsetSlider.Contains(px.x, px.y) && pick &&
        std::abs(px.y - GetOffsetHandlePosition(view)) <= pick->offsetTolerance)
      code = kZrHitOffset;
    if (HasCurrentPoint() && view->widthSlider.Contains(px.x, px.y)) {
      ShowCurrent();
      if (pick && std::abs(px.x - GetWidthHandlePosition(view)) <= pick->sliderTolerance) code = kZrHitWidth;
    }
    if (view->rangeButton.Contains(px.x, px.y)) code = kZrHitRange;
    return code;
  }

  switch (m_tracking) {
    case kZrHitWidth:
      if (HasCurrentPoint()) m_points[(size_t)m_currentPoint].width = std::min(h.x, 0.5);
      break;
    // The inverse of the handle position: at range 2 the top of the area gives 2 * 1 / 3 = 0.667.
    case kZrHitOffset: m_offset = r * h.y / 3; break;
    // Follows the pointer on and off the button, so releasing elsewhere leaves the range alone.
    case kZrHitRange: m_pressed = view->rangeButton.Contains(px.x, px.y); break;
    case kZrHitCurrentPoint: {
      if (!HasCurrentPoint()) break;
      int32_t cur = m_currentPoint;
      // Tested on the unclamped coordinates, since the clamped ones never leave the area.
      if (h.rawX < -h.d || h.rawX > 1 + h.d || h.rawY < -1 - h.d || h.rawY > 1 + h.d) {
        // Pulled out of the area: the point goes, even the last one.
        ErasePoint(m_points, cur);
        m_changed = true;
        // The code is saved because tracking is cleared before EndTracking gets it. A later
        // PointerUp then finds 0 and does not end the same drag twice.
        int32_t state = m_tracking;
        m_tracking = 0;
        m_newPoint = false;
        view->EndTracking(state);
        return 0;
      }
      double x = h.x;
      // The index and x may both come back changed by the neighbours, so the point is fetched only
      // after this call.
      cur = DragPoint(m_points, &ZrHuePoint::position, cur, &x);
      ZrHuePoint& p = m_points[(size_t)cur];
      p.position = x;
      p.value = r * h.y / 3;
      // A new point gets wider the further it is pulled from the centre line: y = -0.6 gives 0.3.
      // An existing point keeps its width.
      if (m_newPoint) p.width = std::fabs(h.y) * 0.5;
      Show(p.position, p.value, p.width);
      break;
    }
    default: break;
  }
  m_changed = true;
  view->TrackingChanged(m_tracking);
  return m_tracking;
}

int32_t CZrHueChannel::PointerDown(IZrCurveView* view, ZrCurvePixel px) {
  if (!view) return 0;
  m_newPoint = false;
  // Must be 0 before the call below; otherwise TrackPointer would continue an old drag instead of
  // testing for a hit.
  m_tracking = 0;
  int32_t state = TrackPointer(view, px);
  // A press on an empty part of the area makes a point there and turns into a drag of it.
  if (state == kZrHitArea) {
    const HuePointer h = ToHue(view, px);
    ZrHuePoint p;
    p.position = h.rawX;
    // With range 2 and rawY 0.6 the value is 0.4 and the starting width 0.2.
    p.value = m_range * h.rawY / 3;
    p.width = std::min(std::fabs(p.value) * 0.5, 0.5);
    // Relies on m_nearest, which the TrackPointer call above has just set for this pixel.
    const int32_t at = InsertionIndex(m_points, &ZrHuePoint::position, m_nearest, p.position);
    m_points.insert(m_points.begin() + at, p);
    m_currentPoint = at;
    m_newPoint = true;
    m_changed = true;
    state = kZrHitCurrentPoint;
  }
  return StartTracking(view, px, state, m_nearest, &m_tracking);
}

int32_t CZrHueChannel::PointerUp(IZrCurveView* view) {
  if (!view) return 0;
  const int32_t state = m_tracking;
  if (state == kZrHitRange && m_pressed) {
    // Steps through 1, 2, 3 and back to 1.
    m_range = m_range % 3 + 1;
    m_changed = true;
  }
  m_pressed = false;
  m_newPoint = false;
  m_tracking = 0;
  // Nothing was being dragged, or the point was already pulled out and its tracking ended.
  if (!state) return 0;
  return view->EndTracking(state);
}

// Adds a point halfway between two neighbours with averaged value and width, and makes it current.
// Returns 0 if no gap of at least 0.02 is left.
int32_t CZrHueChannel::InsertPoint(IZrCurveView*) {
  const int32_t n = GetPointCount();
  if (n == 0) {
    m_points.push_back({0.5, 0.0, 0.5});
    m_currentPoint = 0;
    return CurrentPointEdited();
  }
  // The hue axis is a circle: look left from the current point for a gap.
  const int32_t start = HasCurrentPoint() ? m_currentPoint : 0;
  int32_t k = start;
  for (;;) {
    const ZrHuePoint& right = m_points[(size_t)k];
    ZrHuePoint left = m_points[(size_t)(k > 0 ? k - 1 : n - 1)];
    // The left neighbour of the first point is the last one, a turn lower; left is a copy, so the
    // shift does not touch the stored point.
    if (k == 0) left.position -= 1.0;
    if (right.position - left.position >= 0.02) {
      ZrHuePoint p;
      p.position = (left.position + right.position) / 2;
      p.value = (left.value + right.value) / 2;
      p.width = (left.width + right.width) / 2;
      int32_t at = k;
      // The middle fell before 0 and wraps to the end. A single point at 0.3 sees itself at -0.7,
      // the middle is -0.2, and the new point goes to 0.8 as the last one.
      if (p.position < 0.0) {
        p.position += 1.0;
        at = n;
      }
      m_points.insert(m_points.begin() + at, p);
      m_currentPoint = at;
      return CurrentPointEdited();
    }
    k = k > 0 ? k - 1 : n - 1;
    // Back at the start: each gap has been looked at once.
    if (k == start) return 0;
  }
}

int32_t CZrHueChannel::DeleteCurrentPoint(IZrCurveView*) {
  if (!HasCurrentPoint()) return 0;
  ErasePoint(m_points, m_currentPoint);
  m_changed = true;
  if (m_points.empty())
    Show(-1.0, 0.0, -1.0);
  else
    ShowCurrent();
  return kZrHitCurrentPoint;
}

int32_t CZrHueChannel::SelectNextPoint(IZrCurveView*) {
  SelectNext();
  ShowCurrent();
  return kZrHitCurrentPoint;
}

int32_t CZrHueChannel::SelectPreviousPoint(IZrCurveView*) {
  SelectPrevious();
  ShowCurrent();
  return kZrHitCurrentPoint;
}

int32_t CZrHueChannel::MovePointUp(IZrCurveView* view) {
  if (!view || !HasCurrentPoint()) return 0;
  double& v = m_points[(size_t)m_currentPoint].value;
  // Key steps stop at 1.0 whatever the display range, so a point can be moved beyond the visible
  // height.
  v = std::min(v + view->hueVerticalStep, 1.0);
  return CurrentPointEdited();
}

int32_t CZrHueChannel::MovePointDown(IZrCurveView* view) {
  if (!view || !HasCurrentPoint()) return 0;
  double& v = m_points[(size_t)m_currentPoint].value;
  v = std::max(v - view->hueVerticalStep, -1.0);
  return CurrentPointEdited();
}

// Moves the current point's position by dx with the spacing rules of the
// tone curve: 0.01 from a neighbour, passing only into gaps of 0.02.
int32_t CZrHueChannel::KeyMoveLeftRight(double dx) {
  if (!HasCurrentPoint()) return 0;
  int32_t cur = m_currentPoint;
  double x = std::min(std::max(m_points[(size_t)cur].position + dx, 0.0), 1.0);
  // The point may trade places with a neighbour; x is written to the index returned, not to the
  // old one.
  if (dx < 0) cur = KeyPassLeft(m_points, &ZrHuePoint::position, cur, &x);
  else if (dx > 0) cur = KeyPassRight(m_points, &ZrHuePoint::position, cur, &x);
  m_points[(size_t)cur].position = x;
  return CurrentPointEdited();
}

int32_t CZrHueChannel::MovePointLeft(IZrCurveView* view) { return view ? KeyMoveLeftRight(-view->hueHorizontalStep) : 0; }
int32_t CZrHueChannel::MovePointRight(IZrCurveView* view) { return view ? KeyMoveLeftRight(view->hueHorizontalStep) : 0; }

int32_t CZrHueChannel::DecreaseLowHandle(IZrCurveView* view) {
  if (view && HasCurrentPoint()) {
    double& w = m_points[(size_t)m_currentPoint].width;
    w = std::max(w - view->hueHorizontalStep, 0.0);
    m_changed = true;
    ShowCurrent();
  }
  // The width code is returned even if there was no view or current point and nothing changed.
  return kZrHitWidth;
}

int32_t CZrHueChannel::IncreaseLowHandle(IZrCurveView* view) {
  if (view && HasCurrentPoint()) {
    double& w = m_points[(size_t)m_currentPoint].width;
    w = std::min(w + view->hueHorizontalStep, 0.5);
    m_changed = true;
    ShowCurrent();
  }
  return kZrHitWidth;
}

int32_t CZrHueChannel::IncreaseOffset(IZrCurveView* view) {
  if (view) {
    m_offset = std::min(m_offset + view->hueVerticalStep, 1.0);
    m_changed = true;
  }
  return kZrHitOffset;
}

int32_t CZrHueChannel::DecreaseOffset(IZrCurveView* view) {
  if (view) {
    m_offset = std::max(m_offset - view->hueVerticalStep, -1.0);
    m_changed = true;
  }
  return kZrHitOffset;
}

int32_t CZrHueChannel::SetRange(IZrCurveView*, int32_t range) {
  // Clamping keeps the divisor in GetOffsetHandlePosition away from 0.
  m_range = std::min(std::max(range, 1), 3);
  m_changed = true;
  return kZrHitRange;
}
