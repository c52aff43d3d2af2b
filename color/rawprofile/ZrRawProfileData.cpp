#include "color/rawprofile/ZrRawProfileData.h"

// Most tables are our own colour data, made here at compile time from a few
// reference rows so that they stay consistent: every camera-matrix row sums
// to 1 and every colour-difference matrix sums to (1, 0, 0) by row, on a
// grid of 1/1024 so that the sums are exact and grey stays grey. The rows
// the tables must hold verbatim are written out.

namespace zrraw {
namespace {

constexpr double Round1024(double v) {
  const double s = v * 1024.0;
  const long long n = s >= 0 ? static_cast<long long>(s + 0.5) : -static_cast<long long>(-s + 0.5);
  return static_cast<double>(n) / 1024.0;
}

// Reference rows: table B row 0 and table C row 0.
constexpr ColourRow kRowB0 = {
    {1.26499, -0.314047, 0.0490569, -0.081136, 1.18178, -0.100641, -0.0263237, -0.0888903, 1.11521},
    {0.298828, 0.585938, 0.115234, -0.172433, -0.504152, 0.676584, 0.583262, -0.439201, -0.144061}};
constexpr ColourRow kRowC0 = {
    {1.58789, -0.445312, -0.142578, -0.154297, 1.25586, -0.101562, -0.201172, 0.0292969, 1.17188},
    {0.300781, 0.585938, 0.113281, -0.046875, -0.613281, 0.660156, 0.390625, -0.148438, -0.242188}};

// Luminance weights of every generated colour-difference matrix.
constexpr double kLuma[3] = {306.0 / 1024.0, 600.0 / 1024.0, 118.0 / 1024.0};

// A row from a reference row: the camera matrix's off-diagonal elements
// scaled by `strength` (each diagonal element makes its row sum to 1), the
// colour differences scaled by `saturation` (each difference row sums to 0).
constexpr ColourRow ScaledRow(const ColourRow& ref, double strength, double saturation) {
  ColourRow row{};
  for (int i = 0; i < 3; ++i) {
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) {
      if (i == j) continue;
      row.camera[3 * i + j] = Round1024(ref.camera[3 * i + j] * strength);
      sum += row.camera[3 * i + j];
    }
    row.camera[4 * i] = 1.0 - sum;
  }
  for (int j = 0; j < 3; ++j) row.difference[j] = kLuma[j];
  for (int i = 1; i < 3; ++i) {
    const double a = Round1024(ref.difference[3 * i] * saturation);
    const double b = Round1024(ref.difference[3 * i + 1] * saturation);
    row.difference[3 * i] = a;
    row.difference[3 * i + 1] = b;
    row.difference[3 * i + 2] = -(a + b);
  }
  return row;
}

// Correction strength by light: 0 tungsten (3300 K), 1 daylight (5000 K),
// 2 shade (7000 K), 3 fluorescent of kind 2, 4 light of kind 1, 5 flash.
constexpr double kLightStrength[6] = {1.0, 0.9, 0.86, 0.94, 0.92, 0.89};

// Softer tone curves (lower numbers) get a little less matrix correction and
// a little more colour saturation.
constexpr double CurveStrength(int curve) { return 1.0 - 0.025 * (6 - curve); }
constexpr double CurveSaturation(int curve) { return 1.0 + 0.02 * (6 - curve); }

// Strength of a light given in kelvin, between the tungsten, daylight and
// shade strengths.
constexpr double KelvinStrength(double kelvin) {
  if (kelvin <= 3300.0) return kLightStrength[0];
  if (kelvin <= 5000.0) return kLightStrength[0] + (kelvin - 3300.0) / 1700.0 * (kLightStrength[1] - kLightStrength[0]);
  if (kelvin <= 7000.0) return kLightStrength[1] + (kelvin - 5000.0) / 2000.0 * (kLightStrength[2] - kLightStrength[1]);
  return kLightStrength[2];
}

// Rows of 42: six lights of seven tone curves each, the highest curve first.
constexpr ColourRow PeriodicRow(const ColourRow& ref, uint32_t r, double groupStrength, double groupSaturation) {
  const uint32_t j = r % 42;
  const int curve = 6 - static_cast<int>(j % 7);
  return ScaledRow(ref, kLightStrength[j / 7] * CurveStrength(curve) * groupStrength,
                   CurveSaturation(curve) * groupSaturation);
}

constexpr std::array<ColourRow, kTableBRows> MakeTableB() {
  std::array<ColourRow, kTableBRows> t{};
  for (uint32_t r = 0; r < kTableBRows; ++r) {
    if (r < 84) {
      // Rows 42 to 83 serve colour mode 3 on Adobe RGB primaries, whose wider
      // gamut needs less correction.
      const bool adobe = r >= 42;
      t[r] = PeriodicRow(kRowB0, r, adobe ? 0.8 : 1.0, adobe ? 0.9 : 1.0);
    } else {
      // The second table of colour mode 4: flash (84 to 90) and light of
      // kind 1 (91 to 97).
      const int curve = 6 - static_cast<int>((r - 84) % 7);
      const double light = r < 91 ? kLightStrength[5] : kLightStrength[4];
      t[r] = ScaledRow(kRowB0, 1.08 * light * CurveStrength(curve), 1.1 * CurveSaturation(curve));
    }
  }
  t[0] = kRowB0;
  return t;
}

// Table A: colour mode 4 in format 105. The rows the index tables reach come
// in groups of six curves (3300, 4000, 4500, 5000, 6000 and 7000 K) and two
// groups of seven (flash, light of kind 1); the rows between carry the light
// interpolated between their neighbours.
constexpr double TableAKelvin(uint32_t r) {
  constexpr double rows[6] = {0, 6, 36, 66, 120, 150};
  constexpr double kelvin[6] = {3300, 4000, 4500, 5000, 6000, 7000};
  const double x = static_cast<double>(r - r % 6);
  for (int i = 0; i < 5; ++i) {
    if (x < rows[i + 1]) return kelvin[i] + (x - rows[i]) / (rows[i + 1] - rows[i]) * (kelvin[i + 1] - kelvin[i]);
  }
  return kelvin[5];
}

constexpr std::array<ColourRow, kTableARows> MakeTableA() {
  std::array<ColourRow, kTableARows> t{};
  for (uint32_t r = 0; r < kTableARows; ++r) {
    if (r >= 84 && r < 98) {
      const int curve = 6 - static_cast<int>((r - 84) % 7);
      const double light = r < 91 ? kLightStrength[5] : kLightStrength[4];
      t[r] = ScaledRow(kRowB0, 1.08 * light * CurveStrength(curve), 1.1 * CurveSaturation(curve));
    } else {
      // Position f2 within a group of six: 5 is curve 0, 0 is curves 5 and 6.
      const int curve = 5 - static_cast<int>(r % 6);
      t[r] = ScaledRow(kRowB0, 1.08 * KelvinStrength(TableAKelvin(r)) * CurveStrength(curve),
                       1.1 * CurveSaturation(curve));
    }
  }
  return t;
}

constexpr std::array<ColourRow, kTableCRows> MakeTableC() {
  std::array<ColourRow, kTableCRows> t{};
  for (uint32_t r = 0; r < kTableCRows; ++r) {
    // Rows 0 to 41 colour modes 0 to 2, 42 to 83 mode 3 (Adobe RGB), 84 to
    // 125 mode 4.
    const uint32_t group = r / 42;
    const double strength = group == 1 ? 0.8 : (group == 2 ? 1.08 : 1.0);
    const double saturation = group == 1 ? 0.9 : (group == 2 ? 1.1 : 1.0);
    t[r] = PeriodicRow(kRowC0, r, strength, saturation);
  }
  t[0] = kRowC0;
  return t;
}

// Hue corrections. The bins run through the four quadrants of the
// colour-difference plane (bins 0-4, 4-8, 8-12 and 12-16, value 16 being
// value 11), and the quadrants meet on the axes at bins 0, 4, 8, 11 and 12:
// those hold each curve's neutral value (no luminance gain, colour-difference
// gains 1, no cross terms), so that the correction is continuous over the hue
// circle and grey (bin 0) is left alone. Inside each quadrant a curve bends
// away by its own small amount, growing with the row's tone-curve position.
constexpr double kHueNeutral[5] = {0.0, 1.0, 0.0, 0.0, 1.0};
constexpr double kHueBend[5][4] = {
    {0.010, -0.008, 0.006, -0.012},   // luminance gain
    {0.040, -0.030, 0.035, -0.025},   // blue difference gain
    {-0.020, 0.015, 0.020, -0.010},   // red into blue difference
    {0.015, -0.020, -0.010, 0.020},   // blue into red difference
    {-0.030, 0.045, -0.035, 0.030},   // red difference gain
};
// Shape of a bend over the bins of a quadrant (first bin, three inner bins);
// the third quadrant's last bin is shared with an axis.
constexpr double kHueShape[16] = {0.0, 0.7, 1.0, 0.7, 0.0, 0.7, 1.0, 0.7,
                                  0.0, 0.5, 0.5, 0.0, 0.0, 0.7, 1.0, 0.7};

constexpr std::array<HueRow, kTableCRows> MakeHueTable() {
  std::array<HueRow, kTableCRows> t{};
  for (uint32_t r = 0; r < kTableCRows; ++r) {
    const double amp = 1.0 + 0.1 * static_cast<double>(r % 7);
    for (int c = 0; c < 5; ++c)
      for (int b = 0; b < 16; ++b) t[r].curve[c][b] = kHueNeutral[c] + amp * kHueBend[c][b / 4] * kHueShape[b];
  }
  return t;
}

// Each index-table row is a run of descending indices from its base;
// marked rows hold six indices, the last repeated.
constexpr IndexTable MakeIndexTable(const uint8_t (&base)[24], const bool (&six)[24]) {
  IndexTable t{};
  for (int row = 0; row < 24; ++row) {
    for (int col = 0; col < 7; ++col) {
      const int step = six[row] ? 5 - (col < 5 ? col : 5) : 6 - col;
      t[row][col] = static_cast<uint8_t>(base[row] + step);
    }
  }
  return t;
}

constexpr uint8_t kIndexBase105[24] = {0,  7,  14, 0,  21, 0,  28,  35,  42, 49, 56, 42,
                                       63, 42, 70, 77, 0,  6,  36, 66, 120, 150, 84, 91};
constexpr bool kIndexSix105[24] = {false, false, false, false, false, false, false, false,
                                   false, false, false, false, false, false, false, false,
                                   true,  true,  true,  true,  true,  true,  false, false};
constexpr uint8_t kIndexBase206[24] = {0,  7,  14, 0,  21, 0,  28, 35, 42,  49, 56,  42,
                                       63, 42, 70, 77, 84, 91, 98, 84, 105, 84, 112, 119};
constexpr bool kIndexSix206[24] = {};

// Piecewise-linear curve through (row, code) anchors; past the last anchor
// there is no entry (the given value).
struct GainCurve {
  double rows[6];
  double codes[6];
  int count;
  uint8_t none;
};

constexpr uint8_t GainCode(const GainCurve& c, double x, int shift) {
  if (x > c.rows[c.count - 1]) return c.none;
  for (int i = 0; i + 1 < c.count; ++i) {
    if (x <= c.rows[i + 1]) {
      const double v = c.codes[i] + (x - c.rows[i]) / (c.rows[i + 1] - c.rows[i]) * (c.codes[i + 1] - c.codes[i]);
      int code = static_cast<int>(v + 0.5) + shift;
      if (code < 1) code = 1;
      if (code > 254) code = 254;
      return static_cast<uint8_t>(code);
    }
  }
  return c.none;
}

// Codes of the third table (gain step 100) for red and blue of pairs 0, 1
// and 2. A red gain grows as the light gets bluer (the code falls), a blue
// gain as it gets redder (the code rises).
constexpr GainCurve kGainCurves[6] = {
    {{0, 50, 100, 140}, {230, 166, 101, 30}, 4, 0},
    {{0, 50, 100, 130}, {40, 124, 193, 250}, 4, 255},
    {{0, 50, 100, 150, 190}, {240, 181, 110, 48, 8}, 5, 0},
    {{0, 50, 100, 125}, {30, 112, 193, 250}, 4, 255},
    {{0, 50, 100, 150, 210}, {236, 170, 110, 72, 12}, 5, 0},
    {{0, 50, 100, 150, 200}, {8, 43, 113, 168, 232}, 5, 255},
};

// Families 4 and 5 have a finer step; their rows are read at the same gain
// on the third table's curves, shifted a few codes for the sensor.
constexpr GainTable MakeGainTable(double step, int shift) {
  GainTable t{};
  for (int row = 0; row < 256; ++row) {
    const double x = static_cast<double>(row) * 100.0 / step;
    for (int k = 0; k < 6; ++k) t[row][k] = GainCode(kGainCurves[k], x, shift);
  }
  return t;
}

constexpr uint8_t kLower0[54] = {90, 74, 62, 52, 45, 39, 36, 34, 33, 34, 35, 37, 38, 39, 40, 42, 43, 45,
                                 47, 49, 51, 53, 56, 59, 61, 64, 66, 69, 71, 72, 74, 76, 77, 79, 80, 81,
                                 82, 83, 83, 84, 84, 83, 82, 80, 79, 78, 77, 76, 75, 74, 74, 74, 75, 75};
constexpr uint8_t kUpper0[54] = {107, 110, 113, 117, 120, 123, 126, 128, 131, 133, 135, 136, 138, 139,
                                 139, 138, 137, 135, 133, 131, 128, 124, 119, 114, 109, 105, 102, 100,
                                 99,  99,  99,  99,  99,  98,  98,  97,  96,  96,  95,  94,  93,  92,
                                 91,  89,  88,  87,  85,  84,  83,  81,  80,  79,  78,  77};

// Limits of the other kinds from those of kind 0: fluorescent light (kind 2)
// sits a little warmer, flash (kind 3) is held near daylight, kind 4 gets a
// wider band.
constexpr std::array<std::array<uint8_t, 54>, 4> MakeBrightnessLimits(bool upper) {
  std::array<std::array<uint8_t, 54>, 4> t{};
  for (int i = 0; i < 54; ++i) {
    const int lo = kLower0[i], hi = kUpper0[i];
    t[0][i] = static_cast<uint8_t>(upper ? hi : lo);
    t[1][i] = static_cast<uint8_t>(upper ? hi + 8 : lo + 8);
    const int flashLo = lo > 80 ? lo : 80;
    const int flashHi = hi < 100 ? hi : 100;
    t[2][i] = static_cast<uint8_t>(upper ? (flashHi > flashLo ? flashHi : flashLo) : flashLo);
    t[3][i] = static_cast<uint8_t>(upper ? hi + 5 : (lo > 5 ? lo - 5 : 0));
  }
  return t;
}

// Mode-III words: f3 (bits 13-15) follows byte 0 of the shot codes, f1
// (bits 9-11, at most 3) byte 1 and the exposure class, f2 (bits 6-8, at
// most 5) bytes 2 and 3 and the sensitivity class; bits 3 and 12 are set.
constexpr std::array<uint16_t, kMode3WordCount> MakeMode3Words() {
  std::array<uint16_t, kMode3WordCount> t{};
  for (uint32_t s = 0; s < 5; ++s)
    for (uint32_t e = 0; e < 5; ++e)
      for (uint32_t b3 = 0; b3 < 6; ++b3)
        for (uint32_t b2 = 0; b2 < 4; ++b2)
          for (uint32_t b1 = 0; b1 < 4; ++b1)
            for (uint32_t b0 = 0; b0 < 8; ++b0) {
              const uint32_t at = ((((5 * s + e) * 6 + b3) * 4 + b2) * 4 + b1) * 8 + b0;
              const uint32_t f1 = (b1 + e) & 3;
              const uint32_t f2 = (4 + b3 + b2 + s) % 6;
              t[at] = static_cast<uint16_t>(0x1008u | (b0 << 13) | (f1 << 9) | (f2 << 6));
            }
  return t;
}

// Mode-III rows: the table-A group of the mired class t (from 7000 K for the
// bluest light to 3300 K for the warmest) plus the curve position f2.
constexpr std::array<uint8_t, kMode3RowCount> MakeMode3Rows() {
  constexpr uint8_t groups[8] = {150, 150, 120, 66, 36, 6, 0, 0};
  std::array<uint8_t, kMode3RowCount> t{};
  for (uint32_t cls = 0; cls < 8; ++cls)
    for (uint32_t f2 = 0; f2 < 6; ++f2)
      for (uint32_t f1 = 0; f1 < 4; ++f1)
        for (uint32_t f3 = 0; f3 < 8; ++f3) t[((6 * cls + f2) * 4 + f1) * 8 + f3] = static_cast<uint8_t>(groups[cls] + f2);
  return t;
}

}  // namespace

