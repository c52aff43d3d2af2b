/*
 * Forwards edits and queries of crop, print size, resolution, scale and output size to the size
 * policy it owns, and keeps the orientation beside it. Each mirror or rotate step updates the
 * orientation fields and the policy together, so both describe the same frame. When there is no
 * policy, setters return 1 and getters answer from a shared default. Saving nests the policy's
 * record inside this one; loading parses into a temporary object, converts a complete record to
 * the current orientation and image extent, and then takes the result over.
 */
#include "develop/CZrSizeRes.h"

#include <cmath>
#include <cstring>
#include <new>

#include "develop/CHDevSetup.h"
#include "develop/CHLockCrop.h"
#include "develop/CHLockSize.h"
#include "develop/ZrSaturate.h"
#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
const uint8_t kId[16] = {0xe0, 0x33, 0x42, 0x37, 0xb8, 0xcc, 0xd2, 0x11,
                         0x0a, 0xa9, 0xb7, 0xc1, 0xb1, 0x00, 0xaa, 0x00};
// A policy record longer than this cannot be stored in a 16-bit part.
const uint32_t kMaxPolicyRecord = 0xFFFF;

// The small nudge lifts a value that rounding left just short of a whole number:
// 2.9999999999999996 gives 3, while 2.9 still gives 2.
double Floor15(double v) { return std::floor(v + 1e-15); }
// Degrees brought into [0, 360) without a sum that could wrap for values
// near the ends of the 32-bit range.
int32_t NormalizeDegrees(int32_t degrees) {
  // The remainder keeps the sign of its operand, so -90 stays -90 and is lifted to 270; 725 gives
  // 5.
  int32_t d = degrees % 360;
  return d < 0 ? d + 360 : d;
}

}  // namespace

const uint8_t* CZrSizeRes::GetStateID() const { return kId; }
const uint8_t* CZrSizeRes::StateId() { return kId; }

CZrSizeRes::CZrSizeRes() { SetHeuristic(CHeuristic::kCodeLockCrop); }

CZrSizeRes::CZrSizeRes(uint32_t width, uint32_t height, const CZrRect* crop, double resolution) {
  // Image sides and crop edges are both doubled, so they stay in one coordinate system: a 1000
  // wide image spans 0 to 2000, and a crop edge at 250 lands on 500.
  const double W = 2.0 * width, H = 2.0 * height;
  ZrMeasure R = ResolutionToPerInch(resolution, 1);
  ZrMeasure Rmin = ResolutionToPerInch(1.0, 1);
  ZrMeasure Rmax = ResolutionToPerInch(2.0 * resolution, 1);
  m_policy = new (std::nothrow) CHDevSetup(W, H, &R, &Rmin, &Rmax);
  SetHeuristic(CHeuristic::kCodeLockCrop);
  if (m_policy) {
    ZrDoubleRect bounds = ZrDoubleRect::LTRB(0, 0, W, H);
    m_policy->SetBounds(&bounds);
    if (crop)
      m_policy->SetCropRect(2.0 * crop->GetLeft(), 2.0 * crop->GetTop(), 2.0 * crop->GetRight(),
                            2.0 * crop->GetBottom(), 0);
    else
      m_policy->SetCropRect(&m_policy->m_bounds, 0);
  }
  SetHeuristic(CHeuristic::kCodeLockCrop);
  NotifyChanged();
  m_mirror = 0;
  m_rotation = 0;
  m_readVersion = 0;
  m_option = 0;
}

// Running the default constructor first gives m_policy a defined value, which Assign needs because
// it deletes the old policy.
CZrSizeRes::CZrSizeRes(const CZrSizeRes& source) : CZrSizeRes() { Assign(source); }

CZrSizeRes::~CZrSizeRes() { delete m_policy; }

