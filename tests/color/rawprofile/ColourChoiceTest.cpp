// The colour-data choice: selection cases, lights, index tables and the
// rows they lead to, shown through the file names the builder forms; the
// reference rows with their family corrections; records that would index
// past a table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "RawProfileTestSupport.h"
#include "color/rawprofile/CZrRawColourChoice.h"

using namespace rawtest;

namespace {

// Takes the record by value, so the shared base records below stay as they are. Fields are set in
// order: one that the base already holds is replaced, and the rest keep the base's values.
ZrRawProfileParams With(ZrRawProfileParams p, std::initializer_list<Field> fields) {
  for (const Field& f : fields) p.Set(f.word, f.value);
  return p;
}

ZrRawProfileParams WithGains(ZrRawProfileParams p, double red, double blue) {
  p.SetDouble(W::kWbRedGain, red);
  p.SetDouble(W::kWbBlueGain, blue);
  return p;
}

// Format 105: the R500 with a camera colour index, the R500 with a host
// colour mode, and the R500 in colour mode 4 with a host temperature.
const ZrRawProfileParams kR500Index =
    Params({{W::kLegacyFormat, 1}, {W::kFamily, 4}, {W::kColourMode, 2}, {W::kWbSource, 1}, {W::kToneCurve, 3}});
// Built from kR500Index while the program starts. Objects within one source file are initialised
// in the order they are defined, so a base record has to stand above the records derived from it.
const ZrRawProfileParams kR500Host = With(kR500Index, {{W::kHostColourMode, 1}});
// The name follows the mode digit 3 in the resulting file names; the colour mode set in the record
// is 4.
const ZrRawProfileParams kR500Mode3 = Params({{W::kLegacyFormat, 1}, {W::kFamily, 4}, {W::kColourMode, 4},
                                              {W::kHostColourMode, 1}, {W::kWbSource, 4}, {W::kToneCurve, 3},
                                              {W::kColourTemperature, 5000}});
// Format 206.
const ZrRawProfileParams kR500New = Params({{W::kFamily, 4}, {W::kColourMode, 2}, {W::kWbSource, 1}, {W::kToneCurve, 3}});
// Neither this record nor the next sets kLegacyFormat, which is what leads them to format 206
// instead of 105.
const ZrRawProfileParams kR8S = With(kR500New, {{W::kFamily, 5}});
const ZrRawProfileParams kR7Q = Params({{W::kFamily, 2}, {W::kColourMode, 0}, {W::kToneCurve, 3}});

// A name reads as family, mode digit, row, tone curve and format: Zrp_R500_1_040_3_105.icm is row
// 40 with tone curve 3 in format 105. A case number other than 0 together with an empty name means
// that a case was found but its row or tone curve could not be used.
struct Case {
  const char* what;
  ZrRawProfileParams params;
  uint32_t selectionCase;  // 0: the record fits no case
  std::string name;        // "" when the choice fails
};

// GoogleTest finds this by argument lookup and prints the description for a failing record in
// place of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The edge records follow from the table sizes: table A has rows 0 to 155, table B 0 to 97 and
// table C 0 to 125, which the R8S numbers 500 to 625. In format 105 colour mode 4 adds 300 to a
// table A row, so 155 is named 455, while flash rows come from the second table and keep their
// number. 5000 K lands on row 10, 24 or 38 for light kinds 0, 2 and 3. The iso value 0xFF38 is
// -200 when read as a signed 16-bit number.
const Case kCases[] = {
    {"105 R500: the camera's index is the row", With(kR500Index, {{W::kColourIndex, 40}}), 1, "Zrp_R500_1_040_3_105.icm"},
    {"105 R7 mode 4 host temperature: light row 3 of group 16",
     Params({{W::kLegacyFormat, 1}, {W::kFamily, 1}, {W::kColourMode, 4}, {W::kHostColourMode, 1}, {W::kWbSource, 4},
             {W::kColourTemperature, 5000}, {W::kToneCurve, 3}}),
     15, "Zrp_R7_3_368_3_105.icm"},
    {"105 index 45 is 3300 K of kind 0", With(kR500Host, {{W::kColourIndex, 45}}), 2, "Zrp_R500_1_003_3_105.icm"},
    {"105 index 84 has no light", With(kR500Host, {{W::kColourIndex, 84}}), 2, ""},
    {"300 series: 366 is index 66, 5000 K of kind 0", With(kR500Host, {{W::kColourIndex, 366}}), 2,
     "Zrp_R500_1_010_3_105.icm"},
    {"without the 300 series 66 is 5000 K of kind 2", With(kR500Host, {{W::kColourIndex, 66}}), 2,
     "Zrp_R500_1_024_3_105.icm"},
    {"gains without entry give code 90, 5000 K", WithGains(With(kR500Host, {{W::kWbSource, 3}}), 0.5, 0.5), 4,
     "Zrp_R500_1_010_3_105.icm"},
    {"flash gives 5000 K of kind 3", WithGains(With(kR500Host, {{W::kWbSource, 3}, {W::kFlash, 0x101}}), 0.5, 0.5), 4,
     "Zrp_R500_1_038_3_105.icm"},
    {"stored profile for colour mode 1", Params({{W::kLegacyFormat, 1}, {W::kFamily, 1}, {W::kColourMode, 1}}), 10,
     "ZRR7_QRW.icm"},
    {"stored profile without a host colour mode", Params({{W::kFamily, 1}, {W::kColourMode, 2}, {W::kToneCurve, 3}}),
     10, "ZRR7_QRW.icm"},
    {"second table: flash rows of colour mode 4 keep their number",
     With(kR500Index, {{W::kColourMode, 4}, {W::kColourIndex, 85}, {W::kFlash, 1}}), 1, "Zrp_R500_3_085_3_105.icm"},
    {"mode III: 5000 K is code 89, class 4", With(kR500Mode3, {{W::kIso, 50}}), 9, "Zrp_R500_3_340_3_105.icm"},
    {"mode III: iso 1600 is class 4", With(kR500Mode3, {{W::kIso, 1600}}), 9, "Zrp_R500_3_338_3_105.icm"},
    {"mode III: iso below 0 is class 0", With(kR500Mode3, {{W::kIso, 0xFF38}}), 9, "Zrp_R500_3_340_3_105.icm"},
    {"mode III: shot-code bytes above 15 are clamped", With(kR500Mode3, {{W::kIso, 50}, {W::kShotCodes, 0x0000C8C8}}),
     9, "Zrp_R500_3_340_3_105.icm"},
    {"mode III: 0 K is code 255", With(kR500Mode3, {{W::kColourTemperature, 0}}), 9, "Zrp_R500_3_304_3_105.icm"},
    {"mode III: 20000 K is code 0", With(kR500Mode3, {{W::kColourTemperature, 20000}}), 9, "Zrp_R500_3_454_3_105.icm"},
    {"206 R8S: index 12 becomes row 512", With(kR8S, {{W::kColourIndex, 12}}), 101, "Zrp_R8S_1_512_3_206.icm"},
    {"206 R8S with a host colour mode: 5000 K of kind 0",
     With(kR8S, {{W::kColourIndex, 12}, {W::kHostColourMode, 1}}), 102, "Zrp_R8S_1_510_3_206.icm"},
    {"206 R8S light flag 8: the record's temperature",
     With(kR8S, {{W::kHostColourMode, 1}, {W::kR8sLightFlag, 8}, {W::kR8sTemperature, 3000}}), 102,
     "Zrp_R8S_1_503_3_206.icm"},
    {"206 R8S light flag 8: setting by temperature",
     With(kR8S, {{W::kHostColourMode, 1}, {W::kWbSource, 2}, {W::kR8sLightFlag, 8}, {W::kR8sTemperature, 7000}}), 103,
     "Zrp_R8S_1_510_3_206.icm"},
    {"206 R500 special (0, 0, 3) has no row", With(kR500New, {{W::kColourIndex, 300}}), 116, ""},
    {"206 R500 special (0, 0, 5)", With(kR500New, {{W::kColourIndex, 300}, {W::kToneCurve, 5}}), 116,
     "Zrp_R500_1_585_5_206.icm"},
    {"206 R500 special of kind 3", With(kR500New, {{W::kColourMode, 4}, {W::kColourIndex, 7}, {W::kLightKind, 3},
                                                   {W::kToneCurve, 2}}),
     116, "Zrp_R500_3_623_2_206.icm"},
    {"206 R500 special by setting 2", With(kR500New, {{W::kColourMode, 4}, {W::kWbSource, 2}, {W::kWbSetting, 2},
                                                      {W::kToneCurve, 4}}),
     117, "Zrp_R500_3_614_4_206.icm"},
    {"206 R7Q gains: no entry gives code 84", WithGains(With(kR7Q, {{W::kWbSource, 1}}), 1e9,
                                                        std::numeric_limits<double>::quiet_NaN()),
     111, "Zrp_R7_1_010_3_206.icm"},
    {"206 R7Q gains: red alone gives its code", WithGains(With(kR7Q, {{W::kWbSource, 1}}), 1.505, 0.9), 111,
     "Zrp_R7_1_003_3_206.icm"},
    {"206 R7Q gains: infinite gains have no entry",
     WithGains(With(kR7Q, {{W::kWbSource, 1}}), std::numeric_limits<double>::infinity(), 3.56), 111,
     "Zrp_R7_1_010_3_206.icm"},
    {"206 R7Q gains: a tie of valid pairs is not won by an invalid one",
     WithGains(With(kR7Q, {{W::kWbSource, 3}}), 2.505, 1.355), 112, "Zrp_R7_1_024_3_206.icm"},
    // Records that would read past a table.
    {"tone curve 7", With(kR500Index, {{W::kColourIndex, 40}, {W::kToneCurve, 7}}), 1, ""},
    {"tone curve 16 with 14-bit input",
     With(kR500Index, {{W::kToneCurve, 16}, {W::kUserCurveInBits, 14}, {W::kUserCurveOutBits, 16}, {W::kUserCurve, 4}}),
     0, ""},
    {"row 98 is past table B", With(kR500Index, {{W::kColourIndex, 98}}), 1, ""},
    {"row 97 is table B's last", With(kR500Index, {{W::kColourIndex, 97}}), 1, "Zrp_R500_1_097_3_105.icm"},
    {"row 156 is past table A", With(kR500Index, {{W::kColourMode, 4}, {W::kColourIndex, 156}}), 1, ""},
    {"row 155 is table A's last", With(kR500Index, {{W::kColourMode, 4}, {W::kColourIndex, 155}}), 1,
     "Zrp_R500_3_455_3_105.icm"},
    {"the second table has 98 rows", With(kR500Index, {{W::kColourMode, 4}, {W::kColourIndex, 90}, {W::kFlash, 1}}), 1,
     "Zrp_R500_3_090_3_105.icm"},
    {"row 126 is past table C", With(kR500New, {{W::kColourIndex, 126}}), 101, ""},
    {"row 125 is table C's last", With(kR500New, {{W::kColourIndex, 125}}), 101, "Zrp_R500_1_125_3_206.icm"},
    {"R8S row 626 is past table C", With(kR8S, {{W::kColourIndex, 626}}), 101, ""},
    {"R8S row 625 is table C's last", With(kR8S, {{W::kColourIndex, 625}}), 101, "Zrp_R8S_1_625_3_206.icm"},
    {"an unknown family", With(kR500New, {{W::kFamily, 6}}), 0, ""},
};

class ColourChoiceCaseTest : public ::testing::TestWithParam<Case> {};

// The case number is checked apart from the name, because different cases can lead to the same
// row: cases 2 and 4 both reach Zrp_R500_1_010_3_105.icm. The last check ties Ready() to the name,
// so a choice can't report success without a file name or the reverse.
TEST_P(ColourChoiceCaseTest, ChoosesCaseAndRow) {
  const Case& c = GetParam();
  CZrRawProfileBuilder builder(&c.params);
  EXPECT_EQ(builder.Choice().Case(), c.selectionCase);
  EXPECT_EQ(FileName(builder), c.name);
  EXPECT_EQ(builder.Choice().Ready(), !c.name.empty());
}

// Instances are numbered by their position in kCases, so a record inserted in the middle shifts
// the test names of those after it.
INSTANTIATE_TEST_SUITE_P(Selection, ColourChoiceCaseTest, ::testing::ValuesIn(kCases));

// A null record must be accepted by the constructor and show up later as a failed choice: the name
// is empty, and Build and Write both return 1014, the code GetFileName also gives for an unusable
// buffer.
TEST(ColourChoiceTest, NullRecordFailsTheChoice) {
  BuildFolderEnv env;
  CZrRawProfileBuilder builder(nullptr);
  EXPECT_FALSE(builder.Choice().Ready());
  EXPECT_EQ(FileName(builder), "");
  EXPECT_EQ(Code(builder.Build()), 1014);
  unsigned char b[16];
  EXPECT_EQ(Code(builder.Write(b, sizeof b)), 1014);
}

// Index() gives the value after the series offset is removed: 312 sets the flag and becomes 12,
// while 500 lies outside the series and comes back unchanged. The flag matters later on, since
// kCases expects 366 and a plain 66 to reach different light kinds.
TEST(ColourChoiceTest, ThreeHundredSeriesFlagAndIndex) {
  const ZrRawProfileParams p = With(kR500Index, {{W::kColourIndex, 312}});
  CZrRawColourChoice choice(&p, 105);
  EXPECT_TRUE(choice.Series300());
  EXPECT_EQ(choice.Index(), 12u);
  const ZrRawProfileParams q = With(kR500Index, {{W::kColourIndex, 500}});
  CZrRawColourChoice other(&q, 105);
  EXPECT_FALSE(other.Series300());
  EXPECT_EQ(other.Index(), 500u);
}

// The expected temperatures equal 1000000 / (83 + 1.3 * code) with the fraction dropped: code 84
// gives 1000000 / 192.2 = 5202.9, hence 5202. Towards codes the result is held to 0..255, so 20000
// K, at 50 mired, gives 0, and 0 K gives 255 without a division by zero. The two directions are
// not exact inverses: code 90 gives 5000 K, but 5000 K gives code 89, which the mode III records
// in kCases rely on.
TEST(ColourChoiceTest, MiredCodes) {
  struct {
    uint32_t kelvin, code;
  } toCode[] = {{5000, 89}, {3300, 169}, {12000, 0}, {20000, 0}, {1, 255}, {0, 255}};
  for (const auto& t : toCode) EXPECT_EQ(CZrRawColourChoice::KelvinToMiredCode(t.kelvin), t.code) << t.kelvin;
  struct {
    uint32_t code, kelvin;
  } toKelvin[] = {{90, 5000}, {84, 5202}, {166, 3346}, {0, 12048}, {255, 2412}};
  for (const auto& t : toKelvin) EXPECT_EQ(CZrRawColourChoice::MiredCodeToKelvin(t.code), t.kelvin) << t.code;
}

// Mode digits and name prefixes.
TEST(ColourChoiceTest, FileNamesByModeAndFamily) {
  // Colour modes 0, 1, 3 and 4 appear as digits 1, 0, 2 and 3, and mode 2 shares digit 1 with mode
  // 0 in kCases; the unknown mode 9 is passed through as 9. Families 1 to 3 share the prefix R7.
  // Index 5 in mode 4 of format 105 becomes 305 by the same offset of 300 as in kCases.
  struct {
    ZrRawProfileParams params;
    const char* name;
  } cases[] = {
      {With(kR500Index, {{W::kColourMode, 0}, {W::kColourIndex, 5}}), "Zrp_R500_1_005_3_105.icm"},
      {With(kR500Index, {{W::kColourMode, 1}, {W::kColourIndex, 5}}), "Zrp_R500_0_005_3_105.icm"},
      {With(kR500Index, {{W::kColourMode, 3}, {W::kColourIndex, 5}}), "Zrp_R500_2_005_3_105.icm"},
      {With(kR500Index, {{W::kColourMode, 4}, {W::kColourIndex, 5}}), "Zrp_R500_3_305_3_105.icm"},
      {With(kR500Index, {{W::kColourMode, 9}, {W::kColourIndex, 5}}), "Zrp_R500_9_005_3_105.icm"},
      {With(kR500New, {{W::kColourMode, 1}, {W::kColourIndex, 5}, {W::kToneCurve, 0}}), "Zrp_R500_0_005_0_206.icm"},
      {With(kR500New, {{W::kColourMode, 3}, {W::kColourIndex, 5}, {W::kToneCurve, 6}}), "Zrp_R500_2_005_6_206.icm"},
      {Params({{W::kLegacyFormat, 1}, {W::kFamily, 3}, {W::kColourMode, 3}, {W::kHostColourMode, 1}, {W::kWbSource, 4},
               {W::kColourTemperature, 3000}, {W::kToneCurve, 1}}),
       "Zrp_R7_2_047_1_105.icm"},
      {Params({{W::kFamily, 1}, {W::kColourMode, 4}, {W::kHostColourMode, 1}, {W::kWbSource, 4},
               {W::kColourTemperature, 3000}, {W::kToneCurve, 1}}),
       "Zrp_R7_3_089_1_206.icm"},
      // Family 5 has format 206 even when the legacy format is allowed.
      {With(kR8S, {{W::kLegacyFormat, 1}, {W::kColourIndex, 3}}), "Zrp_R8S_1_503_3_206.icm"},
  };
  for (const auto& c : cases) {
    CZrRawProfileBuilder builder(&c.params);
    EXPECT_EQ(FileName(builder), c.name);
  }
}

TEST(ColourChoiceTest, FileNameNeedsRoom) {
  const ZrRawProfileParams p = With(kR500Index, {{W::kColourIndex, 40}});
  CZrRawProfileBuilder builder(&p);
  // Exactly the size needed, so that a bound wrong by one in either direction shows up: 25 bytes
  // must succeed and 24 must be refused, not filled with a shortened name.
  char name[25];
  EXPECT_EQ(Code(builder.GetFileName(name, sizeof name)), 0);  // 24 characters and the NUL
  // Compared before the refused calls below, so the check does not depend on what a refused call
  // leaves in the buffer.
  EXPECT_STREQ(name, "Zrp_R500_1_040_3_105.icm");
  EXPECT_EQ(Code(builder.GetFileName(name, 24)), 1014);
  EXPECT_EQ(Code(builder.GetFileName(nullptr, 260)), 1014);
}

// Taking want as a reference to an array of nine makes an array of another length a compile error.
// got is a bare pointer and has to lead to nine values, stored row by row.
void ExpectMatrix(const double* got, const double (&want)[9], double tolerance) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

// The reference rows with the family corrections, computed by hand.
TEST(ColourChoiceTest, ReferenceRowsWithFamilyCorrections) {
  // In these names b0 and c0 are row 0 of tables B and C, a trailing d marks the colour-difference
  // matrix, and m, q1 and q2 mark the camera matrix after that family correction.
  const double b0[9] = {1.26499, -0.314047, 0.0490569, -0.081136, 1.18178, -0.100641, -0.0263237, -0.0888903, 1.11521};
  const double b0d[9] = {0.298828, 0.585938, 0.115234, -0.172433, -0.504152, 0.676584, 0.583262, -0.439201, -0.144061};
  const double b0m[9] = {1.158822363, -0.193799260, 0.022994234, -0.057974868, 1.142301356,
                         -0.083300791, -0.011950159, -0.108055332, 1.092474623};
  const double c0[9] = {1.58789, -0.445312, -0.142578, -0.154297, 1.25586, -0.101562, -0.201172, 0.0292969, 1.17188};
  const double c0d[9] = {0.300781, 0.585938, 0.113281, -0.046875, -0.613281, 0.660156, 0.390625, -0.148438, -0.242188};
  const double q1c0[9] = {1.538522672, -0.429294648, -0.109227897, -0.082289089, 1.208385408,
                          -0.126095431, -0.244282717, 0.270713864, 0.973573170};
  const double q2c0[9] = {1.420722010, -0.326537943, -0.094183835, -0.069540544, 1.187401724,
                          -0.117860271, -0.212698693, 0.188540387, 1.024162762};
  // The stored values of row C0 are the printed ones to six digits.
  const double kPrinted = 6e-7;
  {
    SCOPED_TRACE("105 R500 row 0: no correction");
    const ZrRawProfileParams p = With(kR500Index, {{W::kColourIndex, 0}});
    CZrRawColourChoice c(&p, 105);
    // An ASSERT that fails inside one of these blocks ends the whole test, so the matrices of a
    // failed choice are never compared and the later blocks do not run.
    ASSERT_TRUE(c.Choose());
    ExpectMatrix(c.CameraMatrix(), b0, 1e-12);
    ExpectMatrix(c.DifferenceMatrix(), b0d, 1e-12);
  }
  {
    SCOPED_TRACE("105 R7Q row 0: times M");
    const ZrRawProfileParams p = Params({{W::kLegacyFormat, 1}, {W::kFamily, 2}, {W::kColourMode, 0},
                                         {W::kHostColourMode, 1}, {W::kWbSource, 2}, {W::kWbSetting, 1},
                                         {W::kToneCurve, 6}});
    CZrRawColourChoice c(&p, 105);
    ASSERT_TRUE(c.Choose());
    // Confirms that the white-balance setting led to row 0; otherwise a wrong row and a wrong
    // correction would look alike in the matrix comparison.
    EXPECT_EQ(c.RowIndex(), 0u);
    ExpectMatrix(c.CameraMatrix(), b0m, 1e-8);
    // The family correction applies to the camera matrix only: the colour-difference matrix has to
    // equal the stored row as closely as it does for the R500.
    ExpectMatrix(c.DifferenceMatrix(), b0d, 1e-12);
  }
  {
    SCOPED_TRACE("206 R8S row 500: no correction");
    const ZrRawProfileParams p = With(kR8S, {{W::kColourIndex, 0}});
    CZrRawColourChoice c(&p, 206);
    ASSERT_TRUE(c.Choose());
    // The R8S numbers its rows from 500, so index 0 is reported as 500 although the values are
    // those of table C's row 0.
    EXPECT_EQ(c.RowIndex(), 500u);
    ExpectMatrix(c.CameraMatrix(), c0, kPrinted);
    ExpectMatrix(c.DifferenceMatrix(), c0d, kPrinted);
    // Compares addresses, so the hue row must be the table's own first entry and not a copy with
    // equal values.
    EXPECT_EQ(c.HueRow(), &zrraw::kHueTable[0]);
  }
  {
    SCOPED_TRACE("206 R500 row 0: Q2 times the row");
    const ZrRawProfileParams p = With(kR500New, {{W::kColourIndex, 0}});
    CZrRawColourChoice c(&p, 206);
    ASSERT_TRUE(c.Choose());
    // An element of the corrected matrix combines three stored values, each known only to the
    // printed digits, so the limit is wider than kPrinted.
    ExpectMatrix(c.CameraMatrix(), q2c0, 2e-6);
  }
  {
    SCOPED_TRACE("206 R7Q row 0: Q1 times the row");
    const ZrRawProfileParams p = With(kR7Q, {{W::kWbSource, 2}, {W::kWbSetting, 1}, {W::kToneCurve, 6}});
    CZrRawColourChoice c(&p, 206);
    ASSERT_TRUE(c.Choose());
    EXPECT_EQ(c.RowIndex(), 0u);
    ExpectMatrix(c.CameraMatrix(), q1c0, 2e-6);
  }
}

// Every row keeps grey: camera rows sum to 1, colour-difference rows to
// (1, 0, 0); the hue corrections leave grey's bin alone.
TEST(ColourChoiceTest, TablesKeepNeutrals) {
  // With equal inputs each output is the input times its row sum. Camera sums of 1 turn (g, g, g)
  // into (g, g, g), and difference sums of 1, 0 and 0 turn it into (g, 0, 0), which has no colour
  // part. Only the stored rows are examined; the family corrections made by Choose are not part of
  // this test.
  auto check = [](const zrraw::ColourRow& row, double tolerance) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(row.camera[3 * i] + row.camera[3 * i + 1] + row.camera[3 * i + 2], 1.0, tolerance);
      EXPECT_NEAR(row.difference[3 * i] + row.difference[3 * i + 1] + row.difference[3 * i + 2], i == 0 ? 1.0 : 0.0,
                  tolerance);
    }
  };
  // A tolerance of 0.0 demands that the sums come out exactly in double arithmetic, so an edited
  // row has to be balanced to the last bit.
  for (const auto& r : zrraw::kTableA) check(r, 0.0);
  // Row 0 is given in rounded decimals and can't sum exactly: 1.26499 - 0.314047 + 0.0490569 is
  // 0.9999999.
  for (size_t i = 0; i < zrraw::kTableB.size(); ++i) check(zrraw::kTableB[i], i == 0 ? 1e-5 : 0.0);
  for (size_t i = 0; i < zrraw::kTableC.size(); ++i) check(zrraw::kTableC[i], i == 0 ? 1e-5 : 0.0);
  for (const auto& h : zrraw::kHueTable) {
    EXPECT_EQ(h.curve[0][0], 0.0);
    EXPECT_EQ(h.curve[1][0], 1.0);
    EXPECT_EQ(h.curve[4][0], 1.0);
  }
}

