/*
 * Places a range and its feathers on a 65536-step scale, then weighs hues against it on a circle
 * of that size. Prepare derives the ramp ends and picks the tests and overlap rule that HueWeight
 * later follows. Until Prepare runs, every hue gets weight 1.
 */
#include "framework/display/CUnsharpMaskRange.h"

#include <cmath>

namespace {

const long kScale = 65536;

long Wrap(long v) { return (v + kScale) % kScale; }
// Fraction to a 16-bit-scale position, rounded half away from zero; held
// within +-2^24 so that the position arithmetic cannot overflow.
long Scaled(double f) {
  double v = f * kScale;
  // The negated comparison also catches NaN, which lround could not convert meaningfully.
  if (!(v > -16777216.0)) v = -16777216.0;
  if (v > 16777216.0) v = 16777216.0;
  return std::lround(v);
}

long NonNegMod(long v) {
  long r = v % kScale;
  return r < 0 ? r + kScale : r;
}

}  // namespace

CUnsharpMaskRange::CUnsharpMaskRange()
    : m_nLo(0), m_nHi(kScale), m_nLoFull(0), m_nHiFull(kScale),
      m_nWL(0), m_nWH(0), m_nWLF(0), m_nWHF(0),
      m_dInvB(0.0), m_dInvD(0.0),
      m_bFull(true), m_bOuter(true), m_bCore(true), m_bMax(false) {}

void CUnsharpMaskRange::Prepare(double a, double b, double c, double d) {
  if (a == 0.0 && c == 1.0 && b == 0.0 && d == 0.0) {
    m_bFull = true;
    return;
  }
  m_bFull = false;
  const long A = Scaled(a), B = Scaled(b);
  const long C = Scaled(c), D = Scaled(d);
  // Start 0.25 with feather 0.125 gives A = 16384 and B = 8192, so the ramp runs from 12288 to
  // 20480.
  m_nLo = A - B / 2;
  m_nHi = C + D / 2;
  m_nLoFull = m_nLo + B;
  m_nHiFull = m_nHi - D;
  m_dInvB = B != 0 ? 1.0 / B : 0.0;
  m_dInvD = D != 0 ? 1.0 / D : 0.0;
  m_nWL = Wrap(m_nLo);
  m_nWH = Wrap(m_nHi);
  m_nWLF = Wrap(m_nLoFull);
  m_nWHF = Wrap(m_nHiFull);

  const bool P1 = IsInHueArc(m_nWHF, m_nWL, m_nWLF);
  const bool P2 = IsInHueArc(m_nWH, m_nWL, m_nWLF);
  const bool P3 = IsInHueArc(m_nWLF, m_nWHF, m_nWH);
  const bool P4 = IsInHueArc(m_nWL, m_nWHF, m_nWH);
  const bool E = (A == 0 && C == kScale) || A == C;
  m_bOuter = true;
  m_bCore = true;
  m_bMax = false;
  enum { kNone, kM, kN } rule = kNone;
  if ((P3 && P4) || (P1 && P2)) {
    if (IsInHueArc(A, m_nWHF, C) || IsInHueArc(C, A, m_nWLF))
      rule = E ? kM : kN;
    else
      rule = kM;
  } else if (P4 || P2) {
    rule = kM;
  } else if (P3 || P1) {
    rule = kN;
  }
  // Start 0, end 1 and feathers 0.125 make the outer arc (61440, 4096], which would reject most
  // hues, so that test is dropped.
  if (rule == kM) {
    m_bOuter = false;
    m_bMax = true;
  } else if (rule == kN) {
    // When the ramps cross inside a narrow range, the core arc runs backwards round the circle and
    // would give full weight wrongly.
    m_bCore = false;
    m_bMax = false;
  }
}

bool CUnsharpMaskRange::HueWeight(long h, long k, double* weight) const {
  if (m_bFull) {
    *weight = 1.0;
    return true;
  }
  if (m_bOuter && !IsInHueArc(h, m_nWL, m_nWH)) return false;
  const double s = k < 16384 ? k * 6.103515625e-05 : 1.0;
  if (m_bCore && IsInHueArc(h, m_nWLF, m_nWHF)) {
    *weight = s;
    return true;
  }
  const bool hasUp = IsInHueArc(h, m_nWL, m_nWLF);
  const bool hasDown = IsInHueArc(h, m_nWHF, m_nWH);
  // Distance is taken round the circle: hue 1024 from 61440 is 5120 steps.
  const double up = hasUp ? NonNegMod(h - m_nWL) * m_dInvB : 0.0;
  const double down = hasDown ? NonNegMod(m_nWH - h) * m_dInvD : 0.0;
  if (hasUp && hasDown)
    *weight = s * (m_bMax ? (up > down ? up : down) : (up < down ? up : down));
  else if (hasUp)
    *weight = s * up;
  else if (hasDown)
    *weight = s * down;
  else
    *weight = 0.0;
  return true;
}