void CZrSizeRes::Assign(const CZrSizeRes& source) {
  // Self-assignment must stop here, or the next line would delete the policy about to be copied.
  if (&source == this) return;
  delete m_policy;
  // The numbers are copied into a plain CHDevSetup; SetHeuristic below then switches to the kind
  // of policy the source uses.
  m_policy = source.m_policy ? new (std::nothrow) CHDevSetup(*source.m_policy) : nullptr;
  SetHeuristic(source.GetHeuristic());
  // Copied after SetHeuristic, which overwrites m_lastError with its own outcome.
  m_lastError = source.m_lastError;
  m_mirror = source.m_mirror;
  m_rotation = source.m_rotation;
  m_readVersion = source.m_readVersion;
  m_option = source.m_option;
}

int32_t CZrSizeRes::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Begin(kId, kVersion);
  w.U32(GetHeuristic());
  uint32_t L = 0;
  // A first call without a buffer asks the policy for its length. The length goes in front of the
  // nested record so that ReadSettings can cut it out, and a missing policy is stored as length 0.
  if (m_policy) m_policy->WriteState(nullptr, &L);
  w.U32(L);
  uint8_t* at = w.Reserve((int32_t)L);
  // Reserve may yield no room; the policy is then not written, but the remaining fields still go
  // through the writer.
  if (at && m_policy) {
    uint32_t cap = L;
    m_policy->WriteState(at, &cap);
  }
  w.U8((uint8_t)m_mirror);
  w.I32(m_rotation);
  w.U8(m_option);
  return w.Finish();
}

// The factors are those of one inch in centimetres, millimetres, picas and points: a length of 2
// gives 5.08 for unit 2 and 144 for unit 5. An unlisted unit gives 0.
double CZrSizeRes::LengthToUnit(ZrMeasure length, int32_t unit) const {
  switch (unit) {
    case 1: return length.value;
    case 2: return length.value * 2.54;
    case 3: return length.value * 25.4;
    case 4: return length.value * 6.0;
    case 5: return length.value * 72.0;
    default: return 0.0;
  }
}

// Unit 1 divides by 2.54, turning a count per inch into one per centimetre: 254 becomes 100.
double CZrSizeRes::ResolutionToUnit(ZrMeasure resolution, int32_t unit) const {
  switch (unit) {
    case 0: return resolution.value;
    case 1: return resolution.value * 0.39370078740157477;
    default: return 0.0;
  }
}

// Inverse of LengthToUnit for units 1 to 5. An unlisted unit stores the value unchanged instead of
// 0.
void CZrSizeRes::LengthFromUnit(ZrMeasure* out, double value, int32_t unit) const {
  double v = value;
  switch (unit) {
    case 2: v = value * 0.39370078740157477; break;
    case 3: v = value * 0.03937007874015748; break;
    case 4: v = value * 0.16666666666666666; break;
    case 5: v = value * 0.013888888888888888; break;
    default: break;
  }
  *out = ZrMeasure(v, ZrMeasure::kLength);
}

void CZrSizeRes::ResolutionFromUnit(ZrMeasure* out, double value, int32_t unit) const {
  *out = ZrMeasure(unit == 1 ? value * 2.54 : value, ZrMeasure::kResolution);
}

int32_t CZrSizeRes::KeepPreviousCrop() { return m_policy ? m_policy->KeepPreviousCrop() : 1; }
int32_t CZrSizeRes::SetCrop(const ZrDoubleRect* rect, uint32_t flags) {
  return m_policy ? m_policy->SetCrop(rect, flags) : 1;
}
int32_t CZrSizeRes::SetCrop(double l, double t, double r, double b, uint32_t flags) {
  return m_policy ? m_policy->SetCrop(l, t, r, b, flags) : 1;
}
int32_t CZrSizeRes::SetCropRect(const ZrDoubleRect* rect, uint32_t flags) {
  return m_policy ? m_policy->SetCropRect(rect, flags) : 1;
}
int32_t CZrSizeRes::SetCropRect(double l, double t, double r, double b, uint32_t flags) {
  return m_policy ? m_policy->SetCropRect(l, t, r, b, flags) : 1;
}
int32_t CZrSizeRes::SetCropSize(double w, double h, uint32_t flags) {
  return m_policy ? m_policy->SetCropSize(w, h, flags) : 1;
}
int32_t CZrSizeRes::MoveCrop(double x, double y) { return m_policy ? m_policy->MoveCrop(x, y) : 1; }
int32_t CZrSizeRes::SetBounds(const ZrDoubleRect* rect) { return m_policy ? m_policy->SetBounds(rect) : 1; }
int32_t CZrSizeRes::SetBoundsSize(double w, double h) { return m_policy ? m_policy->SetBoundsSize(w, h) : 1; }

