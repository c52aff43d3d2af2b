/*
 * Holds the print and output size against crop changes and lets sampling and scale absorb them;
 * changes to size, sampling or scale resize the crop instead. The governing relation is crop =
 * output * Smax / S, with S = scale K * resolution R. A crop may therefore be no smaller than the
 * output, where S reaches Smax, and no larger than the bounds. The setters worked out here run
 * from TakeSnapshot through clamping and derivation to DetectChanges. m_R0 keeps the requested
 * resolution, while m_R may fall below it to make things fit.
 */
#include "develop/CHLockSize.h"

#include <algorithm>
#include <cmath>

CHLockSize::CHLockSize() : m_R0(1.0, ZrMeasure::kResolution) {}

CHLockSize::CHLockSize(const CHeuristic& source) : m_R0(1.0, ZrMeasure::kResolution) {
  CopyFrom(source);
  m_R0 = m_R;
}

int32_t CreateLockSizeHeuristic(CHeuristic** slot) { return ReplaceHeuristic<CHLockSize>(slot); }

double CHLockSize::GetMinScale() const {
  // At scale K the crop is pw * Smax / K wide, so a smaller scale needs a larger crop. With pw 3,
  // Smax 4000 and bounds 6000 wide, the scale must be at least 2. The last term keeps the sampling
  // from falling below Smin.
  double a = m_pw.value * m_Smax.value / m_bounds.Width();
  double b = m_ph.value * m_Smax.value / m_bounds.Height();
  return std::max(std::max(a, b), m_Smin.value / m_R.value);
}

double CHLockSize::GetMaxScale() const { return m_Smax.value / m_R.value; }

int32_t CHLockSize::ClampCropSize(double* w, double* h, uint32_t flags) {
  uint32_t mode = flags & 3;
  // Mode 1 lets the width lead, mode 2 the height. For 0 and 3 the side that keeps the result
  // inside the requested size leads: 600 by 200 at ratio 1.5 has 300 <= 600, so the height leads
  // and the width becomes 300.
  if (mode == 0 || mode == 3) mode = (m_A * *h <= *w) ? 0 : 1;
  const double f = m_Smax.value / m_Smin.value;
  // The largest crop is the one at sampling Smin: output 1500 with Smax 4000 and Smin 500 allows
  // 12000, which the bounds then cut.
  const double wmax = std::min(f * m_ow, m_bounds.Width());
  const double hmax = std::min(f * m_oh, m_bounds.Height());
  int32_t result = 0;
  if ((mode & 1) == 0) {
    // The other side's limit is converted through the ratio, so the side derived next also stays
    // within its maximum.
    result = ClampValue(h, m_oh, std::min(hmax, wmax / m_A));
    *w = m_A * *h;
  } else {
    result = ClampValue(w, m_ow, std::min(wmax, hmax * m_A));
    *h = *w / m_A;
  }
  return result;
}

int32_t CHLockSize::ClampResolution(ZrMeasure* v) const {
  int32_t f = ClampResolutionValue(v);
  if (!OutputInPixels()) {
    // Keeps the output from exceeding the image: a print 20 wide within bounds of 6000 allows at
    // most 300.
    double lim = std::min(m_bounds.Width() / m_pw.value, m_bounds.Height() / m_ph.value);
    if (v->value > lim) { *v = ZrMeasure(lim, ZrMeasure::kResolution); return 1; }
  }
  return f;
}

