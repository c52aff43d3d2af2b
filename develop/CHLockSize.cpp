#include "develop/CHLockSize.h"

#include <algorithm>
#include <cmath>
#include <new>

CHLockSize::CHLockSize() : m_R0(1.0, ZrMeasure::kResolution) {}

CHLockSize::CHLockSize(const CHeuristic& source) : m_R0(1.0, ZrMeasure::kResolution) {
  CopyFrom(source);
  m_R0 = m_R;
}

int32_t CreateLockSizeHeuristic(CHeuristic** slot) {
  if (!slot) return 1;
  CHeuristic* made = *slot ? new (std::nothrow) CHLockSize(**slot) : new (std::nothrow) CHLockSize();
  if (!made) return 2;
  delete *slot;
  *slot = made;
  return 0;
}

double CHLockSize::GetMinScale() const {
  double a = m_pw.value * m_Smax.value / m_bounds.Width();
  double b = m_ph.value * m_Smax.value / m_bounds.Height();
  return std::max(std::max(a, b), m_Smin.value / m_R.value);
}

double CHLockSize::GetMaxScale() const { return m_Smax.value / m_R.value; }

int32_t CHLockSize::ClampCropSize(double* w, double* h, uint32_t flags) {
  uint32_t mode = flags & 3;
  if (mode == 0 || mode == 3) mode = (m_A * *h <= *w) ? 0 : 1;
  const double f = m_Smax.value / m_Smin.value;
  const double wmax = std::min(f * m_ow, m_bounds.Width());
  const double hmax = std::min(f * m_oh, m_bounds.Height());
  int32_t result = 0;
  if ((mode & 1) == 0) {
    double limit = std::min(hmax, wmax / m_A);
    if (*h < m_oh) { *h = m_oh; result = 1; }
    else if (*h > limit) { *h = limit; result = 1; }
    *w = m_A * *h;
  } else {
    double limit = std::min(wmax, hmax * m_A);
    if (*w < m_ow) { *w = m_ow; result = 1; }
    else if (*w > limit) { *w = limit; result = 1; }
    *h = *w / m_A;
  }
  return result;
}

int32_t CHLockSize::ClampResolution(ZrMeasure* v) const {
  int32_t f = ClampResolutionValue(v);
  if (!OutputInPixels()) {
    double lim = std::min(m_bounds.Width() / m_pw.value, m_bounds.Height() / m_ph.value);
    if (v->value > lim) { *v = ZrMeasure(lim, ZrMeasure::kResolution); return 1; }
  }
  return f;
}

int32_t CHLockSize::SetCrop(const ZrDoubleRect* rect, uint32_t flags) {
  TakeSnapshot();
  double w = rect->Width(), h = rect->Height();
  int32_t f = 0;
  if (w != m_previousCrop.Width() || h != m_previousCrop.Height()) f = ClampCropSize(&w, &h, flags);
  double left = (flags & 4) ? rect->right - w : rect->left;
  double top = (flags & 8) ? rect->bottom - h : rect->top;
  if ((flags & 3) == 1) top = (m_previousCrop.top + m_previousCrop.bottom) * 0.5 - h / 2;
  else if ((flags & 3) == 2) left = (m_previousCrop.left + m_previousCrop.right) * 0.5 - w / 2;
  if (top < m_bounds.top) top = m_bounds.top;
  else if (top > m_bounds.bottom - h) top = m_bounds.bottom - h;
  if (left < m_bounds.left) left = m_bounds.left;
  else if (left > m_bounds.right - w) left = m_bounds.right - w;
  m_crop = ZrDoubleRect::LTRB(left, top, left + w, top + h);
  m_S = ZrMeasure(m_Smax.value * m_ow / m_crop.Width(), ZrMeasure::kResolution);
  m_K = m_S.value / m_R.value;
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
  m_S = ZrMeasure(m_Smax.value * m_ow / m_crop.Width(), ZrMeasure::kResolution);
  m_K = m_S.value / m_R.value;
  DetectChanges();
  return f;
}

// Common tail of the print-size setters: sampling and crop follow the output.
void CHLockSize::FollowPrintSize() {
  const double Smax = m_Smax.value;
  double t = std::max(Smax * m_ow / m_bounds.Width(), Smax * m_oh / m_bounds.Height());
  double S = std::max(m_R.value * m_K, t);
  if (S < m_Smin.value) S = m_Smin.value;
  if (S > Smax) S = Smax;
  m_S = ZrMeasure(S, ZrMeasure::kResolution);
  SetCropWidthWithMove(Smax / S * m_ow);
  SetCropHeightWithMove(Smax / S * m_oh);
  m_K = S / m_R.value;
  m_N = m_ow * m_oh;
  m_A = m_pw.value / m_ph.value;
}