int32_t CZrSizeRes::SetPrintWidth(const ZrMeasure* v) {
  if (!m_policy) return 1;
  int32_t r = m_policy->SetPrintWidth(v);
  // The call puts the output-in-pixels flag back to what the policy kind calls for, in case the
  // edit changed it.
  NotifyChanged();
  return r;
}

int32_t CZrSizeRes::SetPrintHeight(const ZrMeasure* v) {
  if (!m_policy) return 1;
  int32_t r = m_policy->SetPrintHeight(v);
  NotifyChanged();
  return r;
}

int32_t CZrSizeRes::SetSampling(const ZrMeasure* v) { return m_policy ? m_policy->SetSampling(v) : 1; }
int32_t CZrSizeRes::SetMinSampling(const ZrMeasure* v) { return m_policy ? m_policy->SetMinSampling(v) : 1; }
int32_t CZrSizeRes::SetMaxSampling(const ZrMeasure* v) { return m_policy ? m_policy->SetMaxSampling(v) : 1; }

int32_t CZrSizeRes::SetResolution(const ZrMeasure* resolution, uint32_t keepPixels) {
  if (!m_policy) return 1;
  // The flag is remembered because keepPixels switches it on just for this one change; the line
  // after SetResolution restores it whatever the result was.
  const uint32_t remembered = m_policy->m_flags & CHeuristic::kOutputInPixels;
  if (keepPixels) m_policy->SetOutputInPixels(1);
  int32_t r = m_policy->SetResolution(resolution);
  m_policy->SetOutputInPixels(remembered ? 1 : 0);
  return r;
}

int32_t CZrSizeRes::SetScale(double v) { return m_policy ? m_policy->SetScale(v) : 1; }

int32_t CZrSizeRes::SetOutputWidth(double v) {
  if (!m_policy) return 1;
  int32_t r = m_policy->SetOutputWidth(v);
  NotifyChanged();
  return r;
}

int32_t CZrSizeRes::SetOutputHeight(double v) {
  if (!m_policy) return 1;
  int32_t r = m_policy->SetOutputHeight(v);
  NotifyChanged();
  return r;
}

int32_t CZrSizeRes::SetOutputPixelCount(double v) { return m_policy ? m_policy->SetOutputPixelCount(v) : 1; }

// The clamp works on the by-value parameter, so the caller's number is not altered and just the
// policy's verdict comes back.
int32_t CZrSizeRes::IsOutputWidthOutOfRange(double w) { return m_policy ? m_policy->ClampOutputWidth(&w) : 1; }
int32_t CZrSizeRes::IsOutputHeightOutOfRange(double h) { return m_policy ? m_policy->ClampOutputHeight(&h) : 1; }

// The orientation means mirror first, then rotate, so a flip added after a rotation r equals a
// flip followed by a rotation of -r. Starting from 720 keeps the operand positive: 90 gives 630 %
// 360 = 270, and 0 stays 0.
void CZrSizeRes::MirrorHorizontal() {
  m_mirror = m_mirror ? 0 : 1;
  m_rotation = (720 - m_rotation) % 360;
  if (m_policy) m_policy->MirrorHorizontal();
}

// A vertical flip is a horizontal one plus a half turn, hence 180 - r, with 720 added to stay
// positive: 0 gives 180 and 90 stays 90.
void CZrSizeRes::MirrorVertical() {
  m_mirror = m_mirror ? 0 : 1;
  m_rotation = (900 - m_rotation) % 360;
  if (m_policy) m_policy->MirrorVertical();
}

void CZrSizeRes::RotateClockwise() {
  m_rotation = (m_rotation + 90) % 360;
  if (m_policy) m_policy->RotateClockwise();
}

// Adding 270 is a turn by -90 without a negative operand for %: 0 gives 270, 90 gives 0.
void CZrSizeRes::RotateCounterClockwise() {
  m_rotation = (m_rotation + 270) % 360;
  if (m_policy) m_policy->RotateCounterClockwise();
}

