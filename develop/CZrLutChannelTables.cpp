// The channel's tables: the curve's slopes, the base table, the steps of
// one entry and the whole lookup table, and the composition of two tables.
// (Kept apart from the channel's state and stored form: these loops run
// over table entries and are built without comparison tracing for fuzzing.)
#include "develop/CZrLutChannel.h"

#include <algorithm>
#include <cmath>

#include "develop/CZrLutGroup.h"
#include "framework/base/ZrFloor.h"

// Finds the slope at every point so that the cubic pieces of ApplySteps join with equal first and
// second derivatives, with no curvature at the two ends. Each inner point gives one equation
// linking its slope to those of its neighbours, and the system is solved by one forward and one
// backward pass. For (0, 0), (0.5, 0.5), (1, 1) the right sides are all 1.5 and every slope comes
// out as 1.
void CZrLutChannel::ComputeSlopes(ZrLutParams& set) {
  std::vector<ZrLutPoint>& p = set.points;
  const size_t n = p.size();
  // Up to two points need no slopes, as ApplySteps draws a straight line. The flag stays set then,
  // so the slopes are computed once a third point arrives.
  if (!set.slopesDirty || n <= 2) return;
  set.slopesDirty = false;
  std::vector<double> h(n - 1), s(n - 1), d(n), a(n, 0.0), c(n, 0.0), rhs(n);
  for (size_t i = 0; i + 1 < n; ++i) {
    h[i] = p[i + 1].x - p[i].x;
    // Points of a stored record may repeat an x: such a step has no slope.
    s[i] = h[i] > 0.0 ? (p[i + 1].y - p[i].y) / h[i] : 0.0;
  }
  for (size_t i = 1; i + 1 < n; ++i) {
    double den = h[i - 1] + h[i];
    // Each step's slope is weighted by the length of the other step, so the shorter side counts
    // more: lengths 1 and 3 with slopes 2 and 0 give (3 * 2 + 1 * 0) / 4 = 1.5.
    d[i] = den > 0.0 ? (h[i] * s[i - 1] + h[i - 1] * s[i]) / den : 0.0;
  }
  d[0] = 2 * s[0] - d[1];
  d[n - 1] = 2 * s[n - 2] - d[n - 2];
  // Tridiagonal system: sub-diagonal a, diagonal 1, super-diagonal c.
  c[0] = 0.5;
  rhs[0] = 0.75 * (d[0] + d[1]);
  for (size_t i = 1; i + 1 < n; ++i) {
    double span = 2 * (p[i + 1].x - p[i - 1].x);
    // While x does not decrease, a and c add up to one half, or are both 0 where points coincide.
    // The diagonal of 1 outweighs them, so the elimination below needs no row exchange.
    a[i] = span > 0.0 ? h[i] / span : 0.0;
    c[i] = span > 0.0 ? h[i - 1] / span : 0.0;
    rhs[i] = 1.5 * d[i];
  }
  a[n - 1] = 0.5;
  rhs[n - 1] = 0.75 * (d[n - 2] + d[n - 1]);
  std::vector<double> diag(n, 1.0);
  for (size_t i = 1; i < n; ++i) {
    double m = a[i] / diag[i - 1];
    diag[i] -= m * c[i - 1];
    rhs[i] -= m * rhs[i - 1];
  }
  std::vector<double> m(n);
  m[n - 1] = rhs[n - 1] / diag[n - 1];
  for (size_t i = n - 1; i-- > 0;) m[i] = (rhs[i] - c[i] * m[i + 1]) / diag[i];
  for (size_t i = 0; i < n; ++i) p[i].slope = m[i];
}

// Reads the base table at v between 0 and 1 with linear interpolation. Callers check that it has
// at least two entries, since the size less one would wrap around on an empty table. With 5
// entries v = 0.3 gives t = 1.2, so 0.8 of entry 1 plus 0.2 of entry 2.
double CZrLutChannel::BaseLookup(double v) const {
  const size_t mcount = m_baseTable.size();
  double t = v * (double)(mcount - 1);
  double kf = ZrFloor(t);
  if (!(kf >= 0.0)) kf = 0.0;
  if (kf > (double)(mcount - 1)) kf = (double)(mcount - 1);
  size_t k = (size_t)kf;
  if (k < mcount - 1 && t != kf) {
    double f = t - kf;
    return (1 - f) * m_baseTable[k] + f * m_baseTable[k + 1];
  }
  return m_baseTable[k];
}