constexpr std::array<ColourRow, kTableARows> kTableA = MakeTableA();
constexpr std::array<ColourRow, kTableBRows> kTableB = MakeTableB();
constexpr std::array<ColourRow, kTableCRows> kTableC = MakeTableC();
constexpr std::array<HueRow, kTableCRows> kHueTable = MakeHueTable();
constexpr IndexTable kIndexTable105 = MakeIndexTable(kIndexBase105, kIndexSix105);
constexpr IndexTable kIndexTable206 = MakeIndexTable(kIndexBase206, kIndexSix206);

constexpr double kCorrectionM[9] = {0.919348232, 0.088581407, -0.016898367, 0.01509928, 0.971194576,
                                0.011822937, 0.012188438, -0.017390235, 0.980156867};
constexpr double kCorrectionQ1[9] = {0.972344257, 0.002357555, 0.025298188, 0.040848954, 0.977100799,
                                 -0.017949754, -0.028960182, 0.185618012, 0.84334217};
constexpr double kCorrectionQ2[9] = {0.9049872, 0.0600704, 0.0349424, 0.048347, 0.9628944,
                                 -0.0112414, -0.0097457, 0.126058, 0.8836877};

constexpr uint8_t kWbSettingCodes[6][7] = {
    {172, 179, 184, 192, 201, 210, 218},  // setting 1
    {43, 54, 90, 119, 144, 192, 201},     // setting 2
    {72, 76, 81, 84, 90, 93, 96},         // setting 3
    {46, 50, 54, 58, 62, 66, 70},         // setting 4
    {52, 56, 60, 64, 68, 72, 76},         // setting 6
    {21, 24, 27, 32, 38, 45, 52},         // setting 5 and any other
};
constexpr uint8_t kWbSetting2Kinds[7] = {1, 1, 1, 2, 1, 1, 1};

