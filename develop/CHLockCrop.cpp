/*
 * Recomputes print size, resolution, scale and output around a crop that only the crop setters
 * change. Two relations tie the values: sampling S is scale K times resolution R, and the output
 * is the crop times S / Smax. The setters worked out here take a snapshot, clamp the input, store
 * it, derive the rest and call DetectChanges last; they return the clamp's result. The flag
 * kOutputInPixels records whether the output was last given in pixels or through the print size,
 * and decides what a resolution change holds.
 */
#include "develop/CHLockCrop.h"

#include <cmath>

CHLockCrop::CHLockCrop() : m_R0(1.0, ZrMeasure::kResolution) {}

CHLockCrop::CHLockCrop(const CHeuristic& source) : m_R0(1.0, ZrMeasure::kResolution) {
  CopyFrom(source);
  // Must follow CopyFrom: the source's resolution becomes the one asked for, which later
  // print-size changes start from.
  m_R0 = m_R;
}

int32_t CreateLockCropHeuristic(CHeuristic** slot) { return ReplaceHeuristic<CHLockCrop>(slot); }

// As S = K * R, the sampling limits divided by the current resolution are the limits of the scale.
double CHLockCrop::GetMinScale() const { return m_Smin.value / m_R.value; }
double CHLockCrop::GetMaxScale() const { return m_Smax.value / m_R.value; }

// An output length runs from the crop length at the lowest sampling to the crop length.
int32_t CHLockCrop::ClampOutputLength(double* v, double cropLength) const {
  // With a crop of 6000, Smin 500 and Smax 4000 the range is 750 to 6000. This keeps the sampling
  // derived from the length between Smin and Smax.
  return ClampValue(v, cropLength * m_Smin.value * (1.0 / m_Smax.value), cropLength);
}

int32_t CHLockCrop::ClampOutputWidth(double* w) { return ClampOutputLength(w, m_crop.Width()); }
int32_t CHLockCrop::ClampOutputHeight(double* h) { return ClampOutputLength(h, m_crop.Height()); }

int32_t CHLockCrop::ClampResolution(ZrMeasure* v) const {
  int32_t f = ClampResolutionValue(v);
  // While the output is not fixed in pixels, a new resolution changes the sampling at constant
  // scale, so R must also lie between Smin / K and Smax / K.
  if (!OutputInPixels() && ClampMeasure(v, m_Smin.value / m_K, m_Smax.value / m_K, ZrMeasure::kResolution)) return 1;
  return f;
}

int32_t CHLockCrop::SetCropRect(const ZrDoubleRect* rect, uint32_t flags) { return PolicySetCropRect(rect, flags); }

int32_t CHLockCrop::MoveCrop(double x, double y) { return PolicyMoveCrop(x, y); }

int32_t CHLockCrop::SetCropSize(double w, double h, uint32_t flags) {
  TakeSnapshot();
  int32_t f = CHeuristic::ClampCropSize(&w, &h, flags);
  // A crop that would pass the right or bottom edge is moved back rather than cut: right bound
  // 6000, width 2000 and left 5000 give left 4000.
  if (m_bounds.right - w < m_crop.left) m_crop.left = m_bounds.right - w;
  if (m_bounds.bottom - h < m_crop.top) m_crop.top = m_bounds.bottom - h;
  m_crop.SetWidth(w);
  m_crop.SetHeight(h);
  OutputFromCrop();
  PrintSizeFromOutput();
  m_N = m_ow * m_oh;
  m_A = m_crop.Width() / m_crop.Height();
  DetectChanges();
  return f;
}

// Output size from the crop at the current sampling.
void CHLockCrop::OutputFromCrop() {
  const double u = 1.0 / m_Smax.value;
  m_ow = m_crop.Width() * u * m_S.value;
  m_oh = m_crop.Height() * u * m_S.value;
}

// The rest of a print-size change once pw and ph are set.
void CHLockCrop::FollowPrintSize() {
  // Starts from the requested resolution m_R0, not the current one, so a resolution lowered by a
  // large print recovers when the print shrinks. With m_R0 300, Smax 4000 and crop width 6000, pw
  // 10 gives S 2000 and R 300; pw 30 would need S 6000, is held to 4000, and gives output 6000 and
  // R 200.
  double S = m_R0.value * m_Smax.value * m_pw.value / m_crop.Width();
  if (S > m_Smax.value) S = m_Smax.value;
  if (S < m_Smin.value) S = m_Smin.value;
  m_S = ZrMeasure(S, ZrMeasure::kResolution);
  OutputFromCrop();
  m_R = ZrMeasure(m_ow / m_pw.value, ZrMeasure::kResolution);
  m_K = S / m_R.value;
  m_N = m_ow * m_oh;
  m_flags &= ~kOutputInPixels;
}

