/*
 * Keeps the size geometry of a picture and records in m_flags which quantities have changed. A
 * setter such as SetScale takes a snapshot, writes its value and lets DetectChanges compare the
 * two, leaving dependent quantities to the overriding policies. Crop requests run from SetCrop
 * through ClampCropSize to SetCropRect, and image or bounds changes run through SetBounds to the
 * same place, so an override of one step affects the whole path. WriteState and ReadState store
 * the geometry, Rescale carries it to a new image extent, and Validate checks the relations that
 * tie the quantities together.
 */
#include "develop/CHeuristic.h"

#include <cmath>
#include <cstring>

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {F4642A89-AC63-11D1-A777-00AA00B1C1B7}
const uint8_t kPolicyId[16] = {0x89, 0x2a, 0x64, 0xf4, 0x63, 0xac, 0xd1, 0x11,
                               0xa7, 0x77, 0x00, 0xaa, 0x00, 0xb1, 0xc1, 0xb7};
const double kEps = 1e-10;

// The slack is absolute and widens both ends by 1e-10. A NaN fails both comparisons and so counts
// as out of range.
bool IsInRange(double v, double lo, double hi) { return lo - kEps <= v && v <= hi + kEps; }
}  // namespace

// The tolerance is relative, because mantissas are compared after their exponents are brought
// level. For 300 and 300.00000001 both mantissas are near 0.586 and differ by about 2e-11, so they
// match; 300.0000001 differs by about 2e-10 and does not. Zero matches no ordinary tiny value such
// as 1e-12, whose exponent is too far away.
bool NearlyEqual(double a, double b) {
  int ea = 0, eb = 0;
  double ma = std::frexp(a, &ea);
  double mb = std::frexp(b, &eb);
  if (ea - eb > 1 || eb - ea > 1) return false;
  // Values on either side of a power of two have mantissas near 0.5 and near 1 with exponents one
  // apart, so the one with the larger exponent is doubled to share a scale.
  if (ea == eb + 1) ma *= 2.0;
  else if (eb == ea + 1) mb *= 2.0;
  double d = ma - mb;
  return d >= -1e-10 && d <= 1e-10;
}

CHeuristic::CHeuristic()
    : m_crop(0, 0, 1, 1),
      m_bounds(0, 0, 1, 1),
      m_W(1.0),
      m_H(1.0),
      m_pw(1.0, ZrMeasure::kLength),
      m_ph(1.0, ZrMeasure::kLength),
      m_S(1.0, ZrMeasure::kResolution),
      m_Smin(1.0, ZrMeasure::kResolution),
      m_Smax(1.0, ZrMeasure::kResolution),
      m_R(1.0, ZrMeasure::kResolution),
      m_K(1.0),
      m_ow(1.0),
      m_oh(1.0),
      m_N(1.0),
      m_A(1.0),
      m_flags(0) {
  // These zeros differ from the unit values above, so a DetectChanges that runs before the first
  // TakeSnapshot reports scale, limits and output pixels as changed.
  m_snapshot = Snapshot();
  m_snapshot.K = m_snapshot.minScale = m_snapshot.maxScale = 0.0;
  m_snapshot.ow = m_snapshot.oh = m_snapshot.N = 0.0;
}

CHeuristic::~CHeuristic() {}

uint32_t CHeuristic::GetCode() const { return kCodeNone; }

// There is a single snapshot, so a nested setter overwrites the one its caller took. Changes made
// before such a call must go through DetectChanges first or they are lost.
void CHeuristic::TakeSnapshot() {
  m_snapshot.crop = m_crop;
  m_snapshot.pw = m_pw;
  m_snapshot.ph = m_ph;
  m_snapshot.S = m_S;
  m_snapshot.R = m_R;
  m_snapshot.K = m_K;
  m_snapshot.minScale = GetMinScale();
  m_snapshot.maxScale = GetMaxScale();
  m_snapshot.ow = m_ow;
  m_snapshot.oh = m_oh;
  m_snapshot.N = m_N;
}