bool CZrLutChannel::RendersLike(CZrLutChannel& other, uint32_t flags) {
  // Channel id 0 is treated apart in GenerateLut: it takes the contrast and is not passed through
  // a master, so such a channel cannot stand in for another kind.
  if (m_group != other.m_group || (m_channelId == 0) != (other.m_channelId == 0)) return false;
  const bool snapshot = (flags & kUseSnapshot) != 0;
  ZrLutParams& a = snapshot ? m_set2 : m_set1;
  ZrLutParams& b = snapshot ? other.m_set2 : other.m_set1;
  // Slopes are compared below, so both sets must be brought up to date first; equal points with
  // stale slopes would otherwise seem different.
  ComputeSlopes(a);
  ComputeSlopes(b);
  // Values that are not numbers compare unequal: such channels render apart.
  if (a.inputBlack != b.inputBlack || a.gamma != b.gamma || a.inputWhite != b.inputWhite ||
      a.outputBlack != b.outputBlack || a.outputWhite != b.outputWhite || a.brightness != b.brightness ||
      a.points.size() != b.points.size())
    return false;
  for (size_t i = 0; i < a.points.size(); ++i) {
    const ZrLutPoint &p = a.points[i], &q = b.points[i];
    if (p.x != q.x || p.y != q.y || p.slope != q.slope) return false;
  }
  const bool baseA = (flags & kBaseTable) && m_baseTable.size() >= 2;
  const bool baseB = (flags & kBaseTable) && other.m_baseTable.size() >= 2;
  if (baseA != baseB) return false;
  return !baseA || (m_baseBefore == other.m_baseBefore && m_baseTable == other.m_baseTable);
}

double CZrLutChannel::BrightnessFactor(const ZrLutParams& p) {
  // The result is an exponent: brightness 1 gives 0.5, which lifts 0.25 to 0.5, and brightness -1
  // gives 2, which lowers it to 0.0625.
  return p.brightness != 0.0 ? 1.0 / std::pow(2.0, p.brightness) : 1.0;
}

// Steps 3 to 8 of a table entry for one parameter set (brightnessFactor
// from BrightnessFactor of the same set, computed once per table).
double CZrLutChannel::ApplySteps(const ZrLutParams& p, double x, uint32_t flags, bool isMaster,
                                 double contrastFactor, double brightnessFactor) const {
  if (flags & kInputLevels) x = (x - p.inputBlack) / (p.inputWhite - p.inputBlack);
  // A curve with fewer than two points is taken as the default line.
  const bool usePoints = (flags & kCurve) && p.points.size() >= 2;
  const double xf = usePoints ? p.points.front().x : 0.0, yf = usePoints ? p.points.front().y : 0.0;
  const double xl = usePoints ? p.points.back().x : 1.0, yl = usePoints ? p.points.back().y : 1.0;
  double y;
  // The curve stays level beyond its end points. What passes on lies strictly between xf and xl,
  // so the divisions by xl - xf below cannot meet zero.
  if (x <= xf) {
    y = yf;
  } else if (x >= xl) {
    y = yl;
  } else {
    if (!usePoints) {
      y = x;
    } else if (p.points.size() == 2) {
      y = yf + (x - xf) * (yl - yf) / (xl - xf);
    } else {
      // The search leaves x above the left point and not above the right one, so h is positive
      // even where stored points repeat an x.
      size_t j = 1;
      while (j < p.points.size() - 1 && !(x <= p.points[j].x)) ++j;
      const ZrLutPoint& a = p.points[j - 1];
      const ZrLutPoint& b = p.points[j];
      const double h = b.x - a.x;
      const double t = (x - a.x) / h, u = 1 - t;
      y = a.y * u * u * (3 - 2 * u) + b.y * t * t * (3 - 2 * t) + a.slope * h * t * u * u - b.slope * h * t * t * u;
    }
    if ((flags & kGamma) && p.gamma != 1.0) {
      // Gamma is an offset added to the curve, not a power of y, and it fades to zero at both end
      // points. TrackPointer subtracts the same term when a point is dragged.
      double s = (x - xf) / (xl - xf);
      y = y + std::pow(s, 1.0 / p.gamma) - s;
    }
  }
  if (flags & kContrastBrightness) {
    // Contrast turns the curve about 0.5, but the result is held between 0.1 * y and 0.1 * y +
    // 0.9, so dark and bright ends keep some gradation. With factor 2, y = 0.9 would become 1.3
    // and is held at 0.99.
    if (isMaster) y = std::min(std::max((y - 0.5) * contrastFactor + 0.5, 0.1 * y), 0.1 * y + 0.9);
    if (brightnessFactor != 1.0) y = y <= 0.0 ? 0.0 : std::pow(y, brightnessFactor);
  }
  if (!(y >= 0.0)) y = 0.0;  // also levels from a record that divide by zero
  if (y > 1.0) y = 1.0;
  // Comes after the limit to 0 and 1, so the result stays between the two output levels.
  if (flags & kOutputLevels) y = p.outputBlack + y * (p.outputWhite - p.outputBlack);
  return y;
}

