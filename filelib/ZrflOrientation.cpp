/*
 * Translates an orientation code into a flip and an angle, then lets the transform filter combine
 * them with a base orientation. The outputs are written only on success.
 */
#include "filelib/ZrflOrientation.h"

#include <cmath>

#include "filelib/core/MapPlavexError.h"
#include "framework/display/CPlavexFilterTransform.h"

void ZrflOrientationOfCode(int32_t code, bool* flip, double* angle) {
  switch (code) {
    case 2: *flip = true; *angle = 0.0; break;
    case 3: *flip = false; *angle = 180.0; break;
    case 4: *flip = true; *angle = 180.0; break;
    case 5: *flip = true; *angle = 270.0; break;
    case 6: *flip = false; *angle = 270.0; break;
    case 7: *flip = true; *angle = 90.0; break;
    case 8: *flip = false; *angle = 90.0; break;
    default: *flip = false; *angle = 0.0; break;
  }
}

ZrflResult ZrflComposeOrientation(int32_t code, bool baseFlip, double baseRotation, int32_t* angle,
                                  bool* flip) {
  bool codeFlip = false;
  double codeAngle = 0.0;
  ZrflOrientationOfCode(code, &codeFlip, &codeAngle);
  bool f = baseFlip;
  double rotation = baseRotation;
  IPlavexError* err = CPlavexFilterTransform::DoStateTransform(&f, &rotation, codeFlip, codeAngle, true);
  if (err) return TakeMappedError(&err);
  // The remainder keeps the sign of the rotation, so negative angles need a full turn added: -90
  // becomes 270. Rounding comes first, so 359.6 becomes 360 and then 0.
  long whole = std::lround(rotation) % 360;
  if (whole < 0) whole += 360;
  *angle = static_cast<int32_t>(whole);
  *flip = f;
  return kZrflOk;
}
