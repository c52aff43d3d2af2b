// The computed tables of a camera profile: the tone curve (4096 entries, a
// 12-bit linear level to a 12-bit rendered level) and the 32 x 32 x 32 Lab
// colour table of 'A2B0' as three planes of ICC version 2 16-bit values,
// first input slowest.
#pragma once
#include <cstdint>
#include <vector>

#include "color/rawprofile/ZrRawProfileData.h"
#include "color/rawprofile/ZrRawProfileParams.h"

class CZrRawProfileTables {
 public:
  static constexpr uint32_t kCurveEntries = 4096;
  static constexpr uint32_t kGridPoints = 32;
  static constexpr uint32_t kNodes = kGridPoints * kGridPoints * kGridPoints;

  // Makes the curve and the three planes (kept across calls); false when
  // there is no memory.
  bool Allocate();
  bool Allocated() const { return !m_curve.empty(); }

  // The tone curve of format 105 or 206 for the record's curve number (0 to
  // 6), or the caller's curve (16). Nothing happens before Allocate.
  void BuildToneCurve(const ZrRawProfileParams& params, uint32_t format);
  // The colour table from the camera matrix m and the colour-difference
  // matrix d on the primaries of the colour mode.
  void BuildGrid105(const double* m, const double* d, uint32_t colourMode);
  // Format 206 adds the hue correction of one row.
  void BuildGrid206(const double* m, const double* d, const zrraw::HueRow& hue, uint32_t colourMode);

  const uint16_t* ToneCurve() const { return m_curve.data(); }
  // Plane 0 L, 1 a, 2 b; node n = (i * 32 + j) * 32 + k.
  const uint16_t* Plane(int c) const { return m_planes[c].data(); }

  // The sRGB decoding with the 0.03928 threshold.
  static double Linear(double v);
  // Format 206's linear table entry k (0 to 4095).
  static uint16_t LinearEntry(uint32_t k);

 private:
  // Every node in grid order: the camera levels of its three inputs through
  // the camera matrix and the tone curve, render (tone levels to rendered RGB
  // 0..1), then the Lab planes.
  template <typename Render>
  void RenderGrid(const double* m, const double* level, uint32_t colourMode, Render&& render);
  // Rendered RGB (0..1) to the three plane values of a node.
  void StoreLab(uint32_t node, double r, double g, double b, const double* primaries);
  static const zrraw::ToneCoefficients& CurveSet(uint32_t format, uint32_t colourMode, uint32_t curve);

  std::vector<uint16_t> m_curve;
  std::vector<uint16_t> m_planes[3];
};
