// Resampling filter: resizes its first source to a fixed target size (size
// mode) or by two scale factors (factor mode, while both factors are above
// 0), by nearest neighbour (method 0), linear interpolation when enlarging
// and area averaging when reducing (1), or cubic interpolation when
// enlarging and area averaging when reducing (2). Each axis is treated on
// its own.
//
// The statics map points and rectangles between source and output: the size
// form takes (source width, source height, target width, target height),
// the factor form (sx, sy), the single form one factor for both axes.
#pragma once
#include "framework/CPlavexFilterBase.h"
#include "framework/display/CScaleResampler.h"

class ZR_EXPORT CPlavexFilterScale : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('s', 'c', 'a', 'l') };
  enum { kMethodNearest = 0, kMethodLinear = 1, kMethodCubic = 2 };

  CPlavexFilterScale(IPlavexManager* manager, long method);
  ~CPlavexFilterScale() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  IPlavexError* FilterPoint(double* x, double* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterPoint(double* x, double* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const override;

  // Methods 0, 1 and 2; any other value is refused (code 1014).
  IPlavexError* SetMethod(long method, bool notify);
  long GetMethod() const { return m_nMethod; }
  // Size mode with this target; both factors become 0.
  IPlavexError* SetSize(long width, long height, bool notify);
  // Factor mode; factors that are not finite numbers are refused (1014).
  IPlavexError* SetScale(double sx, double sy, bool notify);
  IPlavexError* SetScale(double s, bool notify);
  double GetScale() const { return (m_dScaleX + m_dScaleY) * 0.5; }
  IPlavexError* GetScale(double* sx, double* sy) const;
  bool IsFactorMode() const { return m_dScaleX > 0.0 && m_dScaleY > 0.0; }
  void GetTargetSize(long* width, long* height) const {
    *width = m_nWidth;
    *height = m_nHeight;
  }

  // Size form.
  static IPlavexError* ZR_STDCALL FilterPoint(long* x, long* y, long sw, long sh, long tw, long th);
  static IPlavexError* ZR_STDCALL FilterPoint(double* x, double* y, long sw, long sh, long tw, long th);
  static IPlavexError* ZR_STDCALL FilterRect(PlavexRect* rect, long sw, long sh, long tw, long th);
  static IPlavexError* ZR_STDCALL FilterRect(PlavexDblRect* rect, long sw, long sh, long tw, long th);
  static IPlavexError* ZR_STDCALL DefilterPoint(long* x, long* y, long sw, long sh, long tw, long th);
  static IPlavexError* ZR_STDCALL DefilterPoint(double* x, double* y, long sw, long sh, long tw, long th);
  static IPlavexError* ZR_STDCALL DefilterRect(PlavexRect* rect, long sw, long sh, long tw, long th);
  static IPlavexError* ZR_STDCALL DefilterRect(PlavexDblRect* rect, long sw, long sh, long tw, long th);
  // Factor form.
  static IPlavexError* ZR_STDCALL FilterPoint(long* x, long* y, double sx, double sy);
  static IPlavexError* ZR_STDCALL FilterPoint(double* x, double* y, double sx, double sy);
  static IPlavexError* ZR_STDCALL FilterRect(PlavexRect* rect, double sx, double sy);
  static IPlavexError* ZR_STDCALL FilterRect(PlavexDblRect* rect, double sx, double sy);
  static IPlavexError* ZR_STDCALL DefilterPoint(long* x, long* y, double sx, double sy);
  static IPlavexError* ZR_STDCALL DefilterPoint(double* x, double* y, double sx, double sy);
  static IPlavexError* ZR_STDCALL DefilterRect(PlavexRect* rect, double sx, double sy);
  static IPlavexError* ZR_STDCALL DefilterRect(PlavexDblRect* rect, double sx, double sy);
  // Single form.
  static IPlavexError* ZR_STDCALL FilterPoint(long* x, long* y, double s);
  static IPlavexError* ZR_STDCALL FilterPoint(double* x, double* y, double s);
  static IPlavexError* ZR_STDCALL FilterRect(PlavexRect* rect, double s);
  static IPlavexError* ZR_STDCALL FilterRect(PlavexDblRect* rect, double s);
  static IPlavexError* ZR_STDCALL DefilterPoint(long* x, long* y, double s);
  static IPlavexError* ZR_STDCALL DefilterPoint(double* x, double* y, double s);
  static IPlavexError* ZR_STDCALL DefilterRect(PlavexRect* rect, double s);
  static IPlavexError* ZR_STDCALL DefilterRect(PlavexDblRect* rect, double s);

 protected:
  IPlavexError* GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                long* height) const override;
  IPlavexError* FilterSize(const IPlavexDataSource* source, IPlavexDataDestination::ChangeSize* change) override;
  IPlavexError* FilterColorSpace(const IPlavexDataSource* source,
                                 IPlavexDataDestination::ChangeColorSpace* change) override;
  IPlavexError* FilterUpdateAll(const IPlavexDataSource* source) override;
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  // Shared body of the mapping slots: factor or size form for the sources.
  template <typename T, typename FactorMap, typename SizeMap>
  IPlavexError* MapThrough(T* value, const IPlavexDataSource** sources, long count, FactorMap byFactor,
                           SizeMap bySize) const;
  bool HasSource() const { return m_nSources > 0 && m_ppSources && m_ppSources[0]; }

  long m_nMethod;
  long m_nWidth;
  long m_nHeight;
  double m_dScaleX;
  double m_dScaleY;
  CScaleResampler m_resampler;
};