// Fills n entries of width bytes for inputs spaced evenly from lo to hi. Width 8 stores doubles
// unscaled; the others store integers, where maximum is the number of steps, so 256 maps 1.0 to
// 255. Bad arguments leave the table untouched.
void CZrLutChannel::GenerateLut(void* table, int32_t width, int32_t n, int32_t maximum, double lo, double hi,
                                uint32_t flags, double outputGamma) {
  if (!table || n <= 0) return;
  if (width != 1 && width != 2 && width != 4 && width != 8) return;
  const bool snapshot = (flags & kUseSnapshot) != 0;
  ZrLutParams& own = snapshot ? m_set2 : m_set1;
  ComputeSlopes(own);
  const bool isMaster = m_channelId == 0;
  CZrLutChannel* master = nullptr;
  if (!isMaster && (flags & kThroughMaster) && m_group) {
    CZrLutChannelBase* c = m_group->GetChannel(0);
    // A hue channel in slot 0 is not a CZrLutChannel and must not be cast to one.
    if (c && !c->IsHueChannel() && c != this) master = static_cast<CZrLutChannel*>(c);
  }
  ZrLutParams* masterSet = master ? (snapshot ? &master->m_set2 : &master->m_set1) : nullptr;
  if (masterSet) ComputeSlopes(*masterSet);
  const double ownBf = BrightnessFactor(own), masterBf = masterSet ? BrightnessFactor(*masterSet) : 1.0;
  double contrast = 0.0;
  if (m_group) contrast = snapshot ? m_group->m_contrast2 : m_group->m_contrast1;
  const double cf = contrast != 0.0 ? std::pow(2.0, contrast) : 1.0;
  const bool haveBase = (flags & kBaseTable) && m_baseTable.size() >= 2;
  const double g = (outputGamma > 0.0 && outputGamma != 1.0) ? outputGamma : 1.0;
  const double step = (hi - lo) / (double)std::max(n - 1, 1);

  for (int32_t i = 0; i < n; ++i) {
    double x = lo + i * step;
    if (haveBase && m_baseBefore) x = BaseLookup(x);
    double y = ApplySteps(own, x, flags, isMaster, cf, ownBf);
    if (master) y = master->ApplySteps(*masterSet, y, flags, true, cf, masterBf);
    if (haveBase && !m_baseBefore) y = BaseLookup(y);
    if (g != 1.0) y = std::pow(y, 1.0 / g);
    if (width == 8) {
      static_cast<double*>(table)[i] = y;
      continue;
    }
    double v = ZrTrunc(y * (double)(maximum - 1) + 0.5);
    // The negated test also turns a value that is not a number into 0. Together with the upper
    // limits it keeps the casts in range, as converting a double that does not fit is undefined.
    if (!(v > 0.0)) v = 0.0;
    if (width == 1) static_cast<uint8_t*>(table)[i] = (uint8_t)std::min(v, 255.0);
    else if (width == 2) static_cast<uint16_t*>(table)[i] = (uint16_t)std::min(v, 65535.0);
    else static_cast<uint32_t*>(table)[i] = (uint32_t)std::min(v, 4294967295.0);
  }
}

// Builds one table that acts like a followed by b. Kind 1 means bytes, any other kind 16-bit
// entries. The counts and input maxima must be at least 2 because each, less one, serves as a
// divisor or the lookup needs a neighbour.
bool ComposeLuts(const void* a, int32_t kindA, int32_t countA, int32_t maxA, const void* b, int32_t kindB,
                 int32_t countB, int32_t maxB, void* out, int32_t kindOut, int32_t countOut, int32_t maxOut) {
  if (!a || !b || !out || countA < 2 || countB < 2 || countOut < 2 || maxA < 2 || maxB < 2) return false;
  auto at = [](const void* t, int32_t kind, int32_t i) -> double {
    return kind == 1 ? (double)static_cast<const uint8_t*>(t)[i] : (double)static_cast<const uint16_t*>(t)[i];
  };
  auto lookup = [&](const void* t, int32_t kind, int32_t count, double x) -> double {
    if (x < 0.0) x = 0.0;
    if (x > (double)(count - 1)) x = (double)(count - 1);
    int32_t k = (int32_t)ZrFloor(x);
    double f = x - k;
    // At the last index x has been clamped to a whole number, so f is 0 and the extended value has
    // no weight; it merely avoids reading past the table.
    double next = k + 1 < count ? at(t, kind, k + 1) : 2 * at(t, kind, k) - at(t, kind, k - 1);
    return (1 - f) * at(t, kind, k) + f * next;
  };
  const double outMax = kindOut == 1 ? 255.0 : 65535.0;
  for (int32_t i = 0; i < countOut; ++i) {
    double x = (double)i / (double)(countOut - 1) * (double)(countA - 1);
    double va = lookup(a, kindA, countA, x);
    double vb = lookup(b, kindB, countB, va * (double)(countB - 1) / (double)(maxA - 1));
    // Rounds down, whereas GenerateLut rounds to the nearest step.
    double v = ZrFloor(vb * (double)(maxOut - 1) / (double)(maxB - 1));
    if (v < 0.0) v = 0.0;
    if (v > outMax) v = outMax;
    if (kindOut == 1) static_cast<uint8_t*>(out)[i] = (uint8_t)v;
    else static_cast<uint16_t*>(out)[i] = (uint16_t)v;
  }
  return true;
}