// Bits are only added here, never cleared, so the results of nested and successive setters add up.
// Comparison is exact, and even a rounding difference counts as a change.
void CHeuristic::DetectChanges() {
  const Snapshot& s = m_snapshot;
  if (m_crop.left != s.crop.left || m_crop.top != s.crop.top) m_flags |= kChangeCropOrigin;
  if (m_crop.Width() != s.crop.Width()) m_flags |= kChangeCropWidth;
  if (m_crop.Height() != s.crop.Height()) m_flags |= kChangeCropHeight;
  if (m_pw.value != s.pw.value) m_flags |= kChangePrintWidth;
  if (m_ph.value != s.ph.value) m_flags |= kChangePrintHeight;
  if (m_S.value != s.S.value) m_flags |= kChangeSampling;
  if (m_R.value != s.R.value) m_flags |= kChangeResolution;
  if (m_K != s.K) m_flags |= kChangeScale;
  // The limits are asked from the virtual getters, so a policy whose scale range depends on its
  // geometry gets this bit without extra work.
  if (GetMinScale() != s.minScale || GetMaxScale() != s.maxScale) m_flags |= kChangeLimits;
  if (m_ow != s.ow) m_flags |= kChangeOutputWidth;
  if (m_oh != s.oh) m_flags |= kChangeOutputHeight;
  if (m_N != s.N) m_flags |= kChangePixelCount;
}

int32_t CHeuristic::ClampCropSize(double* w, double* h, uint32_t) {
  int32_t changed = ClampValue(w, 1.0, m_bounds.Width());
  // Called separately and not joined with ||, which would skip the height once the width had been
  // clamped.
  if (ClampValue(h, 1.0, m_bounds.Height())) changed = 1;
  return changed;
}

void CHeuristic::CopyFrom(const CHeuristic& s) {
  m_crop = s.m_crop;
  m_bounds = s.m_bounds;
  m_W = s.m_W;
  m_H = s.m_H;
  m_pw = s.m_pw;
  m_ph = s.m_ph;
  m_S = s.m_S;
  m_Smin = s.m_Smin;
  m_Smax = s.m_Smax;
  m_R = s.m_R;
  m_K = s.m_K;
  m_ow = s.m_ow;
  m_oh = s.m_oh;
  m_N = s.m_N;
  m_A = s.m_A;
  const uint32_t copied = 0x1EFFu;  // bits 0..7 and 9..12
  // The target keeps its own kChangeLimits bit, the one change bit outside the mask; the unit
  // choice in bit 12 comes from the source.
  m_flags = (m_flags & ~copied) | (s.m_flags & copied);
}

int32_t CHeuristic::MirrorHorizontal() {
  TakeSnapshot();
  // Crop and bounds are mirrored about the same centre line of the image, which keeps the crop in
  // the same place relative to the bounds.
  m_crop.MirrorHorizontal(m_W * 0.5);
  m_bounds.MirrorHorizontal(m_W * 0.5);
  DetectChanges();
  return 0;
}

int32_t CHeuristic::MirrorVertical() {
  TakeSnapshot();
  m_crop.MirrorVertical(m_H * 0.5);
  m_bounds.MirrorVertical(m_H * 0.5);
  DetectChanges();
  return 0;
}

void CHeuristic::SwapAxes() {
  double t = m_W; m_W = m_H; m_H = t;
  ZrMeasure p = m_pw; m_pw = m_ph; m_ph = p;
  t = m_ow; m_ow = m_oh; m_oh = t;
  // Needs the crop already turned, since the new aspect ratio is read from it. m_N stays as it is
  // because a product does not change when its factors swap.
  m_A = m_crop.Width() / m_crop.Height();
}

int32_t CHeuristic::RotateClockwise() {
  TakeSnapshot();
  // With y pointing down, a clockwise turn about this pivot takes (x, y) to (m_H - y, x), so a 400
  // by 300 image lands on 0..300 by 0..400 without a further shift. The pivot uses the old height
  // and must be computed before SwapAxes.
  m_crop.RotateClockwise(m_H * 0.5, m_H * 0.5);
  m_bounds.RotateClockwise(m_H * 0.5, m_H * 0.5);
  SwapAxes();
  DetectChanges();
  return 0;
}

int32_t CHeuristic::RotateCounterClockwise() {
  TakeSnapshot();
  // The opposite turn takes (x, y) to (y, m_W - x), hence half the old width as pivot on both
  // axes.
  m_crop.RotateCounterClockwise(m_W * 0.5, m_W * 0.5);
  m_bounds.RotateCounterClockwise(m_W * 0.5, m_W * 0.5);
  SwapAxes();
  DetectChanges();
  return 0;
}