// Without a policy the limits are so wide that they hardly restrict a scale.
double CZrSizeRes::GetMinScale() const { return m_policy ? m_policy->GetMinScale() : 1e-10; }
double CZrSizeRes::GetMaxScale() const { return m_policy ? m_policy->GetMaxScale() : 1e10; }

namespace {
// One static object serves all instances without a policy. Its lifetime matters because getters
// such as GetSampling hand out addresses inside it.
const CHeuristic& Fallback() {
  static const CHeuristic kDefault;
  return kDefault;
}
}  // namespace

// Both branches are lvalues, so this yields a const reference and copies no policy. It cannot be
// written to; code that modifies the policy tests m_policy itself.
#define ZR_POLICY (m_policy ? *m_policy : Fallback())

ZrDoubleRect* CZrSizeRes::GetCropRect(ZrDoubleRect* out) const {
  *out = ZR_POLICY.m_crop;
  return out;
}
ZrDoubleRect* CZrSizeRes::GetBoundsRect(ZrDoubleRect* out) const {
  *out = ZR_POLICY.m_bounds;
  return out;
}
ZrDoubleRect* CZrSizeRes::GetImageRect(ZrDoubleRect* out) const {
  *out = ZrDoubleRect::LTRB(0, 0, ZR_POLICY.m_W, ZR_POLICY.m_H);
  return out;
}
double CZrSizeRes::GetImageWidth() const { return ZR_POLICY.m_W; }
double CZrSizeRes::GetImageHeight() const { return ZR_POLICY.m_H; }
ZrMeasure* CZrSizeRes::GetPrintWidth(ZrMeasure* out) const {
  *out = ZR_POLICY.m_pw;
  return out;
}
ZrMeasure* CZrSizeRes::GetPrintHeight(ZrMeasure* out) const {
  *out = ZR_POLICY.m_ph;
  return out;
}
// The pointers from this and the next getters lead into the policy and dangle once it is deleted,
// as Assign does.
const ZrMeasure* CZrSizeRes::GetSampling() const { return &ZR_POLICY.m_S; }
const ZrMeasure* CZrSizeRes::GetMinSampling() const { return &ZR_POLICY.m_Smin; }
const ZrMeasure* CZrSizeRes::GetMaxSampling() const { return &ZR_POLICY.m_Smax; }
const ZrMeasure* CZrSizeRes::GetResolution() const { return &ZR_POLICY.m_R; }
double CZrSizeRes::GetScale() const { return ZR_POLICY.m_K; }

// Raised to 1 first and cut to whole pixels second: 0.4 gives 1 and 812.9 gives 812.
double CZrSizeRes::GetOutputWidth() const {
  double w = ZR_POLICY.m_ow;
  return std::trunc(w < 1.0 ? 1.0 : w);
}
double CZrSizeRes::GetOutputHeight() const {
  double h = ZR_POLICY.m_oh;
  return std::trunc(h < 1.0 ? 1.0 : h);
}
// Multiplies the sides before any truncation, so the count can exceed the product of the two
// getters above: 10.5 by 4.5 gives 47.25, not 40.
double CZrSizeRes::GetOutputPixelCount() const {
  double w = ZR_POLICY.m_ow, h = ZR_POLICY.m_oh;
  return (w < 1.0 ? 1.0 : w) * (h < 1.0 ? 1.0 : h);
}

// Either pointer may be null when just one side is wanted; the same holds for the next two
// getters.
int32_t CZrSizeRes::GetCropSize(double* w, double* h) const {
  if (w) *w = ZR_POLICY.m_crop.Width();
  if (h) *h = ZR_POLICY.m_crop.Height();
  return 0;
}
int32_t CZrSizeRes::GetCropPixels(int32_t* w, int32_t* h) const {
  if (w) *w = ZrToInt32(Floor15(ZR_POLICY.m_crop.Width()));
  if (h) *h = ZrToInt32(Floor15(ZR_POLICY.m_crop.Height()));
  return 0;
}
int32_t CZrSizeRes::GetBoundsSize(double* w, double* h) const {
  if (w) *w = ZR_POLICY.m_bounds.Width();
  if (h) *h = ZR_POLICY.m_bounds.Height();
  return 0;
}

