// Base of the De-Bayer filters. Each turns the camera bodies' 16-bit sensor
// mosaic (one channel, 0x10020401) of its first source into 16-bit RGB whose
// values are square-root encoded: every output value is an 18-bit encoded
// value divided by 4. A border of 6 source pixels is dropped on every side;
// the concrete filter scales what remains (aspect correction, reduction) and
// an optional crop keeps a part of the scaled area.
//
// The base holds what the filters share: the per-colour input tables
// composed with the square-root encoding into one 4096-entry curve per
// colour, the colour-filter-array pattern and the two phases derived from
// it, the crop, the output geometry and the point mapping.
//
// Sources of at most 12 columns or rows, and geometries that leave no output
// column or row, are refused (1013).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/CPlavexFilterBase.h"

class CDeBayerBase : public CPlavexFilterBase {
 public:
  enum : long {
    kErrorTag = PLAVEX_FOURCC('D', 'B', 'b', 's'),
    kBorder = 6,         // source pixels dropped on each side
    kMargin = 12,        // source columns (and rows) the output omits in all
    kCurveEntries = 4096,
    kMaxRaw = 4095,      // raw samples above are encoded as this one
    kMaxEncoded = 262143,
  };
  enum Colour { kRed = 0, kGreen = 1, kBlue = 2 };

  explicit CDeBayerBase(IPlavexManager* manager);
  ~CDeBayerBase() override;

  // Point and rectangle mapping between source and output (while enabled):
  // x' = (x - 6) * hs - crop left, y' = (y - 6) * vs - crop top; the long
  // forms truncate the scaled value.
  IPlavexError* FilterPoint(double* x, double* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterPoint(double* x, double* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const override;

  // Output columns per source column and output rows per source row.
  virtual double GetHorizontalScale() const = 0;
  virtual double GetVerticalScale() const = 0;
  // The mosaic colour space the filter accepts.
  virtual long GetRawColorSpace() const = 0;
  // Validates the stored pattern and derives the two phases from it.
  virtual IPlavexError* CheckCFAPattern() = 0;

  // The crop in output pixels of the scaled area, clamped into it; an empty
  // crop (right <= left or bottom <= top) keeps the whole area. extent is
  // the source area (null: the first source's size). With notify a size
  // change (old crop size, new crop size) goes downstream.
  IPlavexError* SetCropRect(const PlavexRect* crop, const PlavexRect* extent, bool notify);
  // Input tables of 2^inputBits entries with values up to 2^outputBits - 1,
  // one per colour (null: the colour keeps the plain square-root curve);
  // three null tables drop all tables. Bit counts outside 0..16, or tables
  // given with a bit count of 0, are refused (1013).
  IPlavexError* SetChannelLUTs(long inputBits, long outputBits, const unsigned short* red,
                               const unsigned short* green, const unsigned short* blue, bool notify);
  // Switches the stretch of the concrete filter (0.75 x 1.5 for the full
  // filters) and resets the crop to the whole scaled area.
  IPlavexError* SetAspectCorrection(bool on, const PlavexRect* extent, bool notify);
  // The Exif CFAPattern value of length bytes: big-endian 16-bit repeat
  // width and height, then width x height colour codes (0 red, 1 green,
  // 2 blue). A value shorter than its header says is refused (1007) unread;
  // a pattern that is not a green checkerboard 2 x 2 is refused (1007) and
  // the phases stay as they were; setting the same value again answers the
  // same without checking it again.
  IPlavexError* SetCFAPattern(const unsigned char* pattern, unsigned long length, bool notify);

  // The process-wide curves, built on first use: 65536 entries from 16-bit
  // square-root encoded values back to linear 16-bit values, and 4096
  // entries from 12-bit linear values to the 18-bit encoding.
  static const uint16_t* GetSquareCurve();
  static const uint32_t* GetSquareRootCurve();

  const PlavexRect& GetCropRect() const { return m_crop; }
  bool HasAspectCorrection() const { return m_bAspect; }
  long GetGreenPhase() const { return m_nGreenPhase; }
  long GetRedPhase() const { return m_nRedPhase; }
  // The curve a colour's raw samples go through (valid after
  // PrepareChannelCurves).
  const uint32_t* GetChannelCurve(int colour) const { return m_curves[colour]; }

  // The crop's top-left corner when the crop is valid, else (0, 0).
  void GetCropOrigin(long* left, long* top) const;
  // Brings the three curves up to date with the input tables; every tile
  // pass calls it before reading its source.
  IPlavexError* PrepareChannelCurves();
  // The first source's colour space must be the raw one; errors carry tag.
  IPlavexError* CheckSourceColorSpace(const IPlavexDataSource** sources, long count, long tag) const;

 protected:
  IPlavexError* GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                long* height) const override;
  IPlavexError* GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                      long* colorSpace) const override;
  IPlavexError* FilterSize(const IPlavexDataSource* source, IPlavexDataDestination::ChangeSize* change) override;
  IPlavexError* FilterColorSpace(const IPlavexDataSource* source,
                                 IPlavexDataDestination::ChangeColorSpace* change) override;

  // The rule every filter validates its pattern with: a 2 x 2 pattern with
  // greens on one diagonal and red and blue in separate rows; errors carry
  // tag.
  IPlavexError* DerivePhases(long tag);
  // The output extent of a source extent under a scale, or false when the
  // source leaves no output (at most 12 pixels, or a result of 0).
  static bool ScaledExtent(long source, double scale, long* output);

  long m_nGreenPhase;
  long m_nRedPhase;

 private:
  bool HasOneSource() const { return m_nSources == 1 && m_ppSources && m_ppSources[0]; }
  bool CropValid() const {
    return m_crop.left < m_crop.right && m_crop.top < m_crop.bottom && m_crop.left >= 0 && m_crop.top >= 0;
  }
  // Output size of a source size (margin, scale, crop limit).
  IPlavexError* OutputSize(long sourceWidth, long sourceHeight, long* width, long* height) const;
  // Code 0 with the whole of the filter's own output.
  IPlavexError* NotifyWholeImage();
  void FillCurve(int colour);

  PlavexRect m_crop;
  bool m_bAspect;
  std::vector<unsigned char> m_pattern;
  bool m_bPatternValid;
  long m_nInputBits;
  long m_nOutputBits;
  std::unique_ptr<uint16_t[]> m_tables[3];
  // Curve state per colour: 0 the shared curve, 1 an own curve that is
  // current, 2 an own curve to be recomputed from a new table.
  long m_curveState[3];
  const uint32_t* m_curves[3];
  std::unique_ptr<uint32_t[]> m_ownCurves[3];
};