int32_t CHLockSize::SetCrop(const ZrDoubleRect* rect, uint32_t flags) {
  TakeSnapshot();
  double w = rect->Width(), h = rect->Height();
  int32_t f = 0;
  // A rectangle of unchanged size is a pure move and skips the clamp, so its size is not altered
  // on the way.
  if (w != m_previousCrop.Width() || h != m_previousCrop.Height()) f = ClampCropSize(&w, &h, flags);
  // Bit 4 anchors the right edge and bit 8 the bottom edge when the clamp has changed the size.
  double left = (flags & 4) ? rect->right - w : rect->left;
  double top = (flags & 8) ? rect->bottom - h : rect->top;
  // When one side leads, the crop stays centred on the other axis: previous top 1000 and bottom
  // 3000 with a new height of 1000 give top 1500. The clamps below then push it back inside the
  // bounds.
  if ((flags & 3) == 1) top = (m_previousCrop.top + m_previousCrop.bottom) * 0.5 - h / 2;
  else if ((flags & 3) == 2) left = (m_previousCrop.left + m_previousCrop.right) * 0.5 - w / 2;
  ClampValue(&top, m_bounds.top, m_bounds.bottom - h);
  ClampValue(&left, m_bounds.left, m_bounds.right - w);
  m_crop = ZrDoubleRect::LTRB(left, top, left + w, top + h);
  SamplingFromCrop();
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetCropRect(const ZrDoubleRect* rect, uint32_t flags) { return PolicySetCropRect(rect, flags); }

int32_t CHLockSize::MoveCrop(double x, double y) { return PolicyMoveCrop(x, y); }

int32_t CHLockSize::SetCropSize(double w, double h, uint32_t flags) {
  TakeSnapshot();
  int32_t f = ClampCropSize(&w, &h, flags);
  m_crop.SetWidth(w);
  m_crop.SetHeight(h);
  if (m_crop.right > m_bounds.right) m_crop.MoveTo(m_bounds.right - w, m_crop.top);
  if (m_crop.bottom > m_bounds.bottom) m_crop.MoveTo(m_crop.left, m_bounds.bottom - h);
  SamplingFromCrop();
  DetectChanges();
  return f;
}

// Sampling and scale from the crop width and the output width.
void CHLockSize::SamplingFromCrop() {
  // The inverse of CropFromOutput: output 1500 from a crop of 3000 at Smax 4000 gives sampling
  // 2000. Resolution is untouched, so the scale takes the change.
  m_S = ZrMeasure(m_Smax.value * m_ow / m_crop.Width(), ZrMeasure::kResolution);
  m_K = m_S.value / m_R.value;
}

// Sampling S held to its limits, the lower one first.
double CHLockSize::LimitSampling(double S) const {
  if (S < m_Smin.value) S = m_Smin.value;
  if (S > m_Smax.value) S = m_Smax.value;
  return S;
}

// The crop follows the output size at sampling S.
void CHLockSize::CropFromOutput(double S) {
  SetCropWidthWithMove(m_Smax.value / S * m_ow);
  SetCropHeightWithMove(m_Smax.value / S * m_oh);
}

// Scale, pixel count and aspect ratio from sampling, resolution, output and print size.
void CHLockSize::FollowSampling() {
  m_K = m_S.value / m_R.value;
  m_N = m_ow * m_oh;
  // The ratio comes from the print size, since width and height can be changed separately under
  // this policy.
  m_A = m_pw.value / m_ph.value;
}

// The output width set at the current print size; resolution and height follow.
void CHLockSize::OutputWidthAtPrintSize(double ow) {
  m_ow = ow;
  // The resolution must be set before the height, which is derived from it. m_R0 is left alone, so
  // the reduction does not become the user's request.
  m_R = ZrMeasure(m_ow / m_pw.value, ZrMeasure::kResolution);
  m_oh = m_R.value * m_ph.value;
}

// The output height set at the current print size; resolution and width follow.
void CHLockSize::OutputHeightAtPrintSize(double oh) {
  m_oh = oh;
  m_R = ZrMeasure(m_oh / m_ph.value, ZrMeasure::kResolution);
  m_ow = m_R.value * m_pw.value;
}

// Common tail of the print-size setters: sampling and crop follow the output,
// which is no longer given in pixels.
void CHLockSize::FollowPrintSize() {
  const double Smax = m_Smax.value;
  // The lowest sampling at which the crop still fits the bounds. With Smax 4000, output 3000 and
  // bounds 6000 it is 2000; if R 300 and K 5 ask for only 1500, S becomes 2000 and the crop
  // exactly 6000. Both callers hold the output within the bounds first, so t does not exceed Smax.
  double t = std::max(Smax * m_ow / m_bounds.Width(), Smax * m_oh / m_bounds.Height());
  double S = LimitSampling(std::max(m_R.value * m_K, t));
  m_S = ZrMeasure(S, ZrMeasure::kResolution);
  CropFromOutput(S);
  FollowSampling();
  m_flags &= ~kOutputInPixels;
}

int32_t CHLockSize::SetPrintWidth(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampLength(&v);
  m_pw = v;
  OutputWidthAtPrintSize(std::min(m_R0.value * m_pw.value, m_bounds.Width()));
  // The second step only lowers the resolution, so the width stays within its bound: at 300, a
  // print of 10 by 15 gives 3000 by 4500, and a height bound of 4000 reduces it to about 2667 by
  // 4000.
  if (m_oh > m_bounds.Height()) OutputHeightAtPrintSize(m_bounds.Height());
  FollowPrintSize();
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetPrintHeight(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampLength(&v);
  m_ph = v;
  OutputHeightAtPrintSize(std::min(m_R0.value * m_ph.value, m_bounds.Height()));
  if (m_ow > m_bounds.Width()) OutputWidthAtPrintSize(m_bounds.Width());
  FollowPrintSize();
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetSampling(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampSampling(&v);
  m_S = v;
  const double S = m_S.value, Smax = m_Smax.value;
  // The highest resolution whose crop fits at this sampling, capped by the requested one: bounds
  // 6000, pw 10, S 2000 and Smax 4000 allow 300.
  double R = std::min(std::min(m_bounds.Width() / m_pw.value * S / Smax, m_bounds.Height() / m_ph.value * S / Smax),
                      m_R0.value);
  m_R = ZrMeasure(R, ZrMeasure::kResolution);
  OutputFromPrintSize();
  m_K = S / R;
  CropFromOutput(S);
  m_N = m_ow * m_oh;
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetResolution(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampResolution(&v);
  m_R = v;
  m_R0 = v;
  if (OutputInPixels()) {
    FollowOutputAtResolution();
  } else {
    OutputFromPrintSize();
    // The scale is held if the limits permit; otherwise it is recomputed below. K 10 at resolution
    // 500 asks for 5000, so with Smax 4000 the scale drops to 8.
    double S = LimitSampling(m_K * m_R.value);
    m_S = ZrMeasure(S, ZrMeasure::kResolution);
    m_K = S / m_R.value;
    CropFromOutput(S);
    m_N = m_ow * m_oh;
  }
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetScale(double v) {
  TakeSnapshot();
  int32_t f = ClampScale(&v);
  m_K = v;
  m_S = ZrMeasure(m_R0.value * m_K, ZrMeasure::kResolution);
  // Output and print size stay as they are; a larger scale raises the sampling and so shrinks the
  // crop.
  SetCropWidthWithMove(m_ow / m_S.value * m_Smax.value);
  SetCropHeightWithMove(m_oh / m_S.value * m_Smax.value);
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetOutputWidth(double v) {
  TakeSnapshot();
  int32_t f = CHeuristic::ClampOutputWidth(&v);
  m_ow = v;
  m_pw = ZrMeasure(m_ow / m_R0.value, ZrMeasure::kLength);
  // The old sampling is kept while the wider crop fits. Otherwise the crop stops at the bounds and
  // the sampling rises: output 4000 at S 2000 and Smax 4000 wants 8000, gets 6000, and S becomes
  // about 2667. The crop height must wait for this new sampling. The output height does not
  // change.
  SetCropWidthWithMove(std::min(m_Smax.value / m_S.value * m_ow, m_bounds.Width()));
  m_S = ZrMeasure(m_Smax.value * m_ow / m_crop.Width(), ZrMeasure::kResolution);
  m_crop.SetHeight(m_Smax.value / m_S.value * m_oh);
  FollowSampling();
  m_flags |= kOutputInPixels;
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetOutputHeight(double v) {
  TakeSnapshot();
  int32_t f = CHeuristic::ClampOutputHeight(&v);
  m_oh = v;
  m_ph = ZrMeasure(m_oh / m_R0.value, ZrMeasure::kLength);
  // Mirrors SetOutputWidth: the height settles the sampling, and only then is the crop width
  // derived from it.
  SetCropHeightWithMove(std::min(m_Smax.value / m_S.value * m_oh, m_bounds.Height()));
  m_S = ZrMeasure(m_Smax.value * m_oh / m_crop.Height(), ZrMeasure::kResolution);
  m_crop.SetWidth(m_Smax.value / m_S.value * m_ow);
  FollowSampling();
  m_flags |= kOutputInPixels;
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetOutputPixelCount(double v) {
  TakeSnapshot();
  int32_t f = ClampPixelCount(&v);
  m_N = v;
  m_ow = std::sqrt(m_N * m_A);
  m_oh = std::sqrt(m_N / m_A);
  // Print size and scale are held, so resolution and sampling change in proportion to the output
  // and the crop can stay: 1,500,000 at ratio 1.5 gives 1500 by 1000, and pw 5 makes the
  // resolution 300.
  m_R = ZrMeasure(m_ow / m_pw.value, ZrMeasure::kResolution);
  m_S = ZrMeasure(m_K * m_R.value, ZrMeasure::kResolution);
  DetectChanges();
  return f;
}

int32_t CHLockSize::Rescale(double w, double h, const ZrMeasure* minS, const ZrMeasure* maxS) {
  // Fits the policy to an image of new size and limits. An output larger than the image is reduced
  // at constant print size; the height step can only narrow the width further, so both sides end
  // up fitting.
  if (w < m_ow) OutputWidthAtPrintSize(w);
  if (h < m_oh) OutputHeightAtPrintSize(h);
  m_N = m_oh * m_ow;
  ClampMeasureTo(&m_S, *minS, *maxS);
  // Raises the sampling until the crop fits the new image: output 1500, width 3000 and a new
  // maximum of 2000 need at least 1000. The new limits are read from the arguments throughout, as
  // the members are handed them only at the end.
  double t = std::max(m_ow / w * maxS->value, m_oh / h * maxS->value);
  if (m_S.value < t) m_S = ZrMeasure(t, ZrMeasure::kResolution);
  m_K = m_S.value / m_R.value;
  double cw = m_ow * maxS->value / m_S.value, ch = m_oh * maxS->value / m_S.value;
  // The top left corner is kept where possible and moved only as far as the new edges demand.
  if (m_crop.left + cw > w) m_crop.left = w - cw;
  if (m_crop.top + ch > h) m_crop.top = h - ch;
  m_crop.right = m_crop.left + cw;
  m_crop.bottom = m_crop.top + ch;
  m_previousCrop = m_crop;
  m_bounds = ZrDoubleRect::LTRB(0, 0, w, h);
  TakeExtentAndLimits(w, h, minS, maxS);
  return 1;
}
