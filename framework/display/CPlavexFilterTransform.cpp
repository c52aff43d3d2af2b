/*
 * Mirrors and rotates the first source, and maps points and rectangles between source and output.
 * An orientation is a horizontal flip followed by a clockwise rotation in degrees;
 * DoStateTransform combines the source's orientation with the filter's, and GetRelativeTransform
 * finds the turn the pixels have to make. The static mappings carry out such a turn with
 * CRotationMap, and the virtual ones reach them through MapThrough. The setters meet in Apply,
 * which reads the output state before and after storing the settings and sends both. ProcessTile
 * walks the output and fetches each pixel from its source position, so it uses the inverse
 * mapping.
 */
#include "framework/display/CPlavexFilterTransform.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "framework/CSourcePixelCursor.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

const long kSrc = CPlavexFilterTransform::kFilterCode;
const double kDegToRad = 0.017453292519943295;

// Rotations this close to 0 (mod 360) count as none; the same tolerance
// around 90, 180 and 270 selects the exact right-angle formulas.
bool IsNoRotation(double r) { return r <= 1e-10 || r >= 359.9999999999; }

// 0, 90, 180 or 270 for a rotation within the tolerance of a right angle,
// else -1.
long RightAngle(double r) {
  if (IsNoRotation(r)) return 0;
  if (r >= 89.9999999999 && r <= 90.0000000001) return 90;
  if (r >= 179.9999999999 && r <= 180.0000000001) return 180;
  if (r >= 269.9999999999 && r <= 270.0000000001) return 270;
  return -1;
}

// Truncation toward zero that saturates instead of overflowing.
long TruncToLong(double v) {
  // NaN passes neither range test and its cast is undefined, so it is settled before them.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(LONG_MAX)) return LONG_MAX;
  if (v <= static_cast<double>(LONG_MIN)) return LONG_MIN;
  return static_cast<long>(v);
}

// The rotation part of an orientation for one image size, with cosine,
// sine and the quadrant shift computed once.
class CRotationMap {
 public:
  // w and h are the source size. The rotation must already lie in 0 up to 360, since the quadrant
  // is found by plain comparisons. Right angles need no cosine, sine or shift.
  CRotationMap(double w, double h, double rotation) : m_w(w), m_h(h), m_r(rotation), m_angle(RightAngle(rotation)) {
    m_c = m_s = m_dx = m_dy = 0.0;
    if (m_angle >= 0) return;
    m_c = std::cos(m_r * kDegToRad);
    m_s = std::sin(m_r * kDegToRad);
    // Turning about the origin moves parts of the image to negative coordinates; m_dx and m_dy
    // push its bounding box back to start at 0, 0. Which corner lies farthest out depends on the
    // quadrant. For 100 x 50 at 30 degrees the bottom left corner goes to x = -50 * 0.5 = -25, so
    // m_dx is 25. At 120 degrees the lowest x is -50 - 43.3 and the lowest y is -25, giving shifts
    // of 93.3 and 25.
    if (m_r < 90.0) {
      m_dx = m_h * m_s;
    } else if (m_r < 180.0) {
      m_dx = -(m_w * m_c - m_h * m_s);
      m_dy = -(m_h * m_c);
    } else if (m_r < 270.0) {
      m_dx = -(m_w * m_c);
      m_dy = -(m_w * m_s + m_h * m_c);
    } else {
      m_dy = -(m_w * m_s);
    }
  }

  // Source position to output position. Both inputs are saved first because each result may need
  // both. With y pointing down, 90 degrees turns clockwise: in a 100 x 50 source, (10, 20) goes to
  // (50 - 20, 10) = (30, 10).
  void Forward(double* x, double* y) const {
    double X = *x, Y = *y;
    switch (m_angle) {
      case 0: return;
      case 90: *x = m_h - Y; *y = X; return;
      case 180: *x = m_w - X; *y = m_h - Y; return;
      case 270: *x = Y; *y = m_w - X; return;
      default: break;
    }
    *x = X * m_c - Y * m_s + m_dx;
    *y = X * m_s + Y * m_c + m_dy;
  }

