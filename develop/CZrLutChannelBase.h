// Common base of the tone-curve channel and the hue channel: the owning
// group, the channel id and the current point, with the 20-byte base part of
// their records (state id, u32 channel id) and the editing operations.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "develop/IZrCurveView.h"
#include "develop/IZrState.h"
#include "develop/ZrStateReader.h"

class CZrLutGroup;
class CZrStateWriter;

class CZrLutChannelBase : public IZrState {
 public:
  enum { kBaseSize = 20 };

  CZrLutChannelBase(CZrLutGroup* group, uint32_t channelId) : m_group(group), m_channelId(channelId) {}

  virtual ~CZrLutChannelBase() {}                                             // 4
  virtual bool IsHueChannel() const = 0;                                      // 5
  virtual int32_t GetPointCount() const = 0;                                  // 6
  virtual uint32_t GetModifiedFlags(uint32_t mask) const = 0;                 // 7
  virtual void Reset(uint8_t resetBrightness, uint8_t withPoints) = 0;        // 8
  virtual int32_t TrackPointer(IZrCurveView* view, ZrCurvePixel p) = 0;       // 9
  virtual int32_t PointerDown(IZrCurveView* view, ZrCurvePixel p) = 0;        // 10
  virtual int32_t PointerUp(IZrCurveView* view) = 0;                          // 11
  virtual int32_t InsertPoint(IZrCurveView* view) = 0;                        // 12
  virtual int32_t DeleteCurrentPoint(IZrCurveView* view) = 0;                 // 13
  virtual int32_t SelectNextPoint(IZrCurveView* view) = 0;                    // 14
  virtual int32_t SelectPreviousPoint(IZrCurveView* view) = 0;                // 15
  virtual int32_t MovePointUp(IZrCurveView* view) = 0;                        // 16
  virtual int32_t MovePointDown(IZrCurveView* view) = 0;                      // 17
  virtual int32_t MovePointLeft(IZrCurveView* view) = 0;                      // 18
  virtual int32_t MovePointRight(IZrCurveView* view) = 0;                     // 19
  virtual int32_t DecreaseLowHandle(IZrCurveView* view) = 0;                  // 20
  virtual int32_t IncreaseLowHandle(IZrCurveView* view) = 0;                  // 21
  virtual int32_t DecreaseHighHandle(IZrCurveView* view) = 0;                 // 22
  virtual int32_t IncreaseHighHandle(IZrCurveView* view) = 0;                 // 23
  virtual int32_t IncreaseOffset(IZrCurveView*) { return 0; }                 // 24
  virtual int32_t DecreaseOffset(IZrCurveView*) { return 0; }                 // 25
  virtual int32_t SetRange(IZrCurveView*, int32_t) { return 0; }              // 26
  virtual void TakeSnapshot() = 0;                                            // 27

  uint32_t GetChannelId() const { return m_channelId; }
  void SetChannelId(uint32_t id) { m_channelId = id; }
  int32_t GetCurrentPoint() const { return m_currentPoint; }
  CZrLutGroup* GetGroup() const { return m_group; }
  void SetGroup(CZrLutGroup* group) { m_group = group; }

 protected:
  // Base part of the record.
  void WriteBase(CZrStateWriter& w) const;
  // Checks the id and reads the channel id; false rejects the record.
  bool ReadBase(CZrStateReader& r);
  // Finds the version mark (0xFF, u16 2..199) at the reader's position; 0 for
  // the old layout without a mark.
  static uint16_t ReadVersionMark(CZrStateReader& r);
  // Reads a u32 count and that many points of stride bytes, each decoded by
  // decode(bytes, point). The points replace *points only when all that the
  // count names are present; otherwise *points stays as it is.
  template <class P, class Decode>
  static void ReadPoints(CZrStateReader& r, int32_t stride, std::vector<P>* points, Decode decode);

  // Editing helpers shared by both channels. Points are kept in ascending
  // order along the axis given by the member pos.

  // The end of a press: a hit on another point selects it, and any hit
  // starts tracking (state into *tracking) with a first track. Returns the
  // tracking state afterwards.
  int32_t StartTracking(IZrCurveView* view, ZrCurvePixel px, int32_t state, int32_t nearest, int32_t* tracking);
  bool HasCurrentPoint() const { return m_currentPoint >= 0 && m_currentPoint < GetPointCount(); }
  void SelectNext() { m_currentPoint = std::min(m_currentPoint + 1, GetPointCount() - 1); }
  void SelectPrevious() { m_currentPoint = std::max(m_currentPoint - 1, 0); }

  // Index of the point nearest to x along the axis (-1 without points) and
  // its distance in *distance.
  template <class P>
  static int32_t NearestPoint(const std::vector<P>& pts, double P::*pos, double x, double* distance);

  // Where a point at x goes when inserted beside point nearest.
  template <class P>
  static int32_t InsertionIndex(const std::vector<P>& pts, double P::*pos, int32_t nearest, double x) {
    if (nearest < 0 || nearest >= (int32_t)pts.size()) return 0;
    return pts[(size_t)nearest].*pos < x ? nearest + 1 : nearest;
  }

  // Moves point from to index to; it becomes the current point.
  template <class P>
  void MovePointTo(std::vector<P>& pts, int32_t from, int32_t to);

  // Removes point at; the current point becomes the one after it, or the
  // last one.
  template <class P>
  void ErasePoint(std::vector<P>& pts, int32_t at) {
    pts.erase(pts.begin() + at);
    m_currentPoint = std::min(at, (int32_t)pts.size() - 1);
  }

