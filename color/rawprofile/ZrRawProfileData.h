// The constant tables of the camera profile builder: colour-data rows,
// hue corrections, index tables, family corrections, white-balance and gain
// tables, brightness limits, the R500 mode-III tables, tone-curve
// coefficients and the rendered primaries.
#pragma once
#include <array>
#include <cstdint>

namespace zrraw {

// One row of colour data: the camera matrix (camera RGB to rendered RGB) and
// the colour-difference matrix (rendered RGB to luminance, blue and red
// difference), each row-major.
struct ColourRow {
  double camera[9];
  double difference[9];
};

constexpr uint32_t kTableARows = 156;  // format 105, colour mode 4
constexpr uint32_t kTableBRows = 98;   // format 105, other modes and the second table
constexpr uint32_t kTableCRows = 126;  // format 206
extern const std::array<ColourRow, kTableARows> kTableA;
extern const std::array<ColourRow, kTableBRows> kTableB;
extern const std::array<ColourRow, kTableCRows> kTableC;

// Hue correction of format 206: five curves of 16 values over the hue bins,
// row r belonging to table C's row r.
struct HueRow {
  double curve[5][16];
};
extern const std::array<HueRow, kTableCRows> kHueTable;

// Index tables: 24 rows (colour-mode group plus light row) of 7 columns
// (the tone curve).
using IndexTable = std::array<std::array<uint8_t, 7>, 24>;
extern const IndexTable kIndexTable105;
extern const IndexTable kIndexTable206;

// Family corrections, row-major.
extern const double kCorrectionM[9];   // format 105, families 1 to 3 (right product)
extern const double kCorrectionQ1[9];  // format 206, families 1 to 3 (left product)
extern const double kCorrectionQ2[9];  // format 206, family 4 (left product)

// Mired codes of the white-balance settings by fine-tuning column, and the
// light kinds of setting 2. Row 0 is setting 1, row 1 setting 2, row 2
// setting 3, row 3 setting 4, row 4 setting 6, row 5 setting 5 and any other.
extern const uint8_t kWbSettingCodes[6][7];
extern const uint8_t kWbSetting2Kinds[7];

// Gain tables: 256 rows of (red, blue) mired-code pairs for light kinds 0,
// 2 and 1; 0 and 255 mean no entry. Table 0 family 4, 1 family 5, 2 others.
using GainTable = std::array<std::array<uint8_t, 6>, 256>;
extern const std::array<GainTable, 3> kGainTables;
extern const double kGainSteps[3];

// Brightness limits of the mired code for light kinds 0, 2, 3 and 4.
extern const double kBrightnessThresholds[53];
extern const std::array<std::array<uint8_t, 54>, 4> kBrightnessLower;
extern const std::array<std::array<uint8_t, 54>, 4> kBrightnessUpper;

// R500 mode-III choice: words holding the fields f1, f2 and f3, and the
// table-A rows they lead to.
constexpr uint32_t kMode3WordCount = 19200;
constexpr uint32_t kMode3RowCount = 1536;
extern const std::array<uint16_t, kMode3WordCount> kMode3Words;
extern const std::array<uint8_t, kMode3RowCount> kMode3Rows;

// Tone-curve coefficients of one curve number.
struct ToneCoefficients {
  double x0, x1, c3, c2, c1, c0, g1, e1, o1, g2, s2, e2, o2;
};
extern const ToneCoefficients kTone105[7];
extern const ToneCoefficients kTone206Mode3[7];
extern const ToneCoefficients kTone206Mode4[7];
extern const ToneCoefficients kTone206Other[7];

// Linear rendered RGB to D50 XYZ (rows X, Y, Z).
extern const double kPrimariesSrgb[9];
extern const double kPrimariesAdobe[9];

}  // namespace zrraw