constexpr std::array<GainTable, 3> kGainTables = {MakeGainTable(85.03401360544218, 3),
                                                  MakeGainTable(85.03401360544218, -3), MakeGainTable(100.0, 0)};
constexpr double kGainSteps[3] = {85.03401360544218, 85.03401360544218, 100.0};

constexpr double kBrightnessThresholds[53] = {
    -2.0, -1.7, -1.4, -1.1, -0.8, -0.5, -0.2, 0.1,  0.4,  0.7,  1.0,  1.3,  1.6,  1.9,
    2.2,  2.5,  2.8,  3.1,  3.4,  3.7,  4.0,  4.3,  4.6,  4.9,  5.2,  5.5,  5.8,  6.1,
    6.4,  6.7,  7.0,  7.3,  7.6,  7.9,  8.2,  8.5,  8.8,  9.1,  9.4,  9.7,  10.0, 10.3,
    10.6, 10.9, 11.2, 11.5, 11.8, 12.1, 12.4, 12.7, 13.0, 13.3, 13.6};
constexpr std::array<std::array<uint8_t, 54>, 4> kBrightnessLower = MakeBrightnessLimits(false);
constexpr std::array<std::array<uint8_t, 54>, 4> kBrightnessUpper = MakeBrightnessLimits(true);