int32_t CHLockSize::SetPrintWidth(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampLength(&v);
  m_pw = v;
  m_ow = std::min(m_R0.value * m_pw.value, m_bounds.Width());
  m_R = ZrMeasure(m_ow / m_pw.value, ZrMeasure::kResolution);
  m_oh = m_R.value * m_ph.value;
  if (m_oh > m_bounds.Height()) {
    m_oh = m_bounds.Height();
    m_R = ZrMeasure(m_oh / m_ph.value, ZrMeasure::kResolution);
    m_ow = m_R.value * m_pw.value;
  }
  FollowPrintSize();
  m_flags &= ~kOutputInPixels;
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetPrintHeight(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampLength(&v);
  m_ph = v;
  m_oh = std::min(m_R0.value * m_ph.value, m_bounds.Height());
  m_R = ZrMeasure(m_oh / m_ph.value, ZrMeasure::kResolution);
  m_ow = m_R.value * m_pw.value;
  if (m_ow > m_bounds.Width()) {
    m_ow = m_bounds.Width();
    m_R = ZrMeasure(m_ow / m_pw.value, ZrMeasure::kResolution);
    m_oh = m_R.value * m_ph.value;
  }
  FollowPrintSize();
  m_flags &= ~kOutputInPixels;
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetSampling(const ZrMeasure* in) {
  TakeSnapshot();
  ZrMeasure v = *in;
  int32_t f = ClampSampling(&v);
  m_S = v;
  const double S = m_S.value, Smax = m_Smax.value;
  double R = std::min(std::min(m_bounds.Width() / m_pw.value * S / Smax, m_bounds.Height() / m_ph.value * S / Smax),
                      m_R0.value);
  m_R = ZrMeasure(R, ZrMeasure::kResolution);
  m_ow = m_pw.value * R;
  m_oh = R * m_ph.value;
  m_K = S / R;
  SetCropWidthWithMove(Smax / S * m_ow);
  SetCropHeightWithMove(Smax / S * m_oh);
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
    m_pw = ZrMeasure(m_ow / m_R.value, ZrMeasure::kLength);
    m_ph = ZrMeasure(m_oh / m_R.value, ZrMeasure::kLength);
    m_K = m_S.value / m_R.value;
  } else {
    m_ow = m_pw.value * m_R.value;
    m_oh = m_ph.value * m_R.value;
    double S = m_K * m_R.value;
    if (S < m_Smin.value) S = m_Smin.value;
    if (S > m_Smax.value) S = m_Smax.value;
    m_S = ZrMeasure(S, ZrMeasure::kResolution);
    m_K = S / m_R.value;
    SetCropWidthWithMove(m_Smax.value / S * m_ow);
    SetCropHeightWithMove(m_Smax.value / S * m_oh);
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
  SetCropWidthWithMove(std::min(m_Smax.value / m_S.value * m_ow, m_bounds.Width()));
  m_S = ZrMeasure(m_Smax.value * m_ow / m_crop.Width(), ZrMeasure::kResolution);
  m_crop.SetHeight(m_Smax.value / m_S.value * m_oh);
  m_K = m_S.value / m_R.value;
  m_N = m_oh * m_ow;
  m_A = m_pw.value / m_ph.value;
  m_flags |= kOutputInPixels;
  DetectChanges();
  return f;
}

int32_t CHLockSize::SetOutputHeight(double v) {
  TakeSnapshot();
  int32_t f = CHeuristic::ClampOutputHeight(&v);
  m_oh = v;
  m_ph = ZrMeasure(m_oh / m_R0.value, ZrMeasure::kLength);
  SetCropHeightWithMove(std::min(m_Smax.value / m_S.value * m_oh, m_bounds.Height()));
  m_S = ZrMeasure(m_Smax.value * m_oh / m_crop.Height(), ZrMeasure::kResolution);
  m_crop.SetWidth(m_Smax.value / m_S.value * m_ow);
  m_K = m_S.value / m_R.value;
  m_N = m_ow * m_oh;
  m_A = m_pw.value / m_ph.value;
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
  m_R = ZrMeasure(m_ow / m_pw.value, ZrMeasure::kResolution);
  m_S = ZrMeasure(m_K * m_R.value, ZrMeasure::kResolution);
  DetectChanges();
  return f;
}

int32_t CHLockSize::Rescale(double w, double h, const ZrMeasure* minS, const ZrMeasure* maxS) {
  if (w < m_ow) {
    m_ow = w;
    m_R = ZrMeasure(m_ow / m_pw.value, ZrMeasure::kResolution);
    m_oh = m_ph.value * m_R.value;
  }
  if (h < m_oh) {
    m_oh = h;
    m_R = ZrMeasure(m_oh / m_ph.value, ZrMeasure::kResolution);
    m_ow = m_pw.value * m_R.value;
  }
  m_N = m_oh * m_ow;
  if (m_S.value < minS->value) m_S = *minS;
  else if (m_S.value > maxS->value) m_S = *maxS;
  double t = std::max(m_ow / w * maxS->value, m_oh / h * maxS->value);
  if (m_S.value < t) m_S = ZrMeasure(t, ZrMeasure::kResolution);
  m_K = m_S.value / m_R.value;
  double cw = m_ow * maxS->value / m_S.value, ch = m_oh * maxS->value / m_S.value;
  if (m_crop.left + cw > w) m_crop.left = w - cw;
  if (m_crop.top + ch > h) m_crop.top = h - ch;
  m_crop.right = m_crop.left + cw;
  m_crop.bottom = m_crop.top + ch;
  m_previousCrop = m_crop;
  m_bounds = ZrDoubleRect::LTRB(0, 0, w, h);
  m_W = w;
  m_H = h;
  m_Smin = *minS;
  m_Smax = *maxS;
  return 1;
}
