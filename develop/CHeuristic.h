// Size policy base: holds the output geometry (crop, bounds, image extent,
// print size, sampling and its limits, resolution, scale, output pixels) and
// keeps it consistent when one quantity is set. Lengths are in inches,
// resolutions and samplings in pixels per inch, the rest in pixels of the
// image extent. The plain behaviour of every operation lives here; the
// policies override what they decide differently.
#pragma once
#include <cstdint>
#include <new>

#include "develop/ZrDoubleRect.h"
#include "develop/ZrMeasure.h"

class CHeuristic {
 public:
  enum : uint32_t {
    kCodeNone = 0x4E6F6E65,  // 'None'
    kCodeDevSetup = 0x44536574,  // 'DSet'
    kCodeLockCrop = 0x43726F70,  // 'Crop'
    kCodeLockSize = 0x53697A65,  // 'Size'
  };
  // Change bits 0..11; bit 12 says the output size was last given in pixels.
  enum : uint32_t {
    kChangeCropOrigin = 1u << 0,
    kChangeCropWidth = 1u << 1,
    kChangeCropHeight = 1u << 2,
    kChangePrintWidth = 1u << 3,
    kChangePrintHeight = 1u << 4,
    kChangeSampling = 1u << 5,
    kChangeResolution = 1u << 6,
    kChangeScale = 1u << 7,
    kChangeLimits = 1u << 8,
    kChangeOutputWidth = 1u << 9,
    kChangeOutputHeight = 1u << 10,
    kChangePixelCount = 1u << 11,
    kOutputInPixels = 1u << 12,
  };
  enum { kRecordSize = 223, kRecordVersion = 3 };

  CHeuristic();

  virtual int32_t ClampCropSize(double* w, double* h, uint32_t flags);                       // 0
  virtual ~CHeuristic();                                                                      // 1
  virtual void CopyFrom(const CHeuristic& source);                                           // 2
  virtual uint32_t GetCode() const;                                                           // 3
  virtual int32_t MirrorHorizontal();                                                        // 4
  virtual int32_t MirrorVertical();                                                          // 5
  virtual int32_t RotateClockwise();                                                         // 6
  virtual int32_t RotateCounterClockwise();                                                  // 7
  virtual int32_t KeepPreviousCrop();                                                        // 8
  virtual int32_t SetCrop(const ZrDoubleRect* rect, uint32_t flags);                         // 9
  virtual int32_t SetCrop(double left, double top, double right, double bottom, uint32_t flags);  // 10
  virtual int32_t SetCropRect(const ZrDoubleRect* rect, uint32_t flags);                     // 11
  virtual int32_t SetCropRect(double left, double top, double right, double bottom, uint32_t flags);  // 12
  virtual int32_t SetCropSize(double w, double h, uint32_t flags);                           // 13
  virtual int32_t MoveCrop(double x, double y);                                              // 14
  virtual int32_t SetBounds(const ZrDoubleRect* rect);                                       // 15
  virtual int32_t SetBoundsSize(double w, double h);                                         // 16
  virtual int32_t SetImageSize(double w, double h);                                          // 17
  virtual int32_t SetPrintWidth(const ZrMeasure* v);                                         // 18
  virtual int32_t SetPrintHeight(const ZrMeasure* v);                                        // 19
  virtual int32_t SetSampling(const ZrMeasure* v);                                           // 20
  virtual int32_t SetMinSampling(const ZrMeasure* v);                                        // 21
  virtual int32_t SetMaxSampling(const ZrMeasure* v);                                        // 22
  virtual int32_t SetResolution(const ZrMeasure* v);                                         // 23
  virtual int32_t SetScale(double v);                                                        // 24
  virtual int32_t SetOutputWidth(double v);                                                  // 25
  virtual int32_t SetOutputHeight(double v);                                                 // 26
  virtual int32_t SetOutputPixelCount(double v);                                             // 27
  virtual int32_t SetOutputInPixels(uint32_t on);                                            // 28
  virtual int32_t ClampOutputWidth(double* w);                                               // 29
  virtual int32_t ClampOutputHeight(double* h);                                              // 30
  virtual double GetMinScale() const;                                                        // 31
  virtual double GetMaxScale() const;                                                        // 32
  virtual int32_t CanEditCrop() const;                                                       // 33
  virtual int32_t CanEditCropOrigin() const { return 1; }                                    // 34
  virtual int32_t CanEditCropWidth() const { return 1; }                                     // 35
  virtual int32_t CanEditCropHeight() const { return 1; }                                    // 36
  virtual int32_t CanEditCropSize() const;                                                   // 37
  virtual int32_t CanEditPrintWidth() const { return 1; }                                    // 38
  virtual int32_t CanEditPrintHeight() const { return 1; }                                   // 39
  virtual int32_t CanEditPrintSize() const;                                                  // 40
  virtual int32_t CanEditSampling() const { return 1; }                                      // 41
  virtual int32_t CanEditResolution() const { return 1; }                                    // 42
  virtual int32_t CanEditScale() const { return 1; }                                         // 43
  virtual int32_t CanEditOutputWidth() const { return 1; }                                   // 44
  virtual int32_t CanEditOutputHeight() const { return 1; }                                  // 45
  virtual int32_t CanEditOutputSize() const;                                                 // 46
  virtual int32_t CanEditPixelCount() const { return 1; }                                    // 47
  virtual int32_t CanEditLimits() const { return 0; }                                        // 48
  virtual int32_t WriteState(uint8_t* buffer, uint32_t* size);                               // 49
  virtual int32_t ReadState(const uint8_t* buffer, uint32_t size);                           // 50
  virtual int32_t Rescale(double w, double h, const ZrMeasure* minS, const ZrMeasure* maxS);  // 51
  virtual int32_t Validate(uint32_t useBounds) const;                                        // 52