// The telling rows of the gain table and the mode-III tables.
TEST(ColourChoiceTest, TellingTableRows) {
  // The three lines are rows 50, 100 and 150 of gain table 2, as 50 * (r + 1) runs through them.
  const uint8_t rows[3][6] = {{166, 124, 181, 112, 170, 43}, {101, 193, 110, 193, 110, 113}, {0, 255, 48, 255, 72, 168}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(zrraw::kGainTables[2][50 * (r + 1)][k], rows[r][k]) << r << " " << k;
  // Neighbouring words differ by 8192, which is bit 13, so the two fields taken from bits 9 to 11
  // and 6 to 8 below are equal in all eight: 4360 gives 0 and 4.
  const uint16_t words[8] = {4360, 12552, 20744, 28936, 37128, 45320, 53512, 61704};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(zrraw::kMode3Words[i], words[i]);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(zrraw::kMode3Rows[i], 150);
  // Keeps the fields within the ranges 0 to 3 and 0 to 5, whatever the words are changed to.
  for (uint16_t w : zrraw::kMode3Words) {
    ASSERT_LE((w >> 9) & 7, 3);
    ASSERT_LE((w >> 6) & 7, 5);
  }
  // A mode III row has to lie inside table A; 150 does, as that table ends at row 155.
  for (uint8_t r : zrraw::kMode3Rows) ASSERT_LT(r, zrraw::kTableARows);
  // Index tables: descending runs from the bases; rows 16 to 21 of format
  // 105 hold six indices.
  EXPECT_EQ(zrraw::kIndexTable105[19][3], 68);
  // The row falls by one per entry, 68 at entry 3 and 66 at entry 5. Having six indices for seven
  // entries, it repeats 66 at the end and does not go on to 65.
  EXPECT_EQ(zrraw::kIndexTable105[19][6], 66);
  EXPECT_EQ(zrraw::kIndexTable105[19][5], 66);
  // 97 is also the last row of table B, so a run starting any higher would point past that table.
  EXPECT_EQ(zrraw::kIndexTable105[23][0], 97);
  EXPECT_EQ(zrraw::kIndexTable206[23][6], 119);
  EXPECT_EQ(zrraw::kIndexTable206[20][0], 111);
}

}  // namespace