int32_t CHeuristic::KeepPreviousCrop() {
  m_previousCrop = m_crop;
  return 0;
}

// Turns a requested rectangle into one that fits the bounds, using the crop saved by
// KeepPreviousCrop to tell a move from a resize and to find the edge that stayed put.
int32_t CHeuristic::SetCrop(const ZrDoubleRect* rect, uint32_t flags) {
  ZrDoubleRect r = *rect;
  double w = r.Width(), h = r.Height();
  // A request with the previous size is a plain move and skips the clamp, so moving does not alter
  // the size.
  if (w != m_previousCrop.Width() || h != m_previousCrop.Height()) ClampCropSize(&w, &h, flags);
  // An unchanged right edge means the left one was dragged, so the right stays fixed. If the
  // previous right was 300 and the clamp cuts the width to 200, the result is 100..300. Otherwise
  // the left edge is the anchor.
  if (r.right == m_previousCrop.right) r.left = r.right - w;
  if (r.bottom == m_previousCrop.bottom) r.top = r.bottom - h;
  // From here the rectangle is shifted and not cut; the clamped size is kept.
  if (r.top < m_bounds.top) r.top = m_bounds.top;
  else if (r.top + h > m_bounds.bottom) r.top = m_bounds.bottom - h;
  if (r.left < m_bounds.left) r.left = m_bounds.left;
  else if (r.left + w > m_bounds.right) r.left = m_bounds.right - w;
  r.right = r.left + w;
  r.bottom = r.top + h;
  return SetCropRect(&r, flags);
}

int32_t CHeuristic::SetCrop(double left, double top, double right, double bottom, uint32_t flags) {
  ZrDoubleRect r = ZrDoubleRect::LTRB(left, top, right, bottom);
  return SetCrop(&r, flags);
}

// Takes the rectangle as it is, without clamping; SetCrop and SetBounds fit theirs before calling.
int32_t CHeuristic::SetCropRect(const ZrDoubleRect* rect, uint32_t) {
  TakeSnapshot();
  m_crop = *rect;
  m_A = m_crop.Width() / m_crop.Height();
  DetectChanges();
  return 0;
}

int32_t CHeuristic::SetCropRect(double left, double top, double right, double bottom, uint32_t flags) {
  ZrDoubleRect r = ZrDoubleRect::LTRB(left, top, right, bottom);
  return SetCropRect(&r, flags);
}

int32_t CHeuristic::SetCropSize(double w, double h, uint32_t) {
  TakeSnapshot();
  m_crop.right = m_crop.left + w;
  m_crop.bottom = m_crop.top + h;
  m_A = m_crop.Width() / m_crop.Height();
  DetectChanges();
  return 0;
}

int32_t CHeuristic::MoveCrop(double x, double y) {
  TakeSnapshot();
  m_crop.MoveTo(x, y);
  DetectChanges();
  return 0;
}

// Shrinks the crop to the new bounds first and moves it second, because a move can only bring it
// inside once it is small enough. With bounds 0..100, a crop of 80..140 keeps its width of 60 and
// ends at 40..100.
int32_t CHeuristic::SetBounds(const ZrDoubleRect* rect) {
  TakeSnapshot();
  ZrDoubleRect c = m_crop;
  m_bounds = *rect;
  if (m_bounds.Width() < c.Width()) c.right = c.left + m_bounds.Width();
  if (m_bounds.Height() < c.Height()) c.bottom = c.top + m_bounds.Height();
  if (c.left < m_bounds.left) c.MoveTo(m_bounds.left, c.top);
  else if (c.right > m_bounds.right) c.MoveTo(m_bounds.right - c.Width(), c.top);
  if (c.top < m_bounds.top) c.MoveTo(c.left, m_bounds.top);
  else if (c.bottom > m_bounds.bottom) c.MoveTo(c.left, m_bounds.bottom - c.Height());
  int32_t result = SetCropRect(&c, 0);
  DetectChanges();
  return result;
}

