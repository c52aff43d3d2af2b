// Crop-locking policy ('Crop', the default): the crop stays as set; print
// size, resolution and output follow it.
#pragma once
#include "develop/CHeuristic.h"

class CHLockCrop : public CHeuristic {
 public:
  CHLockCrop();
  explicit CHLockCrop(const CHeuristic& source);

  using CHeuristic::SetCrop;
  using CHeuristic::SetCropRect;
  uint32_t GetCode() const override { return kCodeLockCrop; }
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
  int32_t ClampOutputWidth(double* w) override;
  int32_t ClampOutputHeight(double* h) override;
  double GetMinScale() const override;
  double GetMaxScale() const override;

  ZrMeasure m_R0;  // the resolution the user asked for

 private:
  int32_t ClampResolution(ZrMeasure* v) const;
  int32_t ClampOutputLength(double* v, double cropLength) const;
  void OutputFromCrop();
  void FollowPrintSize();
  void FollowOutputSize();
};

// Replaces *slot by a crop-locking policy with its geometry (a default one
// when *slot is null). 0 done, 1 no slot, 2 out of memory (slot unchanged).
int32_t CreateLockCropHeuristic(CHeuristic** slot);