constexpr std::array<uint16_t, kMode3WordCount> kMode3Words = MakeMode3Words();
constexpr std::array<uint8_t, kMode3RowCount> kMode3Rows = MakeMode3Rows();

constexpr ToneCoefficients kTone105[7] = {
    {0.0934553, 0.3722, -14.137724, -7.9740918, 3.5672196, 0.00115, 1.035, 0.475, -0.0823789, 0.9313757, 0.1222,
     0.3541839, -0.0051614},
    {0.1255934, 0.3911, -27.2607432, 1.4000591, 2.5088908, 0.002075, 1.1125, 0.4875, -0.1193653, 0.8501023, 0.1911,
     0.3588957, 0.1074774},
    {0.1779176, 0.41, -22.6087973, 5.1151367, 1.7374882, 0.003, 1.19, 0.5, -0.1552286, 0.8139621, 0.21, 0.3634895,
     0.1532863},
    {0.2081547, 0.4575, -16.4139543, 4.5883976, 1.589303, -0.001, 1.2425, 0.5075, -0.1796531, 0.7060823, 0.3075,
     0.365839, 0.303118},
    {0.247383, 0.505, -12.2008943, 4.2835668, 1.4337446, -0.005, 1.295, 0.515, -0.2036304, 0.6420489, 0.355,
     0.3681493, 0.3879222},
    {0.2990766, 0.5525, -9.1219839, 4.0668617, 1.2681268, -0.009, 1.3475, 0.5225, -0.2271663, 0.5310154, 0.4525,
     0.3704214, 0.5348526},
    {0.368458, 0.6, -6.7049913, 3.833496, 1.0921897, -0.013, 1.4, 0.53, -0.2502665, 0.4619113, 0.5, 0.3726563,
     0.6218364},
};

