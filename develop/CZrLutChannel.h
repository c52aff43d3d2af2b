// A tone curve: levels (input black, gamma, input white, output black and
// white), anchor points through which a natural cubic spline runs, a
// brightness value and an optional base table. Turns them into lookup tables
// and stores itself as a nested record (111 + 16 n bytes, version 3).
#pragma once
#include <cstdint>
#include <vector>

#include "develop/CZrLutChannelBase.h"

struct ZrRGB {
  uint32_t r, g, b;
};

struct ZrLutPoint {
  double x = 0.0, y = 0.0;
  double work[3] = {0.0, 0.0, 0.0};
  double slope = 0.0;
};

struct ZrLutParams {
  double inputBlack = 0.0;
  double gamma = 1.0;
  double inputWhite = 1.0;
  double outputBlack = 0.0;
  double outputWhite = 1.0;
  std::vector<ZrLutPoint> points;
  bool slopesDirty = false;
  double brightness = 0.0;
};

class CZrLutChannel : public CZrLutChannelBase {
 public:
  enum { kVersion = 3 };
  // GenerateLut flags.
  enum : uint32_t {
    kUseSnapshot = 0x01,
    kThroughMaster = 0x02,
    kInputLevels = 0x04,
    kOutputLevels = 0x08,
    kCurve = 0x10,
    kGamma = 0x20,
    kContrastBrightness = 0x40,
    kBaseTable = 0x80,
  };

  CZrLutChannel(CZrLutGroup* group, uint32_t channelId, const ZrRGB& curve, const ZrRGB& start, const ZrRGB& end);
  ~CZrLutChannel() override;

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();
  bool IsHueChannel() const override { return false; }
  int32_t GetPointCount() const override { return (int32_t)m_set1.points.size(); }
  uint32_t GetModifiedFlags(uint32_t mask) const override;
  void Reset(uint8_t resetBrightness, uint8_t withPoints) override;
  int32_t TrackPointer(IZrCurveView* view, ZrCurvePixel p) override;
  int32_t PointerDown(IZrCurveView* view, ZrCurvePixel p) override;
  int32_t PointerUp(IZrCurveView* view) override;
  int32_t InsertPoint(IZrCurveView* view) override;
  int32_t DeleteCurrentPoint(IZrCurveView* view) override;
  int32_t SelectNextPoint(IZrCurveView* view) override;
  int32_t SelectPreviousPoint(IZrCurveView* view) override;
  int32_t MovePointUp(IZrCurveView* view) override;
  int32_t MovePointDown(IZrCurveView* view) override;
  int32_t MovePointLeft(IZrCurveView* view) override;
  int32_t MovePointRight(IZrCurveView* view) override;
  int32_t DecreaseLowHandle(IZrCurveView* view) override;
  int32_t IncreaseLowHandle(IZrCurveView* view) override;
  int32_t DecreaseHighHandle(IZrCurveView* view) override;
  int32_t IncreaseHighHandle(IZrCurveView* view) override;
  void TakeSnapshot() override;                                             // 27
  virtual void GetPoint(int32_t index, double* x, double* y) const;         // 28
  virtual int32_t AddPoint(double x, double y);                             // 29
  virtual void SetMaxPoints(int32_t maximum) { m_maxPoints = maximum; }     // 30
  virtual uint8_t IsEqual(const CZrLutChannel& other) const;                // 31

  void SetGradientColours(const ZrRGB& start, const ZrRGB& end);
  bool SetGamma(double g);
  uint32_t SetBaseTable(const void* data, int32_t kind, int32_t count, int32_t maximum, uint8_t before);
  void GenerateLut(void* table, int32_t width, int32_t n, int32_t maximum, double lo, double hi, uint32_t flags,
                   double outputGamma);
  // Whether GenerateLut with these flags makes the same table for this
  // channel and other: one group, the same parameter set (slopes brought up
  // to date first) and base table.
  bool RendersLike(CZrLutChannel& other, uint32_t flags);
  void GenerateLutFullRange(void* table, int32_t width, int32_t n, int32_t maximum, uint32_t flags,
                            double outputGamma) {
    GenerateLut(table, width, n, maximum, 0.0, 1.0, flags, outputGamma);
  }
  static void ComputeSlopes(ZrLutParams& set);

  // Editor helpers.
  void GetInputHandlePositions(IZrCurveView* view, int32_t* black, int32_t* gamma, int32_t* white) const;
  void GetOutputHandlePositions(IZrCurveView* view, int32_t* black, int32_t* white) const;
  bool SetGammaFromHandle(double v);

  // Direct access to the current settings (parameter set 1) and the snapshot.
  ZrLutParams& Params() { return m_set1; }
  const ZrLutParams& Params() const { return m_set1; }
  const ZrLutParams& Snapshot() const { return m_set2; }
  void SetLevels(double inputBlack, double inputWhite, double outputBlack, double outputWhite);
  void SetBrightness(double b);
  bool IsChanged() const { return m_changed; }
  void ClearChanged() { m_changed = false; }
  ZrRGB m_curveColour, m_startColour, m_endColour;
  int32_t GetTrackingState() const { return m_tracking; }
  double ShownX() const { return m_shownX; }
  double ShownY() const { return m_shownY; }

 private:
  double ApplySteps(const ZrLutParams& p, double x, uint32_t flags, bool isMaster, double contrastFactor,
                    double brightnessFactor) const;
  // The exponent a parameter set's brightness applies (1 for none).
  static double BrightnessFactor(const ZrLutParams& p);
  double BaseLookup(double v) const;
  void Changed();
  void ShowPoint(IZrCurveView* view, int32_t index);
  void ToPixelUnits(IZrCurveView* view, double* x, double* y) const;
  int32_t CurrentPointEdited(IZrCurveView* view);
  int32_t LevelHandleEdited(double x, double y, int32_t code);

  ZrLutParams m_set1;
  int32_t m_maxPoints = 0;
  int32_t m_tracking = 0;
  int32_t m_nearest = -1;
  bool m_changed = false;
  double m_shownX = 0.0, m_shownY = 0.0;
  ZrLutParams m_set2;
  std::vector<double> m_baseTable;
  bool m_baseBefore = false;
  double m_gammaMin = 0.05, m_gammaMax = 20.0;
};

// out = B applied after A; each table u8 (kind 1) or u16. False when a
// table is missing or a count is below 2.
bool ComposeLuts(const void* a, int32_t kindA, int32_t countA, int32_t maxA, const void* b, int32_t kindB,
                 int32_t countB, int32_t maxB, void* out, int32_t kindOut, int32_t countOut, int32_t maxOut);