// The mask leaves 0x100 alone, the bit LimitsChanged tests, so that method and AnyChanged can
// still report 1 afterwards. Bits above 0xFFF are kept as well.
void CZrSizeRes::ClearChanges() {
  if (m_policy) m_policy->m_flags &= ~0xEFFu;
}

int32_t CZrSizeRes::Bits(uint32_t mask) const { return (ZR_POLICY.m_flags & mask) ? 1 : 0; }

// The edit queries take their answer from the policy, or from the shared default when there is
// none.
int32_t CZrSizeRes::CanEditCrop() const { return ZR_POLICY.CanEditCrop(); }
int32_t CZrSizeRes::CanEditCropOrigin() const { return ZR_POLICY.CanEditCropOrigin(); }
int32_t CZrSizeRes::CanEditCropWidth() const { return ZR_POLICY.CanEditCropWidth(); }
int32_t CZrSizeRes::CanEditCropHeight() const { return ZR_POLICY.CanEditCropHeight(); }
int32_t CZrSizeRes::CanEditCropSize() const { return ZR_POLICY.CanEditCropSize(); }
int32_t CZrSizeRes::CanEditPrintWidth() const { return ZR_POLICY.CanEditPrintWidth(); }
int32_t CZrSizeRes::CanEditPrintHeight() const { return ZR_POLICY.CanEditPrintHeight(); }
int32_t CZrSizeRes::CanEditPrintSize() const { return ZR_POLICY.CanEditPrintSize(); }
int32_t CZrSizeRes::CanEditSampling() const { return ZR_POLICY.CanEditSampling(); }
int32_t CZrSizeRes::CanEditResolution() const { return ZR_POLICY.CanEditResolution(); }
int32_t CZrSizeRes::CanEditScale() const { return ZR_POLICY.CanEditScale(); }
int32_t CZrSizeRes::CanEditOutputWidth() const { return ZR_POLICY.CanEditOutputWidth(); }
int32_t CZrSizeRes::CanEditOutputHeight() const { return ZR_POLICY.CanEditOutputHeight(); }
int32_t CZrSizeRes::CanEditOutputSize() const { return ZR_POLICY.CanEditOutputSize(); }
int32_t CZrSizeRes::CanEditPixelCount() const { return ZR_POLICY.CanEditPixelCount(); }
int32_t CZrSizeRes::CanEditLimits() const { return ZR_POLICY.CanEditLimits(); }

// Brings the object to an absolute orientation. The steps available are flips and quarter turns,
// so both the current and the requested rotation need to be multiples of 90.
int32_t CZrSizeRes::SetRotation(uint32_t mirror, int32_t degrees, uint32_t apply) {
  const int32_t d = NormalizeDegrees(degrees);
  // Without apply just the two fields are set; the geometry in the policy is taken to be in that
  // orientation already.
  if (!apply) {
    m_mirror = mirror;
    m_rotation = d;
    return 0;
  }
  const bool mirrorChanges = (m_mirror == 0) != (mirror == 0);
  if (mirrorChanges) {
    // A horizontal flip turns rotation r into -r, so d + r is still missing. From 90 to a mirrored
    // 180 the sum is 270: the flip gives 270 and the counter-clockwise turn gives 180.
    int32_t x = (m_rotation + d) % 360;
    if (x == 180) {
      MirrorVertical();
    } else {
      MirrorHorizontal();
      if (x == 90) RotateClockwise();
      else if (x == 270) RotateCounterClockwise();
    }
  } else {
    // With the mirror state unchanged the plain difference is the missing turn. For a half turn
    // the two flips cancel in m_mirror and add 180 to the rotation.
    int32_t x = (d - m_rotation + 360) % 360;
    if (x == 180) {
      MirrorHorizontal();
      MirrorVertical();
    } else if (x == 90) {
      RotateClockwise();
    } else if (x == 270) {
      RotateCounterClockwise();
    }
  }
  return 0;
}

