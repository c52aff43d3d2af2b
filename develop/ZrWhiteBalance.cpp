// Light-source presets and the colour-temperature fits of the camera families.
#include "develop/CZrWBAdjustment.h"

namespace {

// Turns a light-source preset and a colour temperature into red and blue gains for several camera
// families. WBKelvinToMultipliers converts the temperature to mireds, sorts the preset into a
// class with ClassOfPreset, picks a coefficient set by camera model and class, and evaluates it.
// The two preset lookups stand apart from that path: one gives a nominal temperature, the other
// passes a few presets through. There is no shared mutable state, only constant tables.
enum WBClass { kClassF, kClassG, kClassH, kClassI, kClassO };

// Both range ends are inclusive, so 772 is kClassF while 773 falls through to kClassO, as does any
// negative value.
WBClass ClassOfPreset(int32_t preset) {
  if ((preset >= 768 && preset <= 772) || preset == 4098) return kClassF;
  if (preset >= 1024 && preset <= 1028) return kClassG;
  if (preset == 1280) return kClassH;
  if (preset == 256) return kClassI;
  return kClassO;
}

// Coefficients run from the third power down to the constant, red before blue; the tables below
// are filled by position, so this order must not change.
struct Cubic {
  double r3, r2, r1, r0, b3, b2, b1, b0;
};

// The kCompact sets take plain mireds, the kBody and kGeneral sets mireds divided by 100. A set
// evaluated on the other scale gives meaningless gains.
const Cubic kCompactF = {2.54498493570654e-08, -1.35982332674418e-06, -0.00905129048810722, 2.6630022358347,
                         2.87808163193451e-07, -0.000143436421966402, 0.0279830994902578, -0.75225432494309};
const Cubic kCompactI = {3.51930225041871e-08, -3.80048239840715e-05, 0.0108084166183556, 9.74030665205471e-05,
                         -5.1626066272032e-08, 3.62186634566475e-05, -0.00238736024726668, -2.16619448270336e-05};
const Cubic kCompactG = {-1.1942799909405e-07, 0.00011227505733758, -0.0359901419949426, 4.44705009823775,
                         4.27360270758674e-07, -0.000227024396609467, 0.0421973198501932, -1.75107127172934};
const Cubic kCompactH = {-1.58525632905485e-07, 0.000126479812492019, -0.0422060629722856, 5.66104994320033,
                         1.08887641657417e-07, -9.8017111751071e-05, 0.0318751296052188, -2.35261218534654};
// The warm and cool fits meet at 5540 K (about 180.5 mireds), where both give red near 0.945 and
// blue near 0.925; moving the limit would make the gains jump.
const Cubic kCompactOWarm = {-2.16377554966518e-07, 0.000194436411056218, -0.0572350032902117, 6.21359029375504,
                             3.33891947784245e-06, -0.00201371183033915, 0.408293682847161, -26.8000759303044};
const Cubic kCompactOCool = {-1.6654658807364e-07, -2.73896201887646e-05, 0.00810689239529668, 1.35348295024953,
                             1.07638878307926e-06, -0.000507678501814226, 0.0818702912594608, -3.64225238841186};
const Cubic kBodyF = {-0.0755281787073185, 0.821757177563812, -3.35315498349155, 6.42887718202015,
                      -0.069345020676317, 0.566546081003069, -0.725459884969667, 2.04039773246425};
const Cubic kBodyG = {-0.0902230074578707, 0.951165592960162, -3.66018115484944, 6.42182964004414,
                      0.00624063582678981, 0.111365397957067, 0.0236717779081764, 1.29624093731383};
const Cubic kBodyO = {-0.0222242424006754, 0.326504509043412, -1.80499396469174, 4.65665923440204,
                      0.00625000907822622, 0.109021235861812, 0.0747570426739464, 1.13880404666781};
const Cubic kGeneralF = {-0.0693187098818192, 0.77991281033161, -3.30601099095181, 6.31216789812451,
                         -0.0475773757220364, 0.409280289195002, -0.469207355608773, 1.50062410619389};
const Cubic kGeneralG = {0.060631090916256, -0.353164313953854, 0.0231809338842397, 3.04595254306983,
                         0.0467967049704977, -0.0068868059760491, -0.0390102739107014, 1.11942880422269};
const Cubic kGeneralH = {-2.39182863551374, 13.6667462981847, -26.4272441883714, 19.6105407712148,
                         0.526221195558535, -3.00748031159632, 5.81790340702104, -2.66011628504981};
const Cubic kGeneralOLow = {0.127224257465086, -1.01804699855471, 2.06986908841812, 1.06125953223272,
                            -0.0481, 0.4128, -0.617, 1.2529};
const Cubic kGeneralOHigh = {-3.41562970203907, 14.7448243261809, -21.8857815559445, 13.6318907783465,
                             1.96769429366278, -7.66855580909005, 9.99874488862739, -3.33946938717871};

struct Linear {
  double a, b, c, d, e, f;
};
const Linear kLinearF = {-0.009634, 4.590888, 0.98, 0.010275, -0.162228, 0.96};
const Linear kLinearG = {-0.007474, 3.931121, 0.98, 0.00645, 0.325573, 0.96};
const Linear kLinearH = {-0.00443, 3.46662, 1.0, 0.00138, 1.05094, 1.0};
const Linear kLinearO = {-0.005841, 3.394308, 1.0, 0.005494, 0.333725, 1.0};

void ApplyCubic(const Cubic& c, double x, double* red, double* blue) {
  *red = ((c.r3 * x + c.r2) * x + c.r1) * x + c.r0;
  *blue = ((c.b3 * x + c.b2) * x + c.b1) * x + c.b0;
}

}  // namespace