int32_t CHeuristic::SetBoundsSize(double w, double h) {
  TakeSnapshot();
  ZrDoubleRect r = m_bounds;
  r.SetWidth(w);
  r.SetHeight(h);
  int32_t result = SetBounds(&r);
  // The crop then takes the whole of the new bounds, replacing the fitted crop that SetBounds
  // left.
  SetCropRect(&r, 0);
  DetectChanges();
  return result;
}

// The bounds are shrunk or shifted to stay inside the new image but do not grow with it. SetBounds
// then fits the crop to them.
int32_t CHeuristic::SetImageSize(double w, double h) {
  TakeSnapshot();
  ZrDoubleRect c = m_bounds;
  m_W = w;
  m_H = h;
  if (c.Width() > w) c.SetWidth(w);
  if (c.Height() > h) c.SetHeight(h);
  if (c.right > w) c.MoveTo(w - c.Width(), c.top);
  if (c.bottom > h) c.MoveTo(c.left, h - c.Height());
  int32_t result = SetBounds(&c);
  DetectChanges();
  return result;
}

int32_t CHeuristic::SetPrintWidth(const ZrMeasure* v) {
  TakeSnapshot();
  m_pw = *v;
  // A print length was given last, so the output size no longer counts as given in pixels;
  // SetOutputWidth and SetOutputHeight set the bit again.
  m_flags &= ~kOutputInPixels;
  DetectChanges();
  return 0;
}

int32_t CHeuristic::SetPrintHeight(const ZrMeasure* v) {
  TakeSnapshot();
  m_ph = *v;
  m_flags &= ~kOutputInPixels;
  DetectChanges();
  return 0;
}

int32_t CHeuristic::SetSampling(const ZrMeasure* v) {
  TakeSnapshot();
  m_S = *v;
  DetectChanges();
  return 0;
}

int32_t CHeuristic::SetMinSampling(const ZrMeasure* v) {
  TakeSnapshot();
  m_Smin = *v;
  // Sampling below the new minimum is raised through the virtual SetSampling, so that a policy can
  // update what depends on it.
  if (m_S.value < m_Smin.value) {
    ZrMeasure m = m_Smin;
    SetSampling(&m);
  }
  return 0;
}

int32_t CHeuristic::SetMaxSampling(const ZrMeasure* v) {
  TakeSnapshot();
  m_Smax = *v;
  if (m_Smax.value < m_S.value) {
    ZrMeasure m = m_Smax;
    SetSampling(&m);
  }
  return 0;
}

int32_t CHeuristic::SetResolution(const ZrMeasure* v) {
  TakeSnapshot();
  m_R = *v;
  DetectChanges();
  return 0;
}

int32_t CHeuristic::SetScale(double v) {
  TakeSnapshot();
  m_K = v;
  DetectChanges();
  return 0;
}

int32_t CHeuristic::SetOutputWidth(double v) {
  TakeSnapshot();
  m_ow = v;
  m_flags |= kOutputInPixels;
  DetectChanges();
  return 0;
}

int32_t CHeuristic::SetOutputHeight(double v) {
  TakeSnapshot();
  m_oh = v;
  m_flags |= kOutputInPixels;
  DetectChanges();
  return 0;
}

int32_t CHeuristic::SetOutputPixelCount(double v) {
  TakeSnapshot();
  m_N = v;
  DetectChanges();
  return 0;
}

int32_t CHeuristic::SetOutputInPixels(uint32_t on) {
  if (on & 1) m_flags |= kOutputInPixels;
  else m_flags &= ~kOutputInPixels;
  return 0;
}

int32_t CHeuristic::ClampOutputWidth(double* w) { return ClampValue(w, 1.0, m_bounds.Width()); }
int32_t CHeuristic::ClampOutputHeight(double* h) { return ClampValue(h, 1.0, m_bounds.Height()); }

double CHeuristic::GetMinScale() const { return 1e-10; }
double CHeuristic::GetMaxScale() const { return 1e10; }

// The group queries ask the virtual single ones, so a policy that locks one quantity need not
// override these as well.
int32_t CHeuristic::CanEditCrop() const { return (CanEditCropOrigin() || CanEditCropSize()) ? 1 : 0; }
int32_t CHeuristic::CanEditCropSize() const { return (CanEditCropWidth() || CanEditCropHeight()) ? 1 : 0; }
int32_t CHeuristic::CanEditPrintSize() const { return (CanEditPrintWidth() || CanEditPrintHeight()) ? 1 : 0; }
int32_t CHeuristic::CanEditOutputSize() const { return (CanEditOutputWidth() || CanEditOutputHeight()) ? 1 : 0; }