constexpr ToneCoefficients kTone206Mode3[7] = {
    kTone105[0],
    {0.113192, 0.3848, -25.8723954, -0.9291509, 2.8236529, 0.0017667, 1.0866667, 0.4833333, -0.1071625, 0.9081236,
     0.1348, 0.3573384, 0.0243792},
    {0.1401682, 0.3974, -26.8000059, 3.1158405, 2.2257368, 0.0023833, 1.1383333, 0.4916667, -0.1314434, 0.8383703,
     0.1974, 0.3604399, 0.1223453},
    kTone105[2],
    kTone105[3],
    kTone105[4],
    kTone105[5],
};

constexpr ToneCoefficients kTone206Mode4[7] = {
    {0.0716114, 0.36, -187.9996462, 17.3567803, 2.4863124, 0.004, 1.1, 0.48, -0.1082849, 0.8790885, 0.16, 0.3540984,
     0.0681427},
    {0.0830856, 0.3673333, -45.3310293, 3.5003952, 2.4193925, 0.0006667, 1.1833333, 0.49, -0.1498358, 0.8623405,
     0.1673333, 0.3566038, 0.088816},
    {0.0988657, 0.3746667, 12.2376779, -3.5864772, 2.3645427, -0.0026667, 1.2666667, 0.5, -0.1904013, 0.7943375,
     0.2246667, 0.3590426, 0.1829621},
    {0.1208585, 0.382, 22.5869901, -5.5392224, 2.2882011, -0.006, 1.35, 0.51, -0.2299978, 0.7762039, 0.232, 0.3614173,
     0.2053724},
    {0.1629384, 0.434, -3.9539885, 0.5494684, 1.8705448, -0.0059, 1.3973333, 0.514, -0.2535283, 0.6548857, 0.334,
     0.3615569, 0.3714765},
    {0.227585, 0.486, -9.4933808, 3.3090679, 1.4963434, -0.0058, 1.4446667, 0.518, -0.2768377, 0.5857573, 0.386,
     0.3616944, 0.4626004},
    {0.3316665, 0.538, -7.3269281, 3.8907438, 1.1569953, -0.0057, 1.492, 0.522, -0.2999274, 0.5125142, 0.438,
     0.3618299, 0.5568289},
};

