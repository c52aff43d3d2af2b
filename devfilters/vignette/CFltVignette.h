// Vignetting correction: every pixel is multiplied by 1 + amount * g(r),
// r the pixel's distance from the image centre and g the gain curve of a
// small optical model of the lens (three circular stops seen from the image
// plane, weighted by the cos^4 fall-off). The model runs at the first tile
// after a change and fills a radial table of gain codes, from which a table
// for one quadrant of the image is made; per pixel the work is one table
// read and integer arithmetic. Output size and colour space are the
// source's; all channels get the same gain.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/CPlavexFilterBase.h"

class CFltVignette : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('v', 'g', 'n', 't') };
  enum { kSamples = 22, kLensRecordBytes = 6 };

  // The model's gain samples g_0..g_21 for heights h_i = i * diagonal *
  // 0.025, with the cos^4-weighted light S_i behind them and the lens's
  // maximum aperture.
  struct GainSamples {
    double gain[kSamples];
    double light[kSamples];
    double lensMaxAperture;
  };

  explicit CFltVignette(IPlavexManager* manager);
  ~CFltVignette() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // The lens record: three (signed distance code, aperture code) byte pairs,
  // exit pupil first. Null means none. A record with a distance code of 0
  // is refused (1014) and the stored one stays.
  IPlavexError* SetLensData(const uint8_t* record, bool notify);
  IPlavexError* SetSensorDiagonal(double diagonal, bool notify);
  IPlavexError* SetSensorSize(double width, double height, bool notify);
  IPlavexError* SetDefaultSensorSize(bool notify);
  IPlavexError* SetFNumber(double fNumber, bool notify);
  IPlavexError* SetAmount(double amount, bool notify);
  IPlavexError* SetPixelScale(double scale, bool notify);
  // Every setter refuses a non-finite value with 1014 and changes nothing.

  double GetSensorDiagonal() const { return m_dSensorDiagonal; }
  double GetSensorWidth() const { return m_dSensorWidth; }
  double GetSensorHeight() const { return m_dSensorHeight; }
  double GetFNumber() const { return m_dFNumber; }
  double GetAmount() const { return m_dAmount; }
  double GetPixelScale() const { return m_dPixelScale; }
  double GetLensMaxAperture() const { return m_dLensMaxAperture; }
  bool IsTableDirty() const { return m_bTableDirty; }
  // Number of completed table builds (diagnostics).
  long GetTableBuildCount() const { return m_nTableBuilds; }

  // The optical model; lens null means the built-in default stops.
  static void ComputeGainSamples(const uint8_t* lens, double sensorDiagonal, double fNumber, GainSamples* out);

 protected:
  IPlavexError* FilterSize(const IPlavexDataSource* source, IPlavexDataDestination::ChangeSize* change) override;
  IPlavexError* FilterUpdateAll(const IPlavexDataSource* source) override;
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

  // Runs the model and fills the quadrant table for a source of width x
  // height; clears the table-dirty flag on success.
  IPlavexError* BuildGainTable(long width, long height);

 private:
  // Marks the change made and notifies downstream as the setters do.
  IPlavexError* Changed(bool tableDirty, bool notify);

  uint8_t m_lens[kLensRecordBytes];
  bool m_bLensPresent;
  double m_dSensorDiagonal;
  double m_dSensorWidth;
  double m_dSensorHeight;
  double m_dFNumber;
  double m_dAmount;
  double m_dPixelScale;
  bool m_bTableDirty;
  double m_dLensMaxAperture;
  uint16_t* m_pQuadrant;  // W2 x H2 gain codes, malloc'd
  long m_nW2;
  long m_nH2;
  // The source size the quadrant table was built for.
  long m_nBuiltWidth;
  long m_nBuiltHeight;
  long m_nTableBuilds;
  // SSE2 lanes for the pixel pass (the same integers as the plain loop).
  bool m_bSse2;
  // The quadrant table's codes decoded and split for the 16-bit lanes of
  // the pixel pass (GainHigh and GainLow).
  std::vector<uint16_t> m_vecGainHigh;
  std::vector<uint16_t> m_vecGainLow;
};