// Maps a rectangle from source to output orientation, with frame the full image in source
// orientation. Quarter turns pivot on (cy, cy) or (cx, cx) rather than the centre, so that a frame
// starting at 0,0 still starts there afterwards: a 400 by 300 frame turned clockwise about (150,
// 150) covers 0..300 by 0..400.
void CZrSizeRes::MapRectToOutput(ZrDoubleRect* rect, const ZrDoubleRect* frame) const {
  const double cx = (frame->left + frame->right) / 2, cy = (frame->top + frame->bottom) / 2;
  if (m_mirror) {
    switch (m_rotation) {
      case 90:
        rect->MirrorHorizontal(cx);
        rect->RotateClockwise(cy, cy);
        break;
      case 180: rect->MirrorVertical(cy); break;
      case 270:
        rect->MirrorHorizontal(cx);
        rect->RotateCounterClockwise(cx, cx);
        break;
      default: rect->MirrorHorizontal(cx); break;
    }
    return;
  }
  switch (m_rotation) {
    case 90: rect->RotateClockwise(cy, cy); break;
    case 180:
      rect->MirrorHorizontal(cx);
      rect->MirrorVertical(cy);
      break;
    case 270: rect->RotateCounterClockwise(cx, cx); break;
    default: break;
  }
}

// Undoes MapRectToOutput, but expects frame in output orientation. The sides are already swapped
// there, which is why the opposite turn pivots on the other half side.
void CZrSizeRes::MapRectToSource(ZrDoubleRect* rect, const ZrDoubleRect* frame) const {
  if (m_mirror) {
    // Every mirrored orientation is its own inverse.
    MapRectToOutput(rect, frame);
    return;
  }
  const double cx = (frame->left + frame->right) / 2, cy = (frame->top + frame->bottom) / 2;
  switch (m_rotation) {
    case 90: rect->RotateCounterClockwise(cx, cx); break;
    case 180:
      rect->MirrorHorizontal(cx);
      rect->MirrorVertical(cy);
      break;
    case 270: rect->RotateClockwise(cy, cy); break;
    default: break;
  }
}

// The point travels as a rectangle of zero size, so left and top are its mapped coordinates.
void CZrSizeRes::MapPointToOutput(ZrDoublePoint* point, const ZrDoubleRect* frame) const {
  ZrDoubleRect r = ZrDoubleRect::LTRB(point->x, point->y, point->x, point->y);
  MapRectToOutput(&r, frame);
  point->x = r.left;
  point->y = r.top;
}

void CZrSizeRes::MapPointToSource(ZrDoublePoint* point, const ZrDoubleRect* frame) const {
  ZrDoubleRect r = ZrDoubleRect::LTRB(point->x, point->y, point->x, point->y);
  MapRectToSource(&r, frame);
  point->x = r.left;
  point->y = r.top;
}

ZrDoubleRect* CZrSizeRes::PixelRect(const ZrDoubleRect& from, bool floorToOne, ZrDoubleRect* out,
                                    uint32_t oriented) const {
  double w = Floor15(from.Width()), h = Floor15(from.Height());
  double x = Floor15(from.left), y = Floor15(from.top);
  // The minimum is applied before the limit to the image size, so an image side below 1 still
  // wins.
  if (floorToOne) {
    if (w < 1.0) w = 1.0;
    if (h < 1.0) h = 1.0;
  }
  const double W = Floor15(ZR_POLICY.m_W), H = Floor15(ZR_POLICY.m_H);
  // The size is limited first, which keeps W - w from going negative; then the origin is pulled
  // back. With W 100, x 95 and w 20, x becomes 80.
  if (w > W) w = W;
  if (h > H) h = H;
  if (x > W - w) x = W - w;
  if (y > H - h) y = H - h;
  *out = ZrDoubleRect::LTRB(x, y, x + w, y + h);
  // The policy works in output orientation, so a source rectangle needs mapping back. GetFrameRect
  // is asked for the oriented frame because that is the one MapRectToSource expects.
  if (!oriented) {
    ZrDoubleRect frame;
    GetFrameRect(&frame, 1);
    MapRectToSource(out, &frame);
  }
  return out;
}