// The order of the fields is the format and must match ReadState. The payload is 25 doubles and
// one flag byte, 201 of the 223 bytes in kRecordSize. *size receives the total from Finish even
// when 0 is returned for too small a capacity, and a null size counts as capacity 0.
int32_t CHeuristic::WriteState(uint8_t* buffer, uint32_t* size) {
  uint32_t capacity = size ? *size : 0;
  CZrStateWriter w(buffer, capacity > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)capacity);
  w.Begin(kPolicyId, kRecordVersion);
  const ZrDoubleRect* rects[3] = {&m_crop, &m_previousCrop, &m_bounds};
  for (const ZrDoubleRect* r : rects) {
    w.F64(r->left);
    w.F64(r->top);
    w.F64(r->right);
    w.F64(r->bottom);
  }
  w.F64(m_W);
  w.F64(m_H);
  w.F64(m_pw.value);
  w.F64(m_ph.value);
  w.F64(m_S.value);
  w.F64(m_Smin.value);
  w.F64(m_Smax.value);
  w.F64(m_R.value);
  w.F64(m_K);
  w.F64(m_ow);
  w.F64(m_oh);
  w.F64(m_N);
  w.F64(m_A);
  w.U8(OutputInPixels() ? 1 : 0);
  int32_t total = w.Finish();
  if (size) *size = (uint32_t)total;
  return capacity >= (uint32_t)kRecordSize ? 1 : 0;
}

int32_t CHeuristic::ReadState(const uint8_t* buffer, uint32_t size) {
  int32_t isize = size > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)size;
  CZrStateReader r(buffer, isize);
  uint16_t version = 0;
  if (!r.Begin(kPolicyId, &version)) return 0;
  if (version >= 3) r.SkipLength();
  // A record with another version leaves the geometry untouched.
  if (version >= 1 && version <= 3) {
    ZrDoubleRect* rects[3] = {&m_crop, &m_previousCrop, &m_bounds};
    for (ZrDoubleRect* rc : rects) {
      r.F64(&rc->left);
      r.F64(&rc->top);
      r.F64(&rc->right);
      r.F64(&rc->bottom);
    }
    r.F64(&m_W);
    r.F64(&m_H);
    ZrMeasure* lengths[2] = {&m_pw, &m_ph};
    for (ZrMeasure* m : lengths)
      if (r.F64(&m->value)) m->kind = ZrMeasure::kLength;
    ZrMeasure* res[4] = {&m_S, &m_Smin, &m_Smax, &m_R};
    for (ZrMeasure* m : res)
      if (r.F64(&m->value)) m->kind = ZrMeasure::kResolution;
    r.F64(&m_K);
    r.F64(&m_ow);
    r.F64(&m_oh);
    r.F64(&m_N);
    r.F64(&m_A);
    uint8_t flag;
    if (r.U8(&flag)) SetOutputInPixels(flag & 1);
  }
  TakeSnapshot();
  DetectChanges();
  return r.Total() <= (int64_t)size ? 1 : 0;
}

// Keeps the resolution and recomputes the rest for the new extent. It takes no snapshot, so it
// raises no change bits itself.
int32_t CHeuristic::Rescale(double w, double h, const ZrMeasure* minS, const ZrMeasure* maxS) {
  // Must be computed while m_W and m_H still hold the old extent. Going from 4000 to 2000 wide
  // gives 0.5, and a crop of 1000..3000 becomes 500..1500.
  const double fx = w / m_W, fy = h / m_H;
  ZrDoubleRect* rects[3] = {&m_crop, &m_previousCrop, &m_bounds};
  for (ZrDoubleRect* r : rects) {
    r->left *= fx;
    r->right *= fx;
    r->top *= fy;
    r->bottom *= fy;
    r->FitInto(w, h);
  }
  m_A = m_crop.Width() / m_crop.Height();
  ClampMeasureTo(&m_S, *minS, *maxS);
  m_K = m_S.value / m_R.value;
  // Uses maxS because m_Smax still holds the old limit here. A crop 3000 wide with a maximum of
  // 4000 and a sampling of 2000 gives 1500 output pixels.
  m_ow = m_crop.Width() / maxS->value * m_S.value;
  m_oh = m_crop.Height() / maxS->value * m_S.value;
  m_N = m_oh * m_ow;
  PrintSizeFromOutput();
  TakeExtentAndLimits(w, h, minS, maxS);
  return 0;
}