constexpr ToneCoefficients kTone206Other[7] = {
    {0.1584947, 0.3482, -22.6402941, 0.3200246, 2.8494495, 0.00452, 0.996, 0.476, -0.0404044, 0.919823, 0.0982,
     0.3572382, 0.0018265},
    {0.1784565, 0.3671333, -19.5797076, 1.3201243, 2.5819446, 0.00452, 1.004, 0.484, -0.0399389, 0.8891761, 0.1171333,
     0.3627582, 0.0404754},
    {0.2018398, 0.3860667, -16.438026, 1.9722508, 2.3354042, 0.00452, 1.012, 0.492, -0.0394363, 0.8591273, 0.1360667,
     0.3682635, 0.0785353},
    {0.2293881, 0.405, -13.4516996, 2.3543523, 2.1081608, 0.00452, 1.02, 0.5, -0.0388973, 0.8295938, 0.155, 0.3737542,
     0.1160946},
    {0.2455355, 0.43, -9.4615484, 2.0987313, 1.8854243, 0.00288, 1.194, 0.5, -0.1393562, 0.7202206, 0.28, 0.3632548,
     0.282045},
    {0.2783094, 0.455, -6.145647, 1.8742385, 1.6813761, 0.00124, 1.368, 0.5, -0.2398152, 0.6356954, 0.355, 0.3533291,
     0.4011649},
    {0.3329733, 0.48, -4.211117, 1.8571317, 1.5000575, -0.0004, 1.542, 0.5, -0.3402741, 0.5924801, 0.38, 0.3439315,
     0.4596797},
};

constexpr double kPrimariesSrgb[9] = {0.436071339, 0.385066415, 0.143057225, 0.222502613, 0.716880769,
                                  0.06061491,  0.013922978, 0.097068147, 0.713984047};
constexpr double kPrimariesAdobe[9] = {0.609775615, 0.205241544, 0.149182841, 0.311134109, 0.62565549,
                                   0.063210401, 0.019469045, 0.060874584, 0.744556371};

}  // namespace zrraw
