// Sharpens the image of its one source: every sample of the selected
// channels moves away from a blurred copy of its neighbourhood (the mask) by
// a multiple of their difference. A threshold keeps small differences from
// being sharpened (or smooths them), and a tone or hue range limits where
// the filter acts. One filter is one pass; several can be chained.
#pragma once
#include "framework/CPlavexFilterBase.h"
#include "framework/display/CUnsharpMaskKernel.h"
#include "framework/display/CUnsharpMaskRange.h"

class CSourcePixelCursor;

class ZR_EXPORT CUnsharpMaskFilter : public CPlavexFilterBase {
 public:
  // Largest radius accepted: kernels stay within sizes whose buffers and sums
  // cannot wrap.
  static constexpr double kMaxRadius = 400.0;

  explicit CUnsharpMaskFilter(IPlavexManager* manager);
  ~CUnsharpMaskFilter() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // Radii must lie in (0, kMaxRadius]; others are refused with 1014.
  IPlavexError* SetRadii(double x, double y, bool notify);
  IPlavexError* SetRadius(double r, bool notify);
  IPlavexError* SetPower(double power, bool notify);
  // In 8-bit sample units.
  IPlavexError* SetThreshold(double threshold, bool notify);
  IPlavexError* SetAffectNoise(bool on, bool notify);
  // 0 Gaussian, 1 box, 2 cone, 3 raised cosine, 4 sine, 5 parabolic; any
  // other value weighs the ellipse evenly.
  IPlavexError* SetMaskMethod(long method, bool notify);
  IPlavexError* SetParabolicPower(double power, bool notify);
  // Bit c selects channel c.
  IPlavexError* SetPlaneMask(long mask, bool notify);
  // Fractions of the full scale: start, its feather, end, its feather.
  IPlavexError* SetRange(double start, double startFeather, double end, double endFeather, bool notify);

  IPlavexError* GetRadii(double* x, double* y) const;
  double GetXRadius() const { return m_dRadiusX; }
  double GetYRadius() const { return m_dRadiusY; }
  double GetRadius() const { return (m_dRadiusX + m_dRadiusY) * 0.5; }
  double GetPower() const { return m_dPower; }
  double GetThreshold() const { return m_dThreshold; }
  bool GetAffectNoise() const { return m_bAffectNoise; }
  long GetMaskMethod() const { return m_nMaskMethod; }
  double GetParabolicPower() const { return m_dParabolicPower; }
  long GetPlaneMask() const { return m_nPlaneMask; }
  IPlavexError* GetRange(double* start, double* startFeather, double* end, double* endFeather) const;

  // The arithmetic form, chosen when the filter is made: the MMX lane form
  // where the processor has MMX, else the plain form.
  bool IsMmxForm() const { return m_bMmx; }

  bool IsPassThrough() const { return m_bPassThrough; }

 protected:
  double GetValue(double dx, double dy) const;
  IPlavexError* GenerateKernel();
  IPlavexError* FilterData(const IPlavexDataSource* source, PlavexRect* rect) override;
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

  template <typename T, int C, int Widen, bool Hue, bool LightOnly>
  IPlavexError* SharpenTile(IPlavexTile* tile, const PlavexRect& area, const IPlavexDataSource* source);

 private:
  IPlavexError* Changed(bool notify, long line);
  template <typename T, int C, int Widen>
  IPlavexError* LoadRow(CSourcePixelCursor& cursor, long y, long x0, long count, long width,
                        uint16_t* const* planes);
  // Output values of one row with range weight and threshold applied.
  template <bool Hue>
  void SharpenValues(const uint16_t* centre, const double* blurs, const uint16_t* hueRow, const uint16_t* chromaRow,
                     long W, bool fullRange, double* values) const;

  double m_dRangeStart, m_dRangeStartFeather, m_dRangeEnd, m_dRangeEndFeather;
  double m_dRadiusX, m_dRadiusY;
  double m_dThreshold;
  double m_dParabolicPower;
  long m_nPlaneMask;
  long m_nMaskMethod;
  double m_dPower;
  bool m_bAffectNoise;
  double m_dScaledThreshold;
  double m_dCappedPower;
  CUnsharpMaskKernel m_kernel;
  CUnsharpMaskRange m_range;
  bool m_bKernelDirty;
  const bool m_bMmx;
};