// Returns 0 or the code of the first failed check: the 100s are ranges, the 200s relations. A
// consistent set is a 3000 by 2000 crop, Smax 4000, S 2000 and R 300, which gives output 1500 by
// 1000, print 5 by 3.33 inches, scale 6.67 and aspect 1.5.
int32_t CHeuristic::Validate(uint32_t useBounds) const {
  ZrDoubleRect F = useBounds ? m_bounds : ZrDoubleRect::LTRB(0, 0, m_W, m_H);
  const double S = m_S.value, R = m_R.value, Smax = m_Smax.value;
  const double cw = m_crop.Width(), ch = m_crop.Height();
  if (!IsInRange(S, m_Smin.value, Smax)) return 100;
  if (!IsInRange(m_crop.left, F.left, F.right - kEps)) return 101;
  if (!IsInRange(m_crop.right, F.left + kEps, F.right)) return 102;
  if (!IsInRange(m_crop.top, F.top, F.bottom - kEps)) return 103;
  if (!IsInRange(m_crop.bottom, F.top + kEps, F.bottom)) return 104;
  if (!IsInRange(m_ow, 1e-10, F.Width())) return 105;
  if (!IsInRange(m_oh, 1e-10, F.Height())) return 106;
  if (!NearlyEqual(m_ow, m_pw.value * R)) return 200;
  if (!NearlyEqual(m_oh, m_ph.value * R)) return 201;
  if (!NearlyEqual(m_N, m_oh * m_ow)) return 202;
  if (!NearlyEqual(m_A, m_ow / m_oh)) return 203;
  if (!NearlyEqual(m_A, m_pw.value / m_ph.value)) return 204;
  if (!NearlyEqual(m_A, cw / ch)) return 205;
  if (!NearlyEqual(m_K, S / R)) return 206;
  if (!NearlyEqual(m_ow, cw / Smax * S)) return 207;
  if (!NearlyEqual(m_oh, ch / Smax * S)) return 208;
  return 0;
}

// ---- Shared parts of the policies ----

int32_t CHeuristic::ClampValue(double* v, double lo, double hi) {
  if (*v < lo) { *v = lo; return 1; }
  if (*v > hi) { *v = hi; return 1; }
  return 0;
}

int32_t CHeuristic::ClampMeasure(ZrMeasure* v, double lo, double hi, uint32_t kind) {
  if (v->value < lo) { *v = ZrMeasure(lo, kind); return 1; }
  if (v->value > hi) { *v = ZrMeasure(hi, kind); return 1; }
  return 0;
}

int32_t CHeuristic::ClampMeasureTo(ZrMeasure* v, const ZrMeasure& lo, const ZrMeasure& hi) {
  if (v->value < lo.value) { *v = lo; return 1; }
  if (v->value > hi.value) { *v = hi; return 1; }
  return 0;
}

int32_t CHeuristic::ClampScale(double* v) const { return ClampValue(v, GetMinScale(), GetMaxScale()); }

int32_t CHeuristic::ClampLength(ZrMeasure* v) { return ClampMeasure(v, 1e-10, 1e10, ZrMeasure::kLength); }

int32_t CHeuristic::ClampResolutionValue(ZrMeasure* v) {
  return ClampMeasure(v, 1e-10, 1e10, ZrMeasure::kResolution);
}

int32_t CHeuristic::ClampSampling(ZrMeasure* v) const { return ClampMeasureTo(v, m_Smin, m_Smax); }

int32_t CHeuristic::ClampPixelCount(double* n) const {
  double cw = m_crop.Width(), ch = m_crop.Height();
  // Output pixels per side shrink with sampling, so the count shrinks with its square. A 3000 by
  // 2000 crop with limits 1000 and 4000 has q = 0.25 and a range of 375000 to 6000000.
  double q = m_Smin.value / m_Smax.value;
  return ClampValue(n, cw * ch * q * q, cw * ch);
}