// A crop is at least one pixel each way if the image is, whereas the bounds below may come out
// empty.
ZrDoubleRect* CZrSizeRes::GetCropPixelRect(ZrDoubleRect* out, uint32_t oriented) const {
  return PixelRect(ZR_POLICY.m_crop, true, out, oriented);
}

ZrDoubleRect* CZrSizeRes::GetBoundsPixelRect(ZrDoubleRect* out, uint32_t oriented) const {
  return PixelRect(ZR_POLICY.m_bounds, false, out, oriented);
}

ZrDoubleRect* CZrSizeRes::GetFrameRect(ZrDoubleRect* out, uint32_t oriented) const {
  *out = ZrDoubleRect::LTRB(0, 0, Floor15(ZR_POLICY.m_W), Floor15(ZR_POLICY.m_H));
  if (!oriented) {
    // A copy is needed because the rectangle being mapped is changed in place while the frame is
    // read.
    ZrDoubleRect frame = *out;
    MapRectToSource(out, &frame);
  }
  return out;
}

int32_t CZrSizeRes::SetHeuristic(uint32_t code) {
  m_lastError = 0;
  // Nothing to convert when the policy is already of this kind; this early return also skips
  // NotifyChanged.
  if (m_policy && m_policy->GetCode() == code) return 0;
  if (code == CHeuristic::kCodeLockCrop || code == CHeuristic::kCodeLockSize) {
    // The slot's address is passed so that the creating function can exchange the policy this
    // object owns.
    int32_t r = code == CHeuristic::kCodeLockCrop ? CreateLockCropHeuristic(&m_policy)
                                                   : CreateLockSizeHeuristic(&m_policy);
    if (r != 0) m_lastError = kErrorNoMemory;
  } else {
    // An unknown code keeps the current policy and is reported through m_lastError and the return
    // value 1.
    m_lastError = kErrorUnknownPolicy;
  }
  NotifyChanged();
  return m_lastError ? 1 : 0;
}

uint32_t CZrSizeRes::GetHeuristic() const { return m_policy ? m_policy->GetCode() : CHeuristic::kCodeNone; }

// Loads a record of any version into a temporary and adapts it to an image of width by height. The
// orientation this object has on entry is the target, so it must be set before the call. The
// returns of 0 leave the object unchanged.
int32_t CZrSizeRes::ReadSettings(const uint8_t* buffer, int32_t size, uint32_t width, uint32_t height) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  if (!r.Begin(kId, &version)) return 0;
  // Fields arrived by version: the policy from 1, the orientation from 2, the length from 3 and
  // m_option from 5. Those an older record lacks keep the defaults of n.
  if (version >= 3) r.SkipLength();

  CZrSizeRes n;
  n.m_readVersion = version;
  uint32_t code = CHeuristic::kCodeLockCrop;
  bool replaced = false;
  if (version >= 1) {
    r.U32(&code);
    uint32_t L = 0;
    if (!r.U32(&L)) L = 0;
    // The whole record stays below 64 KiB; a longer policy record is a lie.
    if (L > kMaxPolicyRecord) return 0;
    const uint8_t* policy = r.Bytes(L);
    if (policy && n.m_policy) {
      n.m_policy->ReadState(policy, L);
      // Sampling limits that are both exactly 1.0 mark geometry not to be used; it is rebuilt from
      // the image extent at a resolution of 300.
      if (n.m_policy->m_Smin.value == 1.0 && n.m_policy->m_Smax.value == 1.0) {
        CZrSizeRes fresh(width, height, nullptr, 300.0);
        n.Assign(fresh);
        // Assign has just copied the read version of the fresh object, which is 0.
        n.m_readVersion = version;
        replaced = true;
      }
    }
  }
  if (version >= 2) {
    uint8_t mirror;
    // The byte is widened with its sign, so 0xFF becomes 0xFFFFFFFF; elsewhere just zero or
    // nonzero matters.
    if (r.U8(&mirror)) n.m_mirror = (uint32_t)(int32_t)(int8_t)mirror;
    // The orientation code and the mirror and rotate steps expect [0, 360).
    if (r.I32(&n.m_rotation)) n.m_rotation = NormalizeDegrees(n.m_rotation);
  }
  if (version >= 5) r.U8(&n.m_option);

  // A record whose total exceeds the given size is still taken over, but its geometry is not
  // converted and its policy code is not applied.
  const bool complete = r.Total() <= (int64_t)size;
  if (!replaced && complete) {
    // Carry the stored geometry from the orientation it was saved in to the
    // orientation the image has now.
    n.SetRotation(m_mirror, m_rotation, 1);
    // A caller that passes 0 for both sides gets the stored extent without rescaling.
    if ((width || height) && n.m_policy) {
      ZrMeasure minS(1.0, ZrMeasure::kResolution), maxS(600.0, ZrMeasure::kResolution);
      // The policy holds oriented geometry, so a quarter turn swaps the sides: a 3000 by 2000
      // image at rotation 90 is rescaled to 4000 by 6000.
      if (m_rotation % 180 == 0)
        n.m_policy->Rescale(2.0 * width, 2.0 * height, &minS, &maxS);
      else
        n.m_policy->Rescale(2.0 * height, 2.0 * width, &minS, &maxS);
    }
  }
  // The first change to this object; for a converted record it keeps the orientation it had.
  Assign(n);
  if (complete) {
    // The numbers were read under the default lock-crop policy, and the stored kind is put in
    // place now. NotifyChanged is called separately because SetHeuristic returns early when the
    // kind already matches.
    SetHeuristic(code);
    NotifyChanged();
  }
  // An unknown stored code is thus not reported as an error; the lock-crop policy stays.
  m_lastError = 0;
  return r.Result();
}