// 0 means no nominal temperature; passed on as kelvin it yields neutral gains.
uint32_t WBPresetToKelvin(uint32_t preset) {
  switch (preset) {
    case 256: return 3000;
    case 512: return 5200;
    case 513: return 8000;
    case 514: return 6000;
    case 1280: return 5400;
    case 4098: return 4200;
    default: return 0;
  }
}

// The hex cases are 256, 512 to 514, 768, 1024 and 1280; 4098 returns 0 here although it has a
// nominal temperature above.
uint32_t WBOverridePreset(uint32_t preset) {
  switch (preset) {
    case 0x100:
    case 0x200:
    case 0x201:
    case 0x202:
    case 0x300:
    case 0x400:
    case 0x500: return preset;
    default: return 0;
  }
}

void WBKelvinToMultipliers(int32_t preset, uint16_t kelvin, double* red, double* blue, uint16_t cameraModel) {
  if (!red || !blue) return;
  *red = 1.0;
  *blue = 1.0;
  // No temperature: the mired value would be infinite; keep the neutral gains.
  if (kelvin == 0) return;
  const double m = 1000000.0 / kelvin;
  const WBClass cls = ClassOfPreset(preset);

  if (cameraModel == 260) {
    // kClassI has no linear set and uses kLinearO.
    const Linear* s = &kLinearO;
    if (cls == kClassF) s = &kLinearF;
    else if (cls == kClassG) s = &kLinearG;
    else if (cls == kClassH) s = &kLinearH;
    *red = (s->a * m + s->b) * s->c;
    *blue = (s->d * m + s->e) * s->f;
    return;
  }
  if (cameraModel == 513 || cameraModel == 514) {
    const Cubic* c;
    switch (cls) {
      case kClassF: c = &kCompactF; break;
      case kClassG: c = &kCompactG; break;
      case kClassH: c = &kCompactH; break;
      case kClassI: c = &kCompactI; break;
      default: c = kelvin <= 5540 ? &kCompactOWarm : &kCompactOCool; break;
    }
    ApplyCubic(*c, m, red, blue);
    return;
  }
  const double x = m * 0.01;
  if (cameraModel == 1025) {
    if (cls == kClassH) {
      // This fit moves in steps because both conversions truncate towards zero. At 5400 K, m is
      // 185.19, n is -78 and q is 5, giving red 2.372 and blue 1.461.
      int32_t n = (int32_t)((m - 83.0) * -0.7692307692307692);
      int32_t q = (-22 - n) / 10;
      *red = 2.63730525421782 - 0.0529889981808676 * q;
      *blue = 0.020523883849573 * q + 1.35810310290021;
      return;
    }
    const Cubic* c = cls == kClassF ? &kBodyF : cls == kClassG ? &kBodyG : &kBodyO;
    ApplyCubic(*c, x, red, blue);
    return;
  }
  const Cubic* c;
  switch (cls) {
    case kClassF: c = &kGeneralF; break;
    case kClassG: c = &kGeneralG; break;
    case kClassH: c = &kGeneralH; break;
    // The split is in mireds, so Low means low kelvin: 5988 K still takes it and 5989 K takes
    // High. kClassI lands here too.
    default: c = m >= 167.0 ? &kGeneralOLow : &kGeneralOHigh; break;
  }
  ApplyCubic(*c, x, red, blue);
}