  void TakeSnapshot();
  void DetectChanges();
  bool OutputInPixels() const { return (m_flags & kOutputInPixels) != 0; }

  // The geometry; the size-settings record reads it directly.
  ZrDoubleRect m_crop;
  ZrDoubleRect m_previousCrop;
  ZrDoubleRect m_bounds;
  double m_W, m_H;
  ZrMeasure m_pw, m_ph;
  ZrMeasure m_S, m_Smin, m_Smax, m_R;
  double m_K;
  double m_ow, m_oh, m_N, m_A;
  uint32_t m_flags;

 protected:
  // Shared parts of the policies.
  // Clamps *v into [lo, hi]; 1 when it changed.
  static int32_t ClampValue(double* v, double lo, double hi);
  // The same for a measure; a clamped one gets the given kind.
  static int32_t ClampMeasure(ZrMeasure* v, double lo, double hi, uint32_t kind);
  // Clamps *v into [lo, hi], taking the limit measure itself; 1 when it changed.
  static int32_t ClampMeasureTo(ZrMeasure* v, const ZrMeasure& lo, const ZrMeasure& hi);
  int32_t ClampScale(double* v) const;
  static int32_t ClampLength(ZrMeasure* v);
  static int32_t ClampResolutionValue(ZrMeasure* v);
  int32_t ClampSampling(ZrMeasure* v) const;
  int32_t ClampPixelCount(double* n) const;
  int32_t ClampCropOrigin(double* x, double* y) const;
  int32_t FitRectToBounds(ZrDoubleRect* r, uint32_t flags);
  int32_t PolicySetCropRect(const ZrDoubleRect* rect, uint32_t flags);
  int32_t PolicyMoveCrop(double x, double y);
  void SetCropWidthWithMove(double w);
  void SetCropHeightWithMove(double h);
  // Print size from the output size at the current resolution.
  void PrintSizeFromOutput();
  // Print size and scale from the output size at the current resolution.
  void FollowOutputAtResolution();
  // Output size from the print size at the current resolution.
  void OutputFromPrintSize();
  // The end of a rescale: the new image extent and sampling limits.
  void TakeExtentAndLimits(double w, double h, const ZrMeasure* minS, const ZrMeasure* maxS);

 private:
  // The axis swap of a quarter turn.
  void SwapAxes();

  struct Snapshot {
    ZrDoubleRect crop;
    ZrMeasure pw, ph, S, R;
    double K, minScale, maxScale, ow, oh, N;
  } m_snapshot;
};

// Replaces *slot by a new Policy with its geometry (a default one when *slot
// is null). 0 done, 1 no slot, 2 out of memory (slot unchanged).
template <class Policy>
int32_t ReplaceHeuristic(CHeuristic** slot) {
  if (!slot) return 1;
  CHeuristic* made = *slot ? new (std::nothrow) Policy(**slot) : new (std::nothrow) Policy();
  if (!made) return 2;
  delete *slot;
  *slot = made;
  return 0;
}

// Equality of two doubles to 1e-10 in their binary mantissas.
bool NearlyEqual(double a, double b);