// Returns to the full image at scale 1 and the given resolution. The edits run under the lock-crop
// policy, and the previous kind is restored at the end.
void CZrSizeRes::ResetGeometry(const ZrMeasure* resolution) {
  const uint32_t code = GetHeuristic();
  const uint32_t inPixels = m_policy ? (m_policy->m_flags & CHeuristic::kOutputInPixels) : 0;
  ZrDoubleRect F;
  GetImageRect(&F);
  SetHeuristic(CHeuristic::kCodeLockCrop);
  // The bounds are opened to the whole image before the crop is set to the same rectangle.
  SetBounds(&F);
  SetCropRect(&F, 0);
  // The policy's extent is twice the image size, so half of it is one output pixel per image
  // pixel: 6000 gives 3000.
  SetOutputWidth(GetImageWidth() * 0.5);
  SetScale(1.0);
  SetSampling(resolution);
  SetResolution(resolution, 0);
  // Set once more so that 1.0 holds whatever the two calls before did to the scale.
  SetScale(1.0);
  SetHeuristic(code);
  // Restored last, since SetHeuristic may have reset this flag through NotifyChanged.
  if (m_policy) m_policy->SetOutputInPixels(inPixels ? 1 : 0);
}

CZrRect* CZrSizeRes::GetScaledCropRect(CZrRect* out, uint32_t oriented) const {
  ZrDoubleRect r;
  GetCropPixelRect(&r, oriented);
  // The crop is expressed at the size it has when the largest scale counts as 1: with scale 1 and
  // maximum 4, an edge at 400 lands on 100.
  const double f = GetScale() / GetMaxScale();
  *out = CZrRect(ZrToInt32(r.top * f), ZrToInt32(r.left * f), ZrToInt32(r.bottom * f), ZrToInt32(r.right * f));
  return out;
}

// Twice the share of the maximum sampling in use: 300 of 600 gives 1.0.
double CZrSizeRes::GetOutputScale() const { return 2.0 * ZR_POLICY.m_S.value / ZR_POLICY.m_Smax.value; }

// Moving the crop without resizing it does not count, because the result keeps its size.
int32_t CZrSizeRes::OutputChanged() const {
  return (CropSizeChanged() || OutputSizeChanged() || ScaleChanged()) ? 1 : 0;
}

// Ties the output-in-pixels flag to the policy kind: on for lock size, off for the others.
void CZrSizeRes::NotifyChanged() {
  if (m_policy) m_policy->SetOutputInPixels(m_policy->GetCode() == CHeuristic::kCodeLockSize ? 1 : 0);
}