  // Output position back to source position, still with the source's width and height: for 100 x
  // 50 at 90 degrees, (30, 10) gives (10, 50 - 30) = (10, 20).
  void Inverse(double* x, double* y) const {
    double X = *x, Y = *y;
    switch (m_angle) {
      case 0: return;
      case 90: *x = Y; *y = m_h - X; return;
      case 180: *x = m_w - X; *y = m_h - Y; return;
      case 270: *x = m_w - Y; *y = X; return;
      default: break;
    }
    // Forward adds the shift last, so it comes off first; then follows the rotation by the
    // opposite angle, which only changes the sign of the sine.
    X -= m_dx;
    Y -= m_dy;
    *x = X * m_c + Y * m_s;
    *y = -X * m_s + Y * m_c;
  }

 private:
  double m_w, m_h, m_r;
  long m_angle;
  double m_c, m_s, m_dx, m_dy;
};

// Bounding box of the four corners of rect after map.
template <typename F>
void MapCorners(PlavexDblRect* rect, F map) {
  // After a free rotation any corner can be the outermost, so all four are mapped. Taking minimum
  // and maximum also puts the edges back in order when the mapping mirrors or turns them.
  double xs[4] = {rect->left, rect->right, rect->left, rect->right};
  double ys[4] = {rect->top, rect->top, rect->bottom, rect->bottom};
  for (int i = 0; i < 4; ++i) map(&xs[i], &ys[i]);
  double l = xs[0], r = xs[0], t = ys[0], b = ys[0];
  for (int i = 1; i < 4; ++i) {
    if (xs[i] < l) l = xs[i];
    if (xs[i] > r) r = xs[i];
    if (ys[i] < t) t = ys[i];
    if (ys[i] > b) b = ys[i];
  }
  rect->left = l;
  rect->top = t;
  rect->right = r;
  rect->bottom = b;
}

void ForwardRect(PlavexDblRect* rect, double w, double h, bool flip, const CRotationMap& map, double rotation) {
  // The flip comes before the rotation, and the formulas in DoStateTransform rely on this order.
  // Mirroring exchanges the roles of the edges: with w = 100 the span 10..30 becomes 70..90.
  if (flip) {
    double l = w - rect->right, r = w - rect->left;
    rect->left = l;
    rect->right = r;
  }
  if (IsNoRotation(rotation)) return;
  MapCorners(rect, [&map](double* x, double* y) { map.Forward(x, y); });
}

void InverseRect(PlavexDblRect* rect, double w, bool flip, const CRotationMap& map) {
  // Takes the steps of ForwardRect backwards: the rotation is undone first, then the mirroring.
  // Mirrored corners leave left and right exchanged, which MapCorners puts in order again.
  MapCorners(rect, [&map, flip, w](double* x, double* y) {
    map.Inverse(x, y);
    if (flip) *x = w - *x;
  });
}

// A pixel is mapped as the unit square it covers, not as a point. At width 100, mirroring the
// point x = 0 would give 100, outside the image; the square 0..1 becomes 99..100, whose left edge
// 99 is the mirrored pixel.
PlavexDblRect PixelSquare(double x, double y) { return PlavexDblRect{x, y, x + 1.0, y + 1.0}; }

}  // namespace

CPlavexFilterTransform::CPlavexFilterTransform(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1), m_bFlip(false), m_dRotation(0.0), m_bRelative(true) {
  m_bPassThrough = true;
}

long CPlavexFilterTransform::GetFilterCode() const { return kFilterCode; }
const char* CPlavexFilterTransform::GetFilterDescription() const { return "Flip and Rotate Transform"; }

// ---------------------------------------------------------------------------
// Statics

