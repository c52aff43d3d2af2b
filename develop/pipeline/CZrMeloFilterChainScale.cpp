// The chain's scale stages and crop: stage 1 before the crop and every
// colour and sharpening filter (never reducing the short side below 150
// pixels), stage 2 behind the output colour stage for what stage 1 left,
// the aspect stage before the transform, stages 3 and 4 after it.
#include <algorithm>
#include <cmath>

#include "develop/CZrSizeRes.h"
#include "develop/pipeline/CZrMeloFilterChain.h"
#include "develop/pipeline/CZrMeloFilterChainStep.h"
#include "develop/pipeline/CZrScaleStage.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "framework/base/ZrSourceIds.h"
#include "framework/display/CCropFilter.h"
#include "framework/display/CPlavexFilterScale.h"
#include "plavex/IPlavexImage.h"

namespace {

// Splits the requested scale over four scale stages and an aspect stage, then places the crop in
// the pixels that stage 1 delivers. The scale step leaves its results in the step state: f1 is the
// factor given to stage 1, and kk differs from 1 only while stage 1 has left half-height rows
// unsquared. The crop step reads both, and also which stages are on, so it has to run after the
// scale step.
typedef CZrMeloFilterChain C;

const double kShortSideLimit = 150.0;
const double kHalfHeightInverse = 164.0 / 327.0;

int32_t ImageSizeUnknown() {
  return ZrStepFailed(IPlavexError::Add(nullptr, zrsrc::kPipeline, __LINE__, "Image Size?"), C::kNoColorSpace);
}

bool CropSet(const CZrSizeRes* size) {
  if (!size) return false;
  ZrDoubleRect crop, bounds;
  size->GetCropPixelRect(&crop, 1);
  size->GetBoundsPixelRect(&bounds, 1);
  return crop.left != bounds.left || crop.top != bounds.top || crop.right != bounds.right ||
         crop.bottom != bounds.bottom;
}

// The first test is negated so that NaN also gives 0; casting a double outside the range of long
// would be undefined. Fractions are cut toward zero, so 110.7 becomes 110.
long Truncate(double v) {
  if (!(v > -2147483648.0)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<long>(v);
}

}  // namespace

IPlavexError* CZrMeloFilterChain::ScaleToSize(int32_t slot, long width, long height) {
  CPlavexFilterScale* scale = Filter<CPlavexFilterScale>(slot);
  long w = 0, h = 0;
  scale->GetTargetSize(&w, &h);
  // A stage in factor mode is set even when its stored size matches, since it is not working to
  // that size.
  if (!scale->IsFactorMode() && w == width && h == height) return nullptr;
  return scale->SetSize(width, height, true);
}

IPlavexError* CZrMeloFilterChain::ScaleBy(int32_t slot, double sx, double sy, bool notify) {
  return Filter<CPlavexFilterScale>(slot)->SetScale(sx, sy, notify);
}

int32_t CZrMeloFilterChain::StepScaleStages(StepState& s) {
  const ImageProperties& p = s.p;
  const double scale = s.scale;
  const double rs = (p.m_sizeRes ? p.m_sizeRes->GetOutputScale() : 1.0) * s.reduction;
  const long W = m_nOutputWidth, H = m_nOutputHeight;
  CPlavexFilterBase* stage1 = m_slots[kSlotScale1];
  CPlavexFilterBase* stage2 = m_slots[kSlotScale2];
  double up, r, f2 = 1.0;
  s.f1 = 1.0;
  s.kk = 1.0;
  double k = s.k;
  bool stagesOneTwo = false;
  // With both factors above 1, stages 1 and 2 stay off and the enlarging waits for stages 3 and 4.
  // At scale 3 and rs 2, stage 3 enlarges by 2 and q leaves 1.5 for stage 4.
  if (scale > 1.0 && rs > 1.0) {
    up = std::min(scale, rs);
    r = scale;
  } else {
    const double sMin = std::min(scale, rs);
    up = 1.0;
    // A reduction that goes below the final scale is made up for by stage 4: scale 0.5 with rs
    // 0.25 first reduces to 0.25 and leaves r at 2.
    r = scale > rs ? scale / rs : 1.0;
    stagesOneTwo = sMin != 1.0;
    if (stagesOneTwo) {
      long w = s.width, h = s.height;
      if (w == 0 && h == 0) {
        int32_t ow = 0, oh = 0;
        if (!GetOutputSize(&p, &ow, &oh, true)) return ImageSizeUnknown();
        w = ow;
        h = oh;
      }
      const double m = static_cast<double>(std::min(w, h));
      // No short side to measure stage 1 against.
      if (!(m > 0.0)) return ImageSizeUnknown();
      // With a short side of 2000, a factor of 0.1 leaves 200 pixels and stage 1 does it alone. At
      // 0.05 only 100 would be left, so stage 1 takes 150 / 2000 = 0.075 and f2 becomes 0.667 for
      // stage 2.
      if (m * sMin >= kShortSideLimit) {
        s.f1 = sMin;
      } else {
        s.f1 = kShortSideLimit / m;
        f2 = sMin / s.f1;
      }
      const bool sizeForm = !CropSet(p.m_sizeRes) && f2 == 1.0 && r == 1.0;
      ZR_STEP(stage1->Enable(true, true));
      if (k == 1.0) {
        ZR_STEP(sizeForm ? ScaleToSize(kSlotScale1, W, H) : ScaleBy(kSlotScale1, s.f1, s.f1));
      } else if (1.0 / k <= sMin && !p.m_fisheyePresent) {
        // From 1 / k (about 0.50) upwards, squaring the half-height rows here would enlarge them:
        // 0.6 * 1.99 is about 1.2. So only the width is reduced, and k stays set for the stages
        // further down.
        ZR_STEP(ScaleBy(kSlotScale1, s.f1, 1.0));
        s.kk = k;
      } else {
        ZR_STEP(sizeForm ? ScaleToSize(kSlotScale1, W, H) : ScaleBy(kSlotScale1, s.f1, s.f1 * k));
        k = 1.0;
        s.kk = 1.0;
      }
      if (f2 == 1.0) {
        ZrTake(stage2->Enable(false, true));
      } else {
        ZR_STEP(stage2->Enable(true, true));
        if (k == 1.0) {
          ZR_STEP(r == 1.0 ? ScaleToSize(kSlotScale2, W, H) : ScaleBy(kSlotScale2, f2, f2));
        } else if (1.0 / k <= sMin) {
          ZR_STEP(ScaleBy(kSlotScale2, f2, 1.0));
        } else {
          ZR_STEP(r == 1.0 ? ScaleToSize(kSlotScale2, W, H) : ScaleBy(kSlotScale2, f2, f2 * k));
          k = 1.0;
        }
      }
    }
  }
  if (!stagesOneTwo) {
    ZR_STEP(stage1->Enable(false, true));
    ZR_STEP(stage2->Enable(false, true));
  }
  // Stages 3 and 4, after the transform, in the turned frame.
  const bool turned = p.m_rotation == 90 || p.m_rotation == 270 || p.m_rotation == -90;
  const long W2 = turned ? H : W, H2 = turned ? W : H;
  CPlavexFilterBase* stage3 = m_slots[kSlotScale3];
  CPlavexFilterBase* stage4 = m_slots[kSlotScale4];
  if (r == 1.0) {
    ZR_STEP(stage3->Enable(false, true));
    ZR_STEP(stage4->Enable(false, true));
  } else {
    const double q = r / up;
    if (up == 1.0) {
      ZR_STEP(stage3->Enable(false, true));
    } else {
      ZR_STEP(stage3->Enable(true, true));
      if (q == 1.0) {
        // The final size already contains the aspect, so the aspect stage must not apply it a
        // second time.
        k = 1.0;
        ZR_STEP(ScaleToSize(kSlotScale3, W2, H2));
      } else {
        ZR_STEP(ScaleBy(kSlotScale3, up, up));
      }
    }
    if (q == 1.0) {
      ZR_STEP(stage4->Enable(false, true));
    } else {
      ZR_STEP(stage4->Enable(true, true));
      k = 1.0;
      ZR_STEP(ScaleToSize(kSlotScale4, W2, H2));
    }
  }
  CPlavexFilterBase* aspect = m_slots[kSlotAspect];
  if (k == 1.0) {
    ZR_STEP(aspect->Enable(false, true));
  } else {
    ZR_STEP(aspect->Enable(true, true));
    ZR_STEP(ScaleToSize(kSlotAspect, W, H));
  }
  return kOk;
}

int32_t CZrMeloFilterChain::StepFollowSourceSizes() {
  // Relies on the slots from stage 1 to the aspect stage being numbered without a gap and each
  // holding a CZrScaleStage; the cast in Filter is unchecked.
  for (int32_t slot = kSlotScale1; slot <= kSlotAspect; ++slot)
    ZR_STEP(Filter<CZrScaleStage>(slot)->FollowSourceSize());
  return kOk;
}

int32_t CZrMeloFilterChain::StepCrop(StepState& s) {
  const ImageProperties& p = s.p;
  CCropFilter* crop = Filter<CCropFilter>(kSlotCrop);
  const ZrMeasure* resolution = p.m_sizeRes ? p.m_sizeRes->GetResolution() : nullptr;
  if (!resolution || !p.m_source || !ZrTake(p.m_source->SetResolution(resolution->value))) {
    ZR_STEP(crop->Enable(false, true));
    return kOk;
  }
  if (!CropSet(p.m_sizeRes)) {
    ZR_STEP(crop->Enable(false, true));
    return kOk;
  }
  ZrDoubleRect c;
  p.m_sizeRes->GetCropPixelRect(&c, 0);
  const double d = 0.5 / s.reduction;
  const bool later = m_slots[kSlotScale2]->IsEnabled() || m_slots[kSlotScale3]->IsEnabled() ||
                     m_slots[kSlotAspect]->IsEnabled();
  PlavexRect rect;
  rect.left = Truncate(c.left * d * s.f1);
  // The scaled width is added to the already truncated left edge, which keeps the width
  // independent of the left fraction: 10.6 and a width of 100.7 give 10 and 110, not 111.
  rect.right = later ? Truncate((c.right - c.left) * d * s.f1 + rect.left) : m_nOutputWidth + rect.left;
  if (p.m_cameraRaw && p.m_family == kFamilyR7Q) {
    // Once stage 1 has squared the rows, f1 applies to them as to the columns. Otherwise they are
    // still half height, so a top of 1000 square pixels is row 501.
    const double v = m_slots[kSlotScale1]->IsEnabled() && s.kk == 1.0 ? s.f1 : kHalfHeightInverse;
    rect.top = Truncate(c.top * d * v);
    rect.bottom = Truncate((c.bottom - c.top) * d * v + rect.top);
  } else {
    rect.top = Truncate(c.top * d * s.f1);
    rect.bottom = later ? Truncate((c.bottom - c.top) * d * s.f1 + rect.top) : m_nOutputHeight + rect.top;
  }
  const PlavexRect& now = crop->GetCrop();
  if (!crop->IsEnabled() || now.left != rect.left || now.top != rect.top || now.right != rect.right ||
      now.bottom != rect.bottom)
    ZR_STEP(crop->SetCrop(rect, true));
  ZR_STEP(crop->Enable(true, true));
  return kOk;
}