// Expects the crop to be no larger than the bounds, or the upper limit falls below the lower one.
int32_t CHeuristic::ClampCropOrigin(double* x, double* y) const {
  int32_t changed = ClampValue(x, m_bounds.left, m_bounds.right - m_crop.Width());
  if (ClampValue(y, m_bounds.top, m_bounds.bottom - m_crop.Height())) changed = 1;
  return changed;
}

int32_t CHeuristic::FitRectToBounds(ZrDoubleRect* r, uint32_t flags) {
  int32_t changed = 0;
  // An overhanging edge is cut here, not shifted: with bounds 0..100, -20..60 becomes 0..60.
  if (r->left < m_bounds.left) { r->left = m_bounds.left; changed = 1; }
  else if (r->right > m_bounds.right) { r->right = m_bounds.right; changed = 1; }
  if (r->top < m_bounds.top) { r->top = m_bounds.top; changed = 1; }
  else if (r->bottom > m_bounds.bottom) { r->bottom = m_bounds.bottom; changed = 1; }
  double w = r->Width(), h = r->Height();
  if (ClampCropSize(&w, &h, flags)) changed = 1;
  r->right = r->left + w;
  r->bottom = r->top + h;
  // ClampCropSize is virtual and may have enlarged the rectangle, so it can overhang again. This
  // time it is moved, which keeps the size the policy chose.
  if (r->left < m_bounds.left) { r->MoveTo(m_bounds.left, r->top); changed = 1; }
  else if (r->right > m_bounds.right) { r->MoveTo(m_bounds.right - w, r->top); changed = 1; }
  if (r->top < m_bounds.top) { r->MoveTo(r->left, m_bounds.top); return 1; }
  if (r->bottom > m_bounds.bottom) { r->MoveTo(r->left, m_bounds.bottom - h); return 1; }
  return changed;
}

int32_t CHeuristic::PolicySetCropRect(const ZrDoubleRect* rect, uint32_t flags) {
  TakeSnapshot();
  ZrDoubleRect r = *rect;
  int32_t f1 = FitRectToBounds(&r, flags);
  m_crop.MoveTo(r.left, r.top);
  // Records the move now, because SetCropSize may take a new snapshot that already contains it.
  DetectChanges();
  int32_t f2 = SetCropSize(r.Width(), r.Height(), flags);
  return f1 ? f1 : f2;
}

int32_t CHeuristic::PolicyMoveCrop(double x, double y) {
  TakeSnapshot();
  int32_t f = ClampCropOrigin(&x, &y);
  m_crop.MoveTo(x, y);
  DetectChanges();
  return f;
}

// Keeps the left edge if the width fits and otherwise slides the crop back. With the bounds ending
// at 1000, a crop at 900 set to 300 wide becomes 700..1000. The width must not exceed that of the
// bounds.
void CHeuristic::SetCropWidthWithMove(double w) {
  m_crop.right = m_crop.left + w;
  if (m_crop.left > m_bounds.right - w) m_crop.MoveTo(m_bounds.right - w, m_crop.top);
}

void CHeuristic::SetCropHeightWithMove(double h) {
  m_crop.bottom = m_crop.top + h;
  if (m_crop.top > m_bounds.bottom - h) m_crop.MoveTo(m_crop.left, m_bounds.bottom - h);
}

// Pixels divided by pixels per inch give inches, so 1500 at 300 is 5. m_ow, m_oh and m_R must be
// up to date before the call.
void CHeuristic::PrintSizeFromOutput() {
  m_pw = ZrMeasure(m_ow / m_R.value, ZrMeasure::kLength);
  m_ph = ZrMeasure(m_oh / m_R.value, ZrMeasure::kLength);
}

void CHeuristic::FollowOutputAtResolution() {
  PrintSizeFromOutput();
  m_K = m_S.value / m_R.value;
}

void CHeuristic::OutputFromPrintSize() {
  m_ow = m_pw.value * m_R.value;
  m_oh = m_ph.value * m_R.value;
}

void CHeuristic::TakeExtentAndLimits(double w, double h, const ZrMeasure* minS, const ZrMeasure* maxS) {
  m_W = w;
  m_H = h;
  m_Smin = *minS;
  m_Smax = *maxS;
}