double ZR_STDCALL CPlavexFilterTransform::ValidateRotation(double rotation) {
  // Brings a finite angle into the range from 0 up to, but not including, 360. fmod keeps the sign
  // of its first argument, so one call would not do for negatives: for -90, fmod(450, 360) is 90
  // and 360 - 90 gives 270. For 360 the inner steps give 360 again, which the outer fmod turns
  // into 0.
  return std::fmod(360.0 - std::fmod(360.0 - rotation, 360.0), 360.0);
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::GetFilteredSize(long* w, long* h, double rotation) {
  if (!w || !h) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // Folds the angle to its distance from the nearest multiple of 180, since 30, 150 and 210
  // degrees have the same bounding box. For 120, fmod(210, 180) is 30 and |30 - 90| gives 60.
  double a = std::fabs(std::fmod(rotation + 90.0, 180.0) - 90.0);
  if (a == 90.0) {
    long t = *w;
    *w = *h;
    *h = t;
    return nullptr;
  }
  if (a == 0.0) return nullptr;
  double rad = a * kDegToRad;
  double c = std::cos(rad), s = std::sin(rad);
  // Sides of the box around the turned image, with the fraction cut off: 100 x 50 at 30 degrees
  // gives 86.6 + 25 = 111.6, stored as 111, and 43.3 + 50 = 93.3, stored as 93.
  double W = *w, H = *h;
  *w = TruncToLong(std::fabs(W * c + H * s));
  *h = TruncToLong(std::fabs(H * c + W * s));
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::DoStateTransform(bool* flip, double* rotation, bool filterFlip,
                                                                  double filterRotation, bool relative) {
  if (!flip || !rotation) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // Absolute settings replace the state; relative ones act after it. A plain turn adds its angle.
  // A mirroring turn reverses the sense of the rotation already there, so that angle is
  // subtracted: unflipped 30 followed by flip and 90 gives flipped 60.
  if (!relative) {
    *flip = filterFlip;
    *rotation = filterRotation;
  } else if (!filterFlip) {
    *rotation = ValidateRotation(*rotation + filterRotation);
  } else {
    *flip = !*flip;
    *rotation = ValidateRotation(filterRotation - *rotation);
  }
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::GetRelativeTransform(bool* flip, double* rotation, bool filterFlip,
                                                                      double filterRotation, bool relative) {
  // On entry flip and rotation hold the source's state, on return the turn to make from it. For a
  // state flipped at 30 and absolute settings unflipped at 90, the turn mirrors with 90 + 30 =
  // 120; applied to the state it gives unflipped 120 - 30 = 90, as asked.
  if (!flip || !rotation) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  if (relative) {
    *flip = filterFlip;
    *rotation = filterRotation;
    return nullptr;
  }
  // The turn T with DoStateTransform(state, T) = filter settings: it
  // mirrors exactly when the state's flip differs from the filter's; a
  // mirroring turn adds the state's rotation, a plain one subtracts it.
  const bool mirror = *flip != filterFlip;
  *rotation = ValidateRotation(mirror ? filterRotation + *rotation : filterRotation - *rotation);
  *flip = mirror;
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::FilterRect(PlavexDblRect* rect, long w, long h, bool flip,
                                                            double rotation) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  double r = ValidateRotation(rotation);
  CRotationMap map(w, h, r);
  ForwardRect(rect, w, h, flip, map, r);
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::DefilterRect(PlavexDblRect* rect, long w, long h, bool flip,
                                                              double rotation) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // w and h are the source size here too, although rect holds output coordinates.
  CRotationMap map(w, h, ValidateRotation(rotation));
  InverseRect(rect, w, flip, map);
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::FilterRect(PlavexRect* rect, long w, long h, bool flip,
                                                            double rotation) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // Right angles only subtract whole numbers here, so truncation loses nothing. At other angles a
  // right edge of 111.6 becomes 111, the same cut that GetFilteredSize makes.
  PlavexDblRect d = {double(rect->left), double(rect->top), double(rect->right), double(rect->bottom)};
  FilterRect(&d, w, h, flip, rotation);
  *rect = PlavexRect{TruncToLong(d.left), TruncToLong(d.top), TruncToLong(d.right), TruncToLong(d.bottom)};
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::DefilterRect(PlavexRect* rect, long w, long h, bool flip,
                                                              double rotation) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  PlavexDblRect d = {double(rect->left), double(rect->top), double(rect->right), double(rect->bottom)};
  DefilterRect(&d, w, h, flip, rotation);
  *rect = PlavexRect{TruncToLong(d.left), TruncToLong(d.top), TruncToLong(d.right), TruncToLong(d.bottom)};
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::FilterPoint(double* x, double* y, long w, long h, bool flip,
                                                             double rotation) {
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // Maps the pixel's square and takes the top left corner of the result. In a 100 x 50 source
  // turned by 90 degrees, (10, 20) becomes 29..30 by 10..11, hence (29, 10).
  PlavexDblRect d = PixelSquare(*x, *y);
  FilterRect(&d, w, h, flip, rotation);
  *x = d.left;
  *y = d.top;
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::DefilterPoint(double* x, double* y, long w, long h, bool flip,
                                                               double rotation) {
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  PlavexDblRect d = PixelSquare(*x, *y);
  DefilterRect(&d, w, h, flip, rotation);
  *x = d.left;
  *y = d.top;
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::FilterPoint(long* x, long* y, long w, long h, bool flip,
                                                             double rotation) {
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  double dx = *x, dy = *y;
  FilterPoint(&dx, &dy, w, h, flip, rotation);
  *x = TruncToLong(dx);
  *y = TruncToLong(dy);
  return nullptr;
}

IPlavexError* ZR_STDCALL CPlavexFilterTransform::DefilterPoint(long* x, long* y, long w, long h, bool flip,
                                                               double rotation) {
  if (!x || !y) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  double dx = *x, dy = *y;
  DefilterPoint(&dx, &dy, w, h, flip, rotation);
  *x = TruncToLong(dx);
  *y = TruncToLong(dy);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Orientation of the filter

IPlavexError* CPlavexFilterTransform::DoStateTransform(bool* flip, double* rotation) const {
  return PLAVEX_ADD(kSrc, DoStateTransform(flip, rotation, m_bFlip, m_dRotation, m_bRelative));
}

IPlavexError* CPlavexFilterTransform::GetRelativeTransform(bool* flip, double* rotation) const {
  return PLAVEX_ADD(kSrc, GetRelativeTransform(flip, rotation, m_bFlip, m_dRotation, m_bRelative));
}

// Falls back to the filter's own list when the caller gives none. Pointer and count change
// together, so they fit each other.
void CPlavexFilterTransform::PickSources(const IPlavexDataSource*** sources, long* count) const {
  if (!*sources || *count == 0) {
    *sources = m_ppSources;
    *count = m_nSources;
  }
}

IPlavexError* CPlavexFilterTransform::GetRelativeTransform(bool* flip, double* rotation,
                                                           const IPlavexDataSource** sources, long count) const {
  if (!flip || !rotation) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  PickSources(&sources, &count);
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetTransform(flip, rotation);
  if (err) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, GetRelativeTransform(flip, rotation, m_bFlip, m_dRotation, m_bRelative));
}

IPlavexError* CPlavexFilterTransform::GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                                      long* height) const {
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetSize(width, height);
  if (err || !m_bEnabled) return PLAVEX_ADD(kSrc, err);
  bool flip = false;
  double rotation = 0.0;
  // The list of one makes sure that the turn is worked out for the very source whose size was
  // read. The flip is not used afterwards, since mirroring keeps the size.
  const IPlavexDataSource* list[1] = {first};
  if ((err = GetRelativeTransform(&flip, &rotation, list, 1)) != nullptr) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, GetFilteredSize(width, height, rotation));
}

IPlavexError* CPlavexFilterTransform::GetFilteredTransform(const IPlavexDataSource** sources, long count, bool* flip,
                                                           double* rotation) const {
  if (m_bEnabled && !m_bRelative) {
    *flip = m_bFlip;
    *rotation = m_dRotation;
    return nullptr;
  }
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetTransform(flip, rotation);
  if (err || !m_bEnabled) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, DoStateTransform(flip, rotation));
}

// ---------------------------------------------------------------------------
// Setters

IPlavexError* CPlavexFilterTransform::ReadOutput(bool* flip, double* rotation, long* width, long* height) const {
  IPlavexError* err = GetFilteredTransform(m_ppSources, m_nSources, flip, rotation);
  if (!err) err = GetFilteredSize(m_ppSources, m_nSources, width, height);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CPlavexFilterTransform::Apply(bool flip, double rotation, bool relative, bool notify) {
  IPlavexDataDestination::ChangeTransform change;
  std::memset(&change, 0, sizeof change);
  bool tell = notify && m_bEnabled && m_nSources > 0;
  IPlavexError* err;
  // The old state must be read before the members change. If this fails the filter keeps its old
  // settings; a failure of the second reading comes after the new ones are stored.
  if (tell && (err = ReadOutput(&change.oldFlip, &change.oldRotation, &change.oldWidth, &change.oldHeight)))
    return PLAVEX_ADD(kSrc, err);

  m_bFlip = flip;
  m_dRotation = rotation;
  m_bRelative = relative;
  m_bDirty = true;
  m_bPassThrough = !m_bFlip && IsNoRotation(m_dRotation);

  if (!tell) return nullptr;
  if ((err = ReadOutput(&change.newFlip, &change.newRotation, &change.newWidth, &change.newHeight)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyTransform, &change));
}

IPlavexError* CPlavexFilterTransform::SetTransform(bool flip, double rotation, bool relative, bool notify) {
  if (!std::isfinite(rotation)) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  if (flip == m_bFlip && relative == m_bRelative && rotation == m_dRotation) return nullptr;
  // The angle is stored normalised because IsNoRotation in Apply needs the range 0 up to 360; a
  // stored -90 would count as no rotation.
  return Apply(flip, ValidateRotation(rotation), relative, notify);
}

IPlavexError* CPlavexFilterTransform::FlipHorz(bool notify) {
  // The mirroring acts on the image as turned so far. An orientation flips first, and moving the
  // flip in front of the rotation reverses the angle: unflipped 90 becomes flipped 270.
  return Apply(!m_bFlip, ValidateRotation(-m_dRotation), m_bRelative, notify);
}

IPlavexError* CPlavexFilterTransform::FlipVert(bool notify) {
  // A vertical mirror is a horizontal one followed by a half turn, hence 180 minus the angle:
  // unflipped 30 becomes flipped 150.
  return Apply(!m_bFlip, ValidateRotation(180.0 - m_dRotation), m_bRelative, notify);
}

IPlavexError* CPlavexFilterTransform::RotateCW(double degrees, bool notify) {
  if (!std::isfinite(degrees)) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  return Apply(m_bFlip, ValidateRotation(m_dRotation + degrees), m_bRelative, notify);
}

IPlavexError* CPlavexFilterTransform::RotateCCW(double degrees, bool notify) {
  if (!std::isfinite(degrees)) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // A turn to the left is the rest of a full turn to the right: from a stored 90, going back 90
  // adds 270, and 360 wraps to 0.
  return RotateCW(360.0 - degrees, notify);
}

// ---------------------------------------------------------------------------
// Mapping slots

template <typename T, typename F>
IPlavexError* CPlavexFilterTransform::MapThrough(T* value, const IPlavexDataSource** sources, long count,
                                                 F map) const {
  if (!m_bEnabled || m_bPassThrough) return nullptr;
  // Needed here although GetRelativeTransform does it too, because sources[0] is read directly
  // below.
  PickSources(&sources, &count);
  bool flip = false;
  double rotation = 0.0;
  IPlavexError* err = GetRelativeTransform(&flip, &rotation, sources, count);
  if (err) return PLAVEX_ADD(kSrc, err);
  // The turn can be nothing although the filter has settings, namely when absolute settings match
  // the source's state.
  if (!flip && rotation == 0.0) return nullptr;
  long w = 0, h = 0;
  if ((err = sources[0]->GetSize(&w, &h)) != nullptr) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, map(value, w, h, flip, rotation));
}

IPlavexError* CPlavexFilterTransform::FilterPoint(double* x, double* y, const IPlavexDataSource** sources,
                                                  long count) const {
  // x is the mapped value and y comes along in the capture; the static form with six arguments
  // updates both together.
  return MapThrough(x, sources, count, [y](double* px, long w, long h, bool f, double r) {
    return FilterPoint(px, y, w, h, f, r);
  });
}

IPlavexError* CPlavexFilterTransform::FilterPoint(long* x, long* y, const IPlavexDataSource** sources,
                                                  long count) const {
  return MapThrough(x, sources, count, [y](long* px, long w, long h, bool f, double r) {
    return FilterPoint(px, y, w, h, f, r);
  });
}

IPlavexError* CPlavexFilterTransform::FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources,
                                                 long count) const {
  return MapThrough(rect, sources, count, [](PlavexDblRect* p, long w, long h, bool f, double r) {
    return FilterRect(p, w, h, f, r);
  });
}

IPlavexError* CPlavexFilterTransform::FilterRect(PlavexRect* rect, const IPlavexDataSource** sources,
                                                 long count) const {
  return MapThrough(rect, sources, count, [](PlavexRect* p, long w, long h, bool f, double r) {
    return FilterRect(p, w, h, f, r);
  });
}

IPlavexError* CPlavexFilterTransform::DefilterPoint(double* x, double* y, const IPlavexDataSource** sources,
                                                    long count) const {
  return MapThrough(x, sources, count, [y](double* px, long w, long h, bool f, double r) {
    return DefilterPoint(px, y, w, h, f, r);
  });
}

IPlavexError* CPlavexFilterTransform::DefilterPoint(long* x, long* y, const IPlavexDataSource** sources,
                                                    long count) const {
  return MapThrough(x, sources, count, [y](long* px, long w, long h, bool f, double r) {
    return DefilterPoint(px, y, w, h, f, r);
  });
}

IPlavexError* CPlavexFilterTransform::DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources,
                                                   long count) const {
  return MapThrough(rect, sources, count, [](PlavexDblRect* p, long w, long h, bool f, double r) {
    return DefilterRect(p, w, h, f, r);
  });
}

IPlavexError* CPlavexFilterTransform::DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources,
                                                   long count) const {
  return MapThrough(rect, sources, count, [](PlavexRect* p, long w, long h, bool f, double r) {
    return DefilterRect(p, w, h, f, r);
  });
}