int32_t CHLockCrop::SetPrintWidth(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampLength(&v);
  m_pw = v;
  m_ph = ZrMeasure(m_pw.value / m_A, ZrMeasure::kLength);
  FollowPrintSize();
  DetectChanges();
  return f;
}

int32_t CHLockCrop::SetPrintHeight(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampLength(&v);
  m_ph = v;
  m_pw = ZrMeasure(m_A * m_ph.value, ZrMeasure::kLength);
  FollowPrintSize();
  DetectChanges();
  return f;
}

int32_t CHLockCrop::SetSampling(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampSampling(&v);
  m_S = v;
  // The scale is held, so resolution moves with sampling. m_R0 keeps the user's value for the next
  // print-size change.
  m_R = ZrMeasure(m_S.value / m_K, ZrMeasure::kResolution);
  OutputFromPrintSize();
  m_N = m_ow * m_oh;
  DetectChanges();
  return f;
}

int32_t CHLockCrop::SetResolution(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampResolution(&v);
  m_R = v;
  m_R0 = v;
  // In pixel mode the resolution does not touch the sampling here; otherwise the scale is held and
  // sampling and output follow.
  if (OutputInPixels()) {
    FollowOutputAtResolution();
  } else {
    m_S = ZrMeasure(m_K * m_R.value, ZrMeasure::kResolution);
    OutputFromPrintSize();
    m_N = m_ow * m_oh;
  }
  DetectChanges();
  return f;
}

int32_t CHLockCrop::SetScale(double v) {
  TakeSnapshot();
  int32_t f = ClampScale(&v);
  const double u = 1.0 / m_Smax.value;
  m_K = v;
  m_S = ZrMeasure(m_K * m_R.value, ZrMeasure::kResolution);
  // The print size comes straight from the crop: width 6000 at Smax 4000 and scale 2 gives 3.
  // Resolution stays, so the output grows with the print.
  m_pw = ZrMeasure(m_crop.Width() * u * m_K, ZrMeasure::kLength);
  m_ph = ZrMeasure(m_crop.Height() * u * m_K, ZrMeasure::kLength);
  OutputFromPrintSize();
  m_N = m_ow * m_oh;
  DetectChanges();
  return f;
}

// The rest of an output-size change once ow, oh and the sampling are set.
void CHLockCrop::FollowOutputSize() {
  FollowOutputAtResolution();
  m_N = m_ow * m_oh;
  // From here on SetResolution takes its pixel branch, until a print-size change clears the flag.
  m_flags |= kOutputInPixels;
}

int32_t CHLockCrop::SetOutputWidth(double v) {
  TakeSnapshot();
  int32_t f = ClampOutputWidth(&v);
  m_ow = v;
  // The inverse of OutputFromCrop: output 3000 from a crop of 6000 at Smax 4000 means sampling
  // 2000. No further limit is applied, since the clamp above has already bounded it.
  m_S = ZrMeasure(m_Smax.value * m_ow / m_crop.Width(), ZrMeasure::kResolution);
  m_oh = m_ow / m_A;
  FollowOutputSize();
  DetectChanges();
  return f;
}

int32_t CHLockCrop::SetOutputHeight(double v) {
  TakeSnapshot();
  int32_t f = ClampOutputHeight(&v);
  m_oh = v;
  m_S = ZrMeasure(m_Smax.value * m_oh / m_crop.Height(), ZrMeasure::kResolution);
  m_ow = m_A * m_oh;
  FollowOutputSize();
  DetectChanges();
  return f;
}

int32_t CHLockCrop::SetOutputPixelCount(double v) {
  TakeSnapshot();
  int32_t f = ClampPixelCount(&v);
  m_N = v;
  m_A = m_crop.Width() / m_crop.Height();
  // The two roots have product N and ratio A: 6,000,000 at 1.5 gives 3000 by 2000. The scale is
  // held, so the resolution takes up the change and the print size stays.
  m_ow = std::sqrt(m_N * m_A);
  m_oh = std::sqrt(m_N / m_A);
  m_S = ZrMeasure(m_ow * m_Smax.value / m_crop.Width(), ZrMeasure::kResolution);
  m_R = ZrMeasure(m_S.value / m_K, ZrMeasure::kResolution);
  DetectChanges();
  return f;
}
