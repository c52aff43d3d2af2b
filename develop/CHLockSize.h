// Size-locking policy ('Size'): the print size stays; setting print size,
// resolution or output pixels recomputes how much of the image the crop
// covers, and crop edits keep the output's aspect ratio.
#pragma once
#include "develop/CHeuristic.h"

class CHLockSize : public CHeuristic {
 public:
  CHLockSize();
  explicit CHLockSize(const CHeuristic& source);

  using CHeuristic::SetCrop;
  using CHeuristic::SetCropRect;
  int32_t ClampCropSize(double* w, double* h, uint32_t flags) override;
  uint32_t GetCode() const override { return kCodeLockSize; }
  int32_t SetCrop(const ZrDoubleRect* rect, uint32_t flags) override;
  int32_t SetCropRect(const ZrDoubleRect* rect, uint32_t flags) override;
  int32_t SetCropSize(double w, double h, uint32_t flags) override;
  int32_t MoveCrop(double x, double y) override;
  int32_t SetPrintWidth(const ZrMeasure* v) override;
  int32_t SetPrintHeight(const ZrMeasure* v) override;
  int32_t SetSampling(const ZrMeasure* v) override;
  int32_t SetResolution(const ZrMeasure* v) override;
  int32_t SetScale(double v) override;
  int32_t SetOutputWidth(double v) override;
  int32_t SetOutputHeight(double v) override;
  int32_t SetOutputPixelCount(double v) override;
  double GetMinScale() const override;
  double GetMaxScale() const override;
  int32_t Rescale(double w, double h, const ZrMeasure* minS, const ZrMeasure* maxS) override;

  ZrMeasure m_R0;  // the resolution the user asked for

 private:
  int32_t ClampResolution(ZrMeasure* v) const;
  double LimitSampling(double S) const;
  void SamplingFromCrop();
  void CropFromOutput(double S);
  void FollowSampling();
  void OutputWidthAtPrintSize(double ow);
  void OutputHeightAtPrintSize(double oh);
  void FollowPrintSize();
};

// Replaces *slot by a size-locking policy with its geometry (a default one
// when *slot is null). 0 done, 1 no slot, 2 out of memory (slot unchanged).
int32_t CreateLockSizeHeuristic(CHeuristic** slot);