// ---------------------------------------------------------------------------
// Notifications from the source

IPlavexError* CPlavexFilterTransform::FilterSize(const IPlavexDataSource* source,
                                                 IPlavexDataDestination::ChangeSize* change) {
  if (!change) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  IPlavexDataDestination::ChangeSize copy = *change;
  if (m_bEnabled) {
    bool flip = false;
    double rotation = 0.0;
    // The turn is worked out for the source that sent the notice, and the same rotation converts
    // old and new size. At 90 degrees a change from 100 x 50 to 200 x 50 goes on as 50 x 100 to 50
    // x 200.
    const IPlavexDataSource* list[1] = {source};
    IPlavexError* err = GetRelativeTransform(&flip, &rotation, list, 1);
    if (!err) err = GetFilteredSize(&copy.oldWidth, &copy.oldHeight, rotation);
    if (!err) err = GetFilteredSize(&copy.newWidth, &copy.newHeight, rotation);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterSize(source, &copy));
}

IPlavexError* CPlavexFilterTransform::FilterTransform(const IPlavexDataSource* source,
                                                      IPlavexDataDestination::ChangeTransform* change) {
  if (!change) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  IPlavexDataDestination::ChangeTransform copy = *change;
  if (m_bEnabled) {
    IPlavexError* err = GetFilteredSize(&copy.oldWidth, &copy.oldHeight, m_dRotation);
    if (!err) err = GetFilteredSize(&copy.newWidth, &copy.newHeight, m_dRotation);
    if (!err) err = DoStateTransform(&copy.oldFlip, &copy.oldRotation);
    if (!err) err = DoStateTransform(&copy.newFlip, &copy.newRotation);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterTransform(source, &copy));
}

