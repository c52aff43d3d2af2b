// The tone or hue range of the unsharp mask: a start and an end on the full
// scale, each with a feather centred on it, turned once into integer
// positions on the 16-bit scale. Tone ranges are a band of a channel's own
// values; hue ranges are an arc on the hue circle whose effect also fades
// for weakly coloured pixels.
#pragma once

class CUnsharpMaskRange {
 public:
  CUnsharpMaskRange();

  void Prepare(double start, double startFeather, double end, double endFeather);
  bool IsFull() const { return m_bFull; }

  // Circular half-open arc test (from, to] on the 16-bit hue circle.
  static bool IsInHueArc(long v, long from, long to) {
    const long t = from > to ? to + 65536 : to;
    const long w = from > v ? v + 65536 : v;
    return from < w && w <= t;
  }

  // False when the pixel is left as it is; else its weight in [0, 1].
  bool ToneWeight(long v, double* weight) const {
    if (m_bFull) {
      *weight = 1.0;
      return true;
    }
    if (v < m_nLo || v > m_nHi) return false;
    if (v < m_nLoFull) {
      const double up = (v - m_nLo) * m_dInvB;
      if (v <= m_nHiFull) {
        *weight = up;
      } else {
        const double down = (m_nHi - v) * m_dInvD;
        *weight = up < down ? up : down;
      }
    } else {
      *weight = v <= m_nHiFull ? 1.0 : (m_nHi - v) * m_dInvD;
    }
    return true;
  }
  bool HueWeight(long hue, long chroma, double* weight) const;

  long Lo() const { return m_nLo; }
  long Hi() const { return m_nHi; }
  long LoFull() const { return m_nLoFull; }
  long HiFull() const { return m_nHiFull; }
  bool OuterTest() const { return m_bOuter; }
  bool CoreTest() const { return m_bCore; }
  bool OverlapMax() const { return m_bMax; }

 private:
  long m_nLo, m_nHi, m_nLoFull, m_nHiFull;
  long m_nWL, m_nWH, m_nWLF, m_nWHF;
  double m_dInvB, m_dInvD;
  bool m_bFull, m_bOuter, m_bCore, m_bMax;
};
