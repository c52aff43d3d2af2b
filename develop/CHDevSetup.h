// Read-only transit policy ('DSet'): carries geometry from one policy to
// another and sets up an image's initial geometry. It can be mirrored,
// rotated, rescaled and given new bounds, but takes no crop, size,
// resolution or output value.
#pragma once
#include "develop/CHeuristic.h"

class CHDevSetup : public CHeuristic {
 public:
  explicit CHDevSetup(const CHeuristic& source);
  CHDevSetup(double W, double H, const ZrMeasure* sampling, const ZrMeasure* minSampling,
             const ZrMeasure* maxSampling);

  using CHeuristic::SetCrop;
  using CHeuristic::SetCropRect;
  uint32_t GetCode() const override { return kCodeDevSetup; }
  int32_t SetCropRect(const ZrDoubleRect*, uint32_t) override { return 1; }
  int32_t SetCropSize(double, double, uint32_t) override { return 1; }
  int32_t MoveCrop(double, double) override { return 1; }
  int32_t SetPrintWidth(const ZrMeasure*) override { return 1; }
  int32_t SetPrintHeight(const ZrMeasure*) override { return 1; }
  int32_t SetSampling(const ZrMeasure*) override { return 1; }
  int32_t SetResolution(const ZrMeasure*) override { return 1; }
  int32_t SetScale(double) override { return 1; }
  int32_t SetOutputWidth(double) override { return 1; }
  int32_t SetOutputHeight(double) override { return 1; }
  int32_t SetOutputPixelCount(double) override { return 1; }
  int32_t CanEditCropOrigin() const override { return 0; }
  int32_t CanEditCropWidth() const override { return 0; }
  int32_t CanEditCropHeight() const override { return 0; }
  int32_t CanEditPrintWidth() const override { return 0; }
  int32_t CanEditPrintHeight() const override { return 0; }
  int32_t CanEditSampling() const override { return 0; }
  int32_t CanEditResolution() const override { return 0; }
  int32_t CanEditScale() const override { return 0; }
  int32_t CanEditOutputWidth() const override { return 0; }
  int32_t CanEditOutputHeight() const override { return 0; }
  int32_t CanEditPixelCount() const override { return 0; }
};