// ---------------------------------------------------------------------------
// Pixels

IPlavexError* CPlavexFilterTransform::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = m_ppSources;
  long count = m_nSources;
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  PlavexRect area;
  if (!tile->GetInvalidRect(&area)) return nullptr;

  PlavexRect tileRect;
  long colorSpace = 0, rowBytes = 0, srcW = 0, srcH = 0;
  bool flip = false;
  double rotation = 0.0;
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = tile->GetRect(&tileRect);
  if (!err) err = GetFilteredColorSpace(sources, count, &colorSpace);
  if (!err) err = tile->GetRowBytes(&rowBytes);
  if (!err) err = GetRelativeTransform(&flip, &rotation, sources, count);
  if (!err) err = first->GetSize(&srcW, &srcH);
  if (err) return PLAVEX_ADD(kSrc, err);

  const long bits = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  // A pixel may be part of a byte or a number of whole bytes, nothing in between: 1 and 24 bits
  // pass, 0 and 12 are refused.
  if (bits <= 0 || (bits >= 8 && bits % 8 != 0))
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  const bool packed = bits < 8;
  const long bytes = bits / 8;

  const bool identity = !flip && rotation == 0.0;
  // Source position of the first output pixel to fill; the stepping loops move on from here row by
  // row.
  long startX = area.left, startY = area.top;
  if (!identity) DefilterPoint(&startX, &startY, srcW, srcH, flip, rotation);

  CSourcePixelCursor cursor(0, first, 4);
  if ((err = cursor.Locate(startX, startY)) != nullptr) return PLAVEX_ADD(kSrc, err);

  void* data = nullptr;
  // From here on the tile is locked, so errors are kept in err and leave the loops by break; a
  // return would skip Unlock.
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return PLAVEX_ADD(kSrc, err);
  CPixelBitPtr out(data, 0, colorSpace, rowBytes);
  out.Move(area.left - tileRect.left, area.top - tileRect.top);

  // Copies the cursor's pixel into o; packed pixels are found by the
  // cursor's distance from its tile's left edge (positions read here are
  // always inside the source, so that distance is kept).
  auto copyPixel = [&](CPixelBitPtr& o) {
    const BYTE* in = cursor.GetPixelPtr();
    if (!in) {
      if (packed)
        o.SetPixel(0);
      else
        std::memset(o.GetPtr(), 0, static_cast<size_t>(bytes));
    } else if (packed) {
      CPixelBitPtr from(const_cast<BYTE*>(in), 0, colorSpace, rowBytes);
      from.MoveX(cursor.m_nLeft);
      o.SetPixel(from.GetPixel());
    } else {
      std::memcpy(o.GetPtr(), in, static_cast<size_t>(bytes));
    }
  };
  auto zeroPixel = [&](CPixelBitPtr& o) {
    if (packed)
      o.SetPixel(0);
    else
      std::memset(o.GetPtr(), 0, static_cast<size_t>(bytes));
  };

  // The same normalisation as the static mappings, so that both agree.
  const double r = ValidateRotation(rotation);
  long angle = identity ? 0 : RightAngle(r);
  if (angle >= 0) {
    // Step per output pixel and move of the row start per output row.
    enum { kIncX, kDecX, kIncY, kDecY } step = kIncX;
    long rowDX = 0, rowDY = 0;
    // Follows from CRotationMap::Inverse. At 90 degrees source x is the output y, and source y
    // falls as output x grows, so each pixel goes up one source row and each output row moves one
    // source column to the right. The flip mirrors source x only, so it reverses the x moves and
    // leaves the y moves alone.
    switch (angle) {
      case 0: step = flip ? kDecX : kIncX; rowDY = 1; break;
      case 90: step = kDecY; rowDX = flip ? -1 : 1; break;
      case 180: step = flip ? kIncX : kDecX; rowDY = -1; break;
      default: step = kIncY; rowDX = flip ? 1 : -1; break;
    }
    long sx = startX, sy = startY;
    for (long y = area.top; y < area.bottom && !err; ++y, out.IncY(), sx += rowDX, sy += rowDY) {
      // The steps have carried the cursor along the previous row, so each row is placed anew from
      // sx, sy.
      if ((err = cursor.MoveTo(sx, sy)) != nullptr) break;
      CPixelBitPtr o = out;
      for (long x = area.left; x < area.right; ++x, o.IncX()) {
        copyPixel(o);
        if (x + 1 == area.right) break;  // no step past the row's last pixel
        switch (step) {
          case kIncX: err = cursor.IncX(); break;
          case kDecX: err = cursor.DecX(); break;
          case kIncY: err = cursor.IncY(); break;
          case kDecY: err = cursor.DecY(); break;
        }
        // The breaks inside the switch leave only the switch; this one ends the row, and the row
        // loop then stops on err.
        if (err) break;
      }
    }
  } else {
    // Any other angle: every output pixel maps back to its source pixel.
    CRotationMap map(srcW, srcH, r);
    for (long y = area.top; y < area.bottom && !err; ++y, out.IncY()) {
      CPixelBitPtr o = out;
      for (long x = area.left; x < area.right; ++x, o.IncX()) {
        // Takes the same steps as the static DefilterPoint, with the map built once outside the
        // loops. For 100 x 50 at 30 degrees, output pixel (0, 0) reaches x = -25 * 0.866 = -21.65,
        // cut to -21 and so outside the source.
        PlavexDblRect square = PixelSquare(x, y);
        InverseRect(&square, srcW, flip, map);
        long px = TruncToLong(square.left), py = TruncToLong(square.top);
        if (px >= 0 && px < srcW && py >= 0 && py < srcH) {
          if ((err = cursor.MoveTo(px, py)) != nullptr) break;
          copyPixel(o);
        } else {
          // The corners of the bounding box lie outside the turned image; they become zero and the
          // cursor is not moved there.
          zeroPixel(o);
        }
      }
    }
  }

  // Unlock runs after success and failure alike. If both the loops and Unlock fail, the loop error
  // stays the main one and the other is added to it.
  IPlavexError* unlockErr = tile->Unlock();
  if (err) {
    err = PLAVEX_ADD(kSrc, err);
    if (unlockErr) err = IPlavexError::AddWorker(err, kSrc, __LINE__, unlockErr);
    return err;
  }
  if (unlockErr) return PLAVEX_ADD(kSrc, unlockErr);
  // Only a tile written without error and unlocked again is validated.
  return PLAVEX_ADD(kSrc, tile->Validate());
}
