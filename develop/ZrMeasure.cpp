/*
 * Multiplies a value per unit by the number of units in an inch, so 10 per millimetre gives 254;
 * an unlisted unit code leaves the value unchanged.
 */
#include "develop/ZrMeasure.h"

ZrMeasure ResolutionToPerInch(double value, uint32_t unit) {
  switch (unit) {
    case 2: return ZrMeasure(value * 2.54, ZrMeasure::kResolution);
    case 3: return ZrMeasure(value * 25.4, ZrMeasure::kResolution);
    case 4: return ZrMeasure(value * 6.0, ZrMeasure::kResolution);
    case 5: return ZrMeasure(value * 72.0, ZrMeasure::kResolution);
    default: return ZrMeasure(value, ZrMeasure::kResolution);
  }
}
