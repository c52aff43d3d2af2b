// Fisheye correction: every output pixel is taken from the source position
// that a radial lens table assigns to it, resampled from a 4 x 4
// neighbourhood with radial cubic weights. Points and rectangles map both
// ways through the same tables. The lens tables come from the shared lens
// information of the image's lens model (SetLensFromImageInfo); output
// size, colour space and resolution are the source's.
//
// Table choice: pixels and Defilter* use t0 with the alternate flag, else
// t1; Filter* use t2, else t3. With the alternate flag, output pixels whose
// source lies outside the image get the background colour of the mode;
// without it they are 0.
//
// Geometry of a w x h source: centre (w / 2, h / 2) in integers, reference
// radius R = sqrt(w * w / 4 + h * h / 4) (integer quotients, 64 bits), the
// radius table entry 4095 stands for. Lookups past entry 4095 extend the
// last segment linearly; a 1 x 1 source (R = 0) maps points to themselves.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "devfilters/lens/CZrLensInformation.h"
#include "filelib/core/IZrImageInfo.h"
#include "framework/CPlavexFilterBase.h"

class CFisheyeFilter : public CPlavexFilterBase {
 public:
  class CLensCriteria;
  class CliManager;
  class SourceBuffer;

  enum { kFilterCode = PLAVEX_FOURCC('F', 'E', 'y', 'e') };
  enum { kModeCount = 10, kDefaultMode = 3 };

  // The geometry of a source.
  struct Geometry {
    long cx;
    long cy;
    double R;
  };

  // No lens data, mode 3, alternate flag off. Sets the process-wide release
  // threshold of the lens data to 1.
  explicit CFisheyeFilter(IPlavexManager* manager);
  // Lets go of the lens information (which may then be destroyed).
  ~CFisheyeFilter() override;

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

  // Runs ProcessTile, with a temporary record for the sources when given;
  // the pass validates what it wrote.
  IPlavexError* GenerateTile(IPlavexTile* tile, const IPlavexDataSource** sources, long count) override;

  IPlavexError* SetAlternateProjection(bool alternate, bool notify);
  bool GetAlternateProjection() const { return m_bAlternate; }
  // Modes 0..9 (background colours); others are refused with 1014.
  IPlavexError* SetMode(long mode, bool notify);
  long GetMode() const { return m_nMode; }
  bool HasLensData() const { return m_t0 && m_t1 && m_lens.Get(); }
  const CZrLensInformation* GetLensInformation() const { return m_lens.Get(); }
  // Finds the lens model of the image and attaches its shared lens data.
  // Neither marks the cache dirty nor notifies.
  IPlavexError* SetLensFromImageInfo(IZrImageInfo* store);

  // The mapping arithmetic, shared with anything that follows positions
  // through the filter.
  static Geometry GetGeometry(long width, long height);
  // Table value at index u >= 0 (linear interpolation; past entry 4095 the
  // last segment extended).
  static double InterpolateTable(const double* table, double u);
  // Maps (x, y) through table; false for a point or result that is not
  // finite.
  static bool MapPoint(const Geometry& g, const double* table, double x, double y, double* outX, double* outY);
  // The integral bounding rectangle of a mapped rectangle, inside
  // [0, w] x [0, h]; false when a mapped point is not finite.
  static bool MapRect(const Geometry& g, const double* table, long w, long h, PlavexDblRect* rect);
  static double CubicWeight(double d);
  // Background colour of a mode in 8 bits (16 bits: each channel x 257).
  static const uint8_t* BackgroundColor(long mode);

  // The process-wide lens cache.
  static CliManager& LensCache();

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  bool Maps() const { return m_bEnabled && !m_bPassThrough; }
  const double* PixelTable() const { return m_bAlternate ? m_t0 : m_t1; }
  const double* ForwardTable() const { return m_bAlternate ? m_t2 : m_t3; }
  // The size of the first of sources (the filter's own when none are given).
  IPlavexError* SourceSize(const IPlavexDataSource** sources, long count, long* w, long* h) const;
  IPlavexError* MapPointThrough(const double* table, double* x, double* y, const IPlavexDataSource** sources,
                                long count) const;
  IPlavexError* MapRectThrough(const double* table, PlavexDblRect* rect, const IPlavexDataSource** sources,
                               long count) const;
  void ReleaseLens();

  bool m_bAlternate;
  long m_nMode;
  CZrLensInformation::Holder m_lens;
  double* m_t0;
  double* m_t1;
  double* m_t2;
  double* m_t3;
  // Scratch of the pixel pass, kept from one tile to the next.
  std::vector<double> m_positions;
  std::unique_ptr<SourceBuffer> m_pBuffer;
};

#include "devfilters/lens/CFisheyeFilterCliManager.h"
#include "devfilters/lens/CFisheyeFilterLensCriteria.h"
#include "devfilters/lens/CFisheyeFilterSourceBuffer.h"