  // A point dragged to *x keeps 0.01 from its neighbours and passes over
  // them only into a gap of at least 0.02, taking the nearest such place.
  // Returns its index afterwards; *x is where it may stand.
  template <class P>
  int32_t DragPoint(std::vector<P>& pts, double P::*pos, int32_t cur, double* x);

  // A key move of point cur to *x that comes within 0.01 of the left (right)
  // neighbour passes into the first gap of at least 0.02 beyond it, or to
  // the far end, or else stops at the neighbour. Returns its index
  // afterwards; *x is where it may stand.
  template <class P>
  int32_t KeyPassLeft(std::vector<P>& pts, double P::*pos, int32_t cur, double* x);
  template <class P>
  int32_t KeyPassRight(std::vector<P>& pts, double P::*pos, int32_t cur, double* x);

  CZrLutGroup* m_group;
  uint32_t m_channelId;
  int32_t m_currentPoint = -1;
};

template <class P>
int32_t CZrLutChannelBase::NearestPoint(const std::vector<P>& pts, double P::*pos, double x, double* distance) {
  int32_t nearest = -1;
  double best = 0.0;
  for (int32_t i = 0; i < (int32_t)pts.size(); ++i) {
    double dist = std::fabs(pts[(size_t)i].*pos - x);
    if (nearest < 0 || dist < best) {
      nearest = i;
      best = dist;
    }
  }
  *distance = best;
  return nearest;
}

template <class P>
void CZrLutChannelBase::MovePointTo(std::vector<P>& pts, int32_t from, int32_t to) {
  if (from == to) return;
  P p = pts[(size_t)from];
  pts.erase(pts.begin() + from);
  pts.insert(pts.begin() + to, p);
  m_currentPoint = to;
}

template <class P>
int32_t CZrLutChannelBase::DragPoint(std::vector<P>& pts, double P::*pos, int32_t cur, double* x) {
  const int32_t n = (int32_t)pts.size();
  double xn = *x;
  if (cur > 0) {
    int32_t i = 0;
    for (int32_t k = cur - 1; k >= 1; --k) {
      if (pts[(size_t)k - 1].*pos - 0.01 <= xn && pts[(size_t)k].*pos - pts[(size_t)k - 1].*pos >= 0.02) {
        i = k;
        break;
      }
    }
    if (pts[(size_t)i].*pos - 0.01 > xn) {
      MovePointTo(pts, cur, i);
      cur = i;
    }
    if (cur > 0) xn = std::max(xn, pts[(size_t)cur - 1].*pos + 0.01);
  }
  if (cur < n - 1) {
    int32_t j = n - 1;
    for (int32_t k = cur + 1; k <= n - 2; ++k) {
      if (xn <= pts[(size_t)k + 1].*pos + 0.01 && pts[(size_t)k + 1].*pos - pts[(size_t)k].*pos >= 0.02) {
        j = k;
        break;
      }
    }
    if (pts[(size_t)j].*pos + 0.01 < xn) {
      MovePointTo(pts, cur, j);
      cur = j;
    }
    if (cur < n - 1) xn = std::min(xn, pts[(size_t)cur + 1].*pos - 0.01);
  }
  *x = xn;
  return cur;
}

template <class P>
int32_t CZrLutChannelBase::KeyPassLeft(std::vector<P>& pts, double P::*pos, int32_t cur, double* x) {
  if (cur > 0 && *x < pts[(size_t)cur - 1].*pos + 0.01) {
    int32_t to = -1;
    for (int32_t k = cur - 1; k >= 1; --k) {
      if (pts[(size_t)k].*pos - pts[(size_t)k - 1].*pos >= 0.02) {
        to = k;
        *x = pts[(size_t)k].*pos - 0.01;
        break;
      }
    }
    if (to < 0) {
      if (pts[0].*pos >= 0.01) {
        to = 0;
        *x = pts[0].*pos - 0.01;
      } else {
        *x = pts[(size_t)cur - 1].*pos + 0.01;
      }
    }
    if (to >= 0) {
      MovePointTo(pts, cur, to);
      cur = to;
    }
  }
  return cur;
}

template <class P>
int32_t CZrLutChannelBase::KeyPassRight(std::vector<P>& pts, double P::*pos, int32_t cur, double* x) {
  const int32_t n = (int32_t)pts.size();
  if (cur < n - 1 && *x > pts[(size_t)cur + 1].*pos - 0.01) {
    int32_t to = -1;
    for (int32_t k = cur + 1; k <= n - 2; ++k) {
      if (pts[(size_t)k + 1].*pos - pts[(size_t)k].*pos >= 0.02) {
        to = k;
        *x = pts[(size_t)k].*pos + 0.01;
        break;
      }
    }
    if (to < 0) {
      if (pts[(size_t)n - 1].*pos < 0.99) {
        to = n - 1;
        *x = pts[(size_t)n - 1].*pos + 0.01;
      } else {
        *x = pts[(size_t)cur + 1].*pos - 0.01;
      }
    }
    if (to >= 0) {
      MovePointTo(pts, cur, to);
      cur = to;
    }
  }
  return cur;
}

template <class P, class Decode>
void CZrLutChannelBase::ReadPoints(CZrStateReader& r, int32_t stride, std::vector<P>* points, Decode decode) {
  uint32_t count = 0;
  if (!r.U32(&count)) return;
  const uint8_t* block = r.Bytes((int64_t)count * stride);
  if (!block) return;
  std::vector<P> fresh;
  try {
    fresh.resize(count);
  } catch (const std::bad_alloc&) {
    fresh.clear();
  }
  for (size_t i = 0; i < fresh.size(); ++i) decode(block + (size_t)stride * i, &fresh[i]);
  points->swap(fresh);
}
