// Orientation codes (TIFF Orientation 1 to 8) composed with a base
// orientation through the transform filter's state arithmetic.
#pragma once
#include <cstdint>

#include "filelib/core/ZrflResult.h"

// The (flip, angle in degrees) of an orientation code; 1 and any other code
// give no flip and 0.
void ZrflOrientationOfCode(int32_t code, bool* flip, double* angle);
// The base (flip, rotation) turned relatively by the code's orientation;
// the angle comes back as a whole number of degrees in [0, 360).
ZrflResult ZrflComposeOrientation(int32_t code, bool baseFlip, double baseRotation, int32_t* angle,
                                  bool* flip);
