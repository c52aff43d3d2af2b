/*
 * Picks one row of colour data for a parameter record in three stages, all run by Choose. A
 * classifier turns family, colour mode, white-balance source and host flags into a case number, a
 * selector maps the case to a light or straight to a row, and a loader copies the row's matrices
 * and applies the family's correction. Each format has its own classifier, selector and loader,
 * while the helpers that derive a light from gains, settings and brightness are shared. Stages
 * talk through m_case, m_row and m_secondTable, so Choose resets the row and the flag before it
 * selects.
 */
#include "color/rawprofile/CZrRawColourChoice.h"

#include <cmath>
#include <cstring>

using zrraw::ColourRow;
using P = ZrRawProfileParams;

namespace {

// Stands in for the record's light when Flash() is true. Kind 3 leads to light row 7 of a group,
// or to row 6 with the second table in mode 4 of format 105.
constexpr uint32_t kFlashKelvin = 5000;
constexpr uint32_t kFlashKind = 3;

// Kind 2 read as 1, as some cases want it.
uint32_t KindTwoAsOne(uint32_t kind) { return kind == 2 ? 1 : kind; }

// Left product a x b of 3 x 3 matrices, every input read before the result
// is stored.
void MultiplyInto(const double* a, const double* b, double* out) {
  // Both loaders pass m_camera as an input and as out, so writing in place would feed finished
  // elements into later sums.
  double r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  std::memcpy(out, r, sizeof r);
}

}  // namespace

CZrRawColourChoice::CZrRawColourChoice(const ZrRawProfileParams* params, uint32_t format)
    : m_haveParams(params != nullptr), m_format(format) {
  if (params) m_params = *params;
  const uint32_t index = Word(P::kColourIndex);
  // Index 320 becomes 20 with the flag set. The flag must travel with m_index, because the
  // classifier and LightFromIndex105 treat this 20 differently from a plain 20.
  m_series300 = index >= 300 && index <= 499;
  m_index = m_series300 ? index - 300 : index;
}

// Codes count steps of 1.3 mired from 83 mired upwards, truncated. 4000 K is 250 mired, (250 - 83)
// / 1.3 = 128.46, so code 128. At 2412 K and below the code stays at 255, from 12049 K upwards at
// 0.
uint32_t CZrRawColourChoice::KelvinToMiredCode(uint32_t kelvin) {
  if (kelvin == 0) return 255;
  const double v = (1000000.0 / kelvin - 83.0) * 0.7692307692307692;
  if (v <= 0.0) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint32_t>(v);
}

// Inverse of the scale above, but truncation in both directions means a round trip can drift: 4000
// K gives code 128, which comes back as 4009 K. The divisor is at least 83, so code 0 is valid and
// gives 12048 K.
uint32_t CZrRawColourChoice::MiredCodeToKelvin(uint32_t code) {
  return static_cast<uint32_t>(1000000.0 / (1.3 * code + 83.0));
}

bool CZrRawColourChoice::Flash() const { return (Word(P::kFlash) & 0xFF) == 1; }

bool CZrRawColourChoice::ToneCurveValid() const {
  const uint32_t c = Word(P::kToneCurve);
  return c <= 6 || c == 16;
}

// The index tables hold eight light rows per group, so group plus light (0 to 7) runs from 0 to
// 23. Modes other than 3 and 4 share the first group.
uint32_t CZrRawColourChoice::Group() const {
  const uint32_t c = Word(P::kColourMode);
  return c == 3 ? 8 : (c == 4 ? 16 : 0);
}

// Curve 16 shares column 2. Other values pass through unchanged, so the result is a valid column
// (0 to 6) only because Choose has checked ToneCurveValid first.
uint32_t CZrRawColourChoice::Column() const {
  const uint32_t c = Word(P::kToneCurve);
  return c == 16 ? 2 : c;
}

bool CZrRawColourChoice::Choose() {
  if (m_ready) return true;
  m_stored = false;
  m_secondTable = false;
  m_row = kNoRow;
  m_hue = nullptr;
  std::memset(m_camera, 0, sizeof m_camera);
  std::memset(m_difference, 0, sizeof m_difference);
  if (!m_haveParams) return false;
  m_case = m_format == 105 ? ClassifyCase105() : ClassifyCase206();
  if (m_case == 0) return false;
  // Every case but the stored profile reads the index tables or the curve
  // sets by tone curve.
  if (m_case != 10 && !ToneCurveValid()) return false;
  // In format 206 a selection can report success without a row, since LoadColourData206 accepts
  // kNoRow; the extra test turns that into a failure.
  const bool ok = m_format == 105 ? SelectTables105() : (SelectTables206() && m_row != kNoRow);
  if (!ok) {
    m_stored = false;
    m_row = kNoRow;
    m_hue = nullptr;
    return false;
  }
  // Only success is remembered: after a failed run the next call classifies and selects again.
  m_ready = true;
  return true;
}

// ---------------------------------------------------------------------------
// Format 105

uint32_t CZrRawColourChoice::ClassifyCase105() const {
  // Cases depend on the family first, then on mode and white-balance source; 0 means no case fits
  // and makes Choose fail. For example family 2, mode 0 gives case 5 for source 4 but case 12 for
  // source 5.
  const uint32_t f = Word(P::kFamily), c = Word(P::kColourMode), w = Word(P::kWbSource);
  const bool h = (Word(P::kHostColourMode) & 0xFF) != 0;
  const bool o = w == 4 || w == 5;
  const bool hostCurve = Word(P::kToneCurveSource) == 1;
  const bool mode023 = c == 0 || c == 2 || c == 3;
  auto mode4R7 = [w]() -> uint32_t {
    if (w == 1 || w == 2) return 13;
    if (w == 3 || w == 5) return 14;
    return w == 4 ? 15 : 0;
  };
  switch (f) {
    case 4:
      // Without a host colour mode, a tone curve source of 1 or a white-balance source of 4 or 5,
      // the colour index itself names the row, in every colour mode. This test must come before
      // the mode tests, which would otherwise claim such records.
      if (!h && !o && !hostCurve) return 1;
      if (mode023) {
        if (w == 1) return 2;
        if (w == 2) return 3;
        if (w == 3 || w == 5) return 4;
        return w == 4 ? 5 : 0;
      }
      if (c == 4) {
        if (w == 1) return 6;
        if (w == 2) return 7;
        if (w == 3 || w == 5) return 8;
        return w == 4 ? 9 : 0;
      }
      return 0;
    case 2:
    case 3:
      if (c == 1) return 10;
      if (mode023) {
        if (w == 2) return 3;
        if (w == 4) return 5;
        if (w == 1) return 11;
        return w == 3 || w == 5 ? 12 : 0;
      }
      return c == 4 ? mode4R7() : 0;
    case 1:
      if (c == 1 || !h) return 10;
      if (mode023) {
        if (w == 2) return 3;
        if (w == 4) return 5;
        return w == 1 || w == 3 || w == 5 ? 12 : 0;
      }
      return c == 4 ? mode4R7() : 0;
    default:
      return 0;
  }
}

bool CZrRawColourChoice::SelectTables105() {
  const uint32_t c = Word(P::kColourMode), w = Word(P::kWbSource), k = Word(P::kLightKind);
  const uint32_t t = Word(P::kColourTemperature);
  const bool flash = Flash();
  switch (m_case) {
    case 1: {
      // The index is used directly as the row. In mode 4 the flag must be settled before the load,
      // because it decides whether the row is read from table A or B. With flash only rows 84 to
      // 90 use the second table; without it, those rows and 91 to 97 need a matching light kind or
      // white-balance setting.
      m_row = m_index;
      if (c == 4) {
        const bool flashRows = m_index >= 84 && m_index <= 90;
        const bool kindOneRows = m_index >= 91 && m_index <= 97;
        const uint32_t setting = Word(P::kWbSetting);
        if (flash) {
          m_secondTable = flashRows;
        } else {
          m_secondTable = (flashRows && (k == 3 || (w == 2 && setting == 4))) ||
                          (kindOneRows && (k == 1 || (w == 2 && setting == 2)));
        }
      }
      return LoadColourData105(m_row);
    }
    case 2: {
      Light light;
      if (!LightFromIndex105(m_index, &light)) return false;
      return SelectByTemperature105(light.kelvin, light.kind);
    }
    case 3:
      return SelectByWBSetting105();
    case 4:
    case 12:
      return SelectFromGainPairs(false);
    case 5:
      return SelectByTemperature105(t, k);
    case 6:
      if (flash) return SelectByTemperature105(kFlashKelvin, kFlashKind);
      // These kinds go through the shot-dependent tables with the recorded code, limited to the
      // range allowed at this brightness. Other kinds are chosen by temperature and kind alone.
      if (k == 0 || k == 2 || k == 4)
        return SelectR500Mode3(
            ClampMiredCodeByBrightness(m_params.GetDouble(P::kBrightness), k, Word(P::kRecordedMiredCode)));
      return SelectByTemperature105(t, k);
    case 7: {
      if (flash) return SelectByTemperature105(kFlashKelvin, kFlashKind);
      // Only a light of kind 0 has its code used; for another kind the code is dropped and the
      // record's temperature goes along with the derived kind.
      const CodeAndKind s = LightFromWBSetting();
      return s.kind == 0 ? SelectR500Mode3(s.code) : SelectByTemperature105(t, s.kind);
    }
    case 8: {
      if (flash) return SelectByTemperature105(kFlashKelvin, kFlashKind);
      const CodeAndKind g = MiredCodeAndKindFromGains();
      return g.kind == 0 ? SelectR500Mode3(g.code) : SelectByTemperature105(t, g.kind);
    }
    case 9:
      return k == 0 ? SelectR500Mode3(KelvinToMiredCode(t)) : SelectByTemperature105(t, k);
    case 10:
      m_stored = true;
      m_row = 1;
      return LoadColourData105(m_row);
    case 11:
      return SelectFromGainCode(false);
    case 13:
      return SelectFromGainCode(true);
    case 14:
      return SelectFromGainPairs(true);
    case 15:
      return SelectByTemperature105(t, KindTwoAsOne(k));
    default:
      return false;
  }
}

// Turns a light into a row of the mode's group. Outside mode 4, kind 0 has three temperature
// bands, kinds 2 and 1 have two each, and the rest share row 7: mode 3, kind 1 at 3400 K gives 8 +
// 5 = 13. In mode 4, kinds 0 and 4 have six bands and the others switch to the second table. The
// flag is only raised here and relies on the reset in Choose.
bool CZrRawColourChoice::SelectByTemperature105(uint32_t kelvin, uint32_t kind) {
  uint32_t light;
  if (Word(P::kColourMode) != 4) {
    if (Flash() && m_case == 2) {
      light = 7;
    } else if (kind == 0) {
      light = kelvin < 3500 ? 0 : (kelvin < 6650 ? 1 : 2);
    } else if (kind == 2) {
      light = kelvin < 3500 ? 3 : 4;
    } else if (kind == 1) {
      light = kelvin < 3500 ? 5 : 6;
    } else {
      light = 7;
    }
  } else if (kind != 0 && kind != 4) {
    light = kind == 3 ? 6 : 7;
    m_secondTable = true;
  } else if (kelvin < 3700) {
    light = 0;
  } else if (kelvin < 4250) {
    light = 1;
  } else if (kelvin < 4750) {
    light = 2;
  } else if (kelvin < 5500) {
    light = 3;
  } else if (kelvin < 6650) {
    light = 4;
  } else {
    light = 5;
  }
  m_row = zrraw::kIndexTable105[Group() + light][Column()];
  return LoadColourData105(m_row);
}

// Light row for a white-balance setting, used by both formats with the row meanings of the
// temperature choice. Flash overrides the setting, and only setting 2 looks at the light kind and
// temperature. Unlisted settings take row 0.
uint32_t CZrRawColourChoice::LightRowForSetting(uint32_t setting) const {
  if (Flash()) return 7;
  const bool warm = Word(P::kColourTemperature) < 3500;
  switch (setting) {
    case 2:
      return Word(P::kLightKind) == 2 ? (warm ? 3 : 4) : (warm ? 5 : 6);
    case 3:
    case 6:
      return 1;
    case 4:
      return 7;
    case 5:
      return 2;
    default:
      return 0;
  }
}

bool CZrRawColourChoice::SelectByWBSetting105() {
  m_row = zrraw::kIndexTable105[Group() + LightRowForSetting(Word(P::kWbSetting))][Column()];
  return LoadColourData105(m_row);
}

bool CZrRawColourChoice::LightFromIndex105(uint32_t index, Light* light) const {
  static const Light kPeriodic[6] = {{3300, 0}, {5000, 0}, {7000, 0}, {5000, 2}, {5000, 1}, {5000, 3}};
  if (!m_series300) {
    // Plain indexes repeat every 42, in six runs of seven per light: index 59 gives 59 % 42 = 17,
    // 17 / 7 = 2, so 7000 K of kind 0.
    if (index >= 84) return false;
    *light = kPeriodic[(index % 42) / 7];
    return true;
  }
  struct Range {
    uint32_t first, last;
    Light light;
  };
  // Bounds are inclusive and apply to the index after 300 was taken off, so 336 is looked up as
  // 36. Indexes in the gaps have no light and fail the choice.
  static const Range kRanges[8] = {{0, 5, {3300, 0}},     {6, 11, {4000, 0}},    {36, 41, {4500, 0}},
                                   {66, 71, {5000, 0}},   {120, 125, {6000, 0}}, {150, 155, {7000, 0}},
                                   {84, 90, {5000, 3}},   {91, 97, {5000, 1}}};
  for (const Range& r : kRanges) {
    if (index >= r.first && index <= r.last) {
      *light = r.light;
      return true;
    }
  }
  return false;
}

// Two lookups: shot codes, brightness and ISO select a packed word, then fields of that word
// together with the light code select the row. It is reached only from cases 6 to 9, which are
// mode 4, so the row is read from table A.
bool CZrRawColourChoice::SelectR500Mode3(uint32_t code) {
  const uint32_t shot = Word(P::kShotCodes);
  const uint32_t byte0 = shot & 0xFF, byte1 = (shot >> 8) & 0xFF;
  const uint32_t byte2 = (shot >> 16) & 0xFF, byte3 = shot >> 24;
  // Bytes 0 and 1 above 15 would index past the word table.
  const uint32_t b0 = (byte0 < 15 ? byte0 : 15) >> 1;
  const uint32_t b1 = (byte1 < 15 ? byte1 : 15) >> 2;
  const uint32_t b2 = byte2 < 3 ? byte2 : 3;
  const uint32_t b3 = byte3 < 5 ? byte3 : 5;
  const double bv = m_params.GetDouble(P::kBrightness);
  const uint32_t e = bv < 2 ? 0 : (bv < 4 ? 1 : (bv < 7 ? 2 : (bv < 9 ? 3 : 4)));
  // Only the low 16 bits count, read as signed, so 32768 and above turn negative and fall into the
  // lowest class.
  const int32_t iso = static_cast<int16_t>(Word(P::kIso) & 0xFFFF);
  uint32_t s = 0;
  // Below 100 the integer division gives 0 (or less), whose logarithm does
  // not exist: the lowest class.
  if (iso >= 100) {
    // The factor is slightly above 1 / log10(2), so s rises by one per doubling and exact
    // doublings do not truncate to the class below: ISO 400 gives log10(4) * 3.32226 = 2.0002,
    // class 2. ISO 1600 and above share class 4.
    const double v = std::log10(static_cast<double>(iso / 100)) * 3.3222591362126246;
    s = v >= 4.0 ? 4 : static_cast<uint32_t>(v);
  }
  // Mixed-radix index with s as the slowest digit and b0 as the fastest. With the limits above it
  // runs from 0 to 19199, so changing a limit or a factor means changing the word table's layout
  // too.
  const uint32_t at = ((((5 * s + e) * 6 + b3) * 4 + b2) * 4 + b1) * 8 + b0;
  const uint32_t word = zrraw::kMode3Words[at];
  const uint32_t f1 = (word >> 9) & 7, f3 = (word >> 13) & 7;
  uint32_t f2 = (word >> 6) & 7;
  const uint32_t source = Word(P::kToneCurveSource);
  // For these sources tone curves 0, 2, 6 and 16 replace the word's own f2; the other curves keep
  // it.
  if (source == 0 || source == 1) {
    const uint32_t curve = Word(P::kToneCurve);
    if (curve == 0) f2 = 5;
    if (curve == 2 || curve == 16) f2 = 3;
    if (curve == 6) f2 = 0;
  }
  const uint32_t t = code < 26 ? 0 : code < 38 ? 1 : code < 54 ? 2 : code < 76 ? 3 : code < 98 ? 4 : code < 117 ? 5
                     : code < 144 ? 6 : 7;
  // Code 90 gives t = 4; with f2 = 5, f1 = 1 and f3 = 2 the index is ((24 + 5) * 4 + 1) * 8 + 2 =
  // 938.
  const uint32_t byteAt = ((6 * t + f2) * 4 + f1) * 8 + f3;
  if (byteAt >= zrraw::kMode3RowCount) return false;
  m_row = zrraw::kMode3Rows[byteAt];
  m_secondTable = false;
  return LoadColourData105(m_row);
}

bool CZrRawColourChoice::LoadColourData105(uint32_t row) {
  const ColourRow* data = nullptr;
  // Table A serves mode 4 only while the second-table flag is down; all other modes read table B
  // whatever the flag says.
  if (Word(P::kColourMode) == 4 && !m_secondTable) {
    if (row < zrraw::kTableARows) data = &zrraw::kTableA[row];
  } else if (row < zrraw::kTableBRows) {
    data = &zrraw::kTableB[row];
  }
  // A row outside its table has no colour data: the choice fails.
  if (!data) return false;
  LoadRow(*data);
  const uint32_t f = Word(P::kFamily);
  // The correction is the right factor here, whereas format 206 puts its corrections on the left;
  // matrix products do not commute, so the argument order matters. Family 4 stays uncorrected in
  // this format.
  if (f >= 1 && f <= 3) MultiplyInto(m_camera, zrraw::kCorrectionM, m_camera);
  return true;
}

// ---------------------------------------------------------------------------
// Format 206

uint32_t CZrRawColourChoice::ClassifyCase206() const {
  const uint32_t f = Word(P::kFamily), c = Word(P::kColourMode), w = Word(P::kWbSource);
  const bool h = (Word(P::kHostColourMode) & 0xFF) != 0;
  const bool o = w == 4 || w == 5;
  const bool hostCurve = Word(P::kToneCurveSource) == 1;
  const bool mode023 = c == 0 || c == 2 || c == 3;
  auto tail = [w]() -> uint32_t {
    if (w == 2) return 103;
    if (w == 3 || w == 5) return 104;
    return w == 4 ? 105 : 0;
  };
  auto mode4R7 = [w]() -> uint32_t {
    if (w == 1 || w == 2) return 113;
    if (w == 3 || w == 5) return 114;
    return w == 4 ? 115 : 0;
  };
  switch (f) {
    case 5:
      if (h || o || hostCurve) return w == 1 ? 102 : tail();
      return 101;
    case 4:
      // Plain indexes of family 4 are settled here, except mode 4 without a host colour mode,
      // which falls through to the tests below. The 300 series goes there in every mode.
      if (!m_series300) {
        if (h) return w == 1 ? 102 : tail();
        if (c != 4) {
          if (o || hostCurve) return w == 1 ? 102 : tail();
          return 101;
        }
      }
      // Index 320 with source 2 and no host values gives case 117. A source outside 1 to 5 passes
      // this block and ends as 0 through tail().
      if (!h && !o && !hostCurve) {
        if (w == 1) return 116;
        if (w == 2) return 117;
        if (w == 3) return 118;
      }
      return w == 1 ? 119 : tail();
    case 2:
    case 3:
      if (mode023) {
        if (w == 1) return 111;
        if (w == 2) return 103;
        if (w == 4) return 105;
        return w == 3 || w == 5 ? 112 : 0;
      }
      return c == 4 ? mode4R7() : 0;
    case 1:
      if (c == 1 || !h) return 10;
      if (mode023) {
        if (w == 1 || w == 3 || w == 5) return 112;
        if (w == 4) return 105;
        return w == 2 ? 103 : 0;
      }
      return c == 4 ? mode4R7() : 0;
    default:
      return 0;
  }
}

bool CZrRawColourChoice::SelectTables206() {
  const uint32_t k = Word(P::kLightKind), t = Word(P::kColourTemperature);
  const uint32_t curve = Word(P::kToneCurve);
  switch (m_case) {
    case 10:
      // The stored profile uses format 105's loader in both formats, so m_hue stays null here.
      m_stored = true;
      m_row = 1;
      return LoadColourData105(m_row);
    case 101:
      m_row = m_index;
      return LoadColourData206(m_row);
    case 102: {
      Light light;
      if (!LightFromIndex206(m_index, &light)) return false;
      return SelectByTemperature206(light.kelvin, light.kind);
    }
    case 103:
      return SelectByWBSetting206();
    case 104:
    case 112:
      return SelectFromGainPairs(false);
    case 105:
      return SelectByTemperature206(t, k);
    case 111:
      return SelectFromGainCode(false);
    case 113:
      return SelectFromGainCode(true);
    case 114:
      return SelectFromGainPairs(true);
    case 115:
      return SelectByTemperature206(t, KindTwoAsOne(k));
    case 116:
    case 119:
      return SelectR500Special206(m_index, k, curve);
    // Settings 2 and 4 stand for light kinds 1 and 3, and every other setting counts as kind 0.
    // The sibling cases take the kind from the record or from the gains.
    case 117: {
      const uint32_t setting = Word(P::kWbSetting);
      return SelectR500Special206(m_index, setting == 2 ? 1 : (setting == 4 ? 3 : 0), curve);
    }
    case 118:
      return SelectR500Special206(m_index, MiredCodeAndKindFromGains().kind, curve);
    default:
      return false;
  }
}

// Uses the same bands as format 105 outside mode 4, but for every mode, and never touches the
// second-table flag.
bool CZrRawColourChoice::SelectByTemperature206(uint32_t kelvin, uint32_t kind) {
  uint32_t light;
  if (Flash() && m_case == 102) {
    light = 7;
  } else if (kind == 0) {
    light = kelvin < 3500 ? 0 : (kelvin < 6650 ? 1 : 2);
  } else if (kind == 2) {
    light = kelvin < 3500 ? 3 : 4;
  } else if (kind == 1) {
    light = kelvin < 3500 ? 5 : 6;
  } else {
    light = 7;
  }
  m_row = zrraw::kIndexTable206[Group() + light][Column()];
  return LoadColourData206(m_row);
}

bool CZrRawColourChoice::SelectByWBSetting206() {
  uint32_t setting = Word(P::kWbSetting);
  // For family 5 with light flag 8, a temperature from the record replaces the white-balance
  // setting; flash still wins inside LightRowForSetting.
  if (Word(P::kFamily) == 5 && Word(P::kR8sLightFlag) == 8) {
    const uint32_t kelvin = Word(P::kR8sTemperature);
    setting = kelvin < 3500 ? 1 : (kelvin < 6650 ? 3 : 6);
  }
  m_row = zrraw::kIndexTable206[Group() + LightRowForSetting(setting)][Column()];
  return LoadColourData206(m_row);
}

bool CZrRawColourChoice::LightFromIndex206(uint32_t index, Light* light) const {
  const uint32_t f = Word(P::kFamily);
  if (f == 5 && Word(P::kR8sLightFlag) == 8) {
    *light = {Word(P::kR8sTemperature), 0};
    return true;
  }
  // Family 5 indexes are lifted into the 500 range on the local copy only. Index 20 becomes 520,
  // and (20 % 42) / 7 = 2 picks 7000 K of kind 0.
  if (f == 5 && index < 500) index += 500;
  if (index < 500) return LightFromIndex105(index, light);
  if (index > 625) return false;
  static const Light kPeriodic[6] = {{3300, 0}, {5000, 0}, {7000, 0}, {5000, 2}, {5000, 1}, {5000, 3}};
  *light = kPeriodic[((index - 500) % 42) / 7];
  return true;
}

// Rows run backwards as the curve number rises: kind 3 with curve 2 gives 625 - 2 = 623. For kind
// 0 the index matters as well: multiples of 6 up to 150 pair with curves 5 and 6, the indexes
// between them with curves 0 to 4, so index 20 with curve 2 gives 595. Any other combination keeps
// kNoRow, which makes Choose fail.
bool CZrRawColourChoice::SelectR500Special206(uint32_t i, uint32_t k, uint32_t c) {
  uint32_t row = kNoRow;
  if (k == 3) {
    row = 625 - c;
  } else if (k == 2) {
    row = 611 - c;
  } else if (k == 1) {
    row = 618 - c;
  } else if (k == 0) {
    if (i == 0) {
      if (c == 5) row = 585;
      if (c == 6) row = 584;
    } else if (i <= 5) {
      if (c <= 4) row = 590 - c;
    } else if (i <= 149) {
      if (i % 6 == 0) {
        if (c == 5) row = 592;
        if (c == 6) row = 591;
      } else if (c <= 4) {
        row = 597 - c;
      }
    } else if (i == 150) {
      if (c == 5) row = 599;
      if (c == 6) row = 598;
    } else if (i <= 155) {
      if (c <= 4) row = 604 - c;
    }
  }
  m_row = row;
  return LoadColourData206(m_row);
}

bool CZrRawColourChoice::LoadColourData206(uint32_t row) {
  if (row == kNoRow) return true;
  // m_row is updated along with the local row because the profile's file name is made from it: row
  // 20 is reported as 520.
  if (Word(P::kFamily) == 5 && row < 500) {
    row += 500;
    m_row = row;
  }
  // Rows from 500 on share table C with the low ones, so 20 and 520 read the same entry.
  const uint32_t r = row >= 500 ? row - 500 : row;
  // A row past table C has no colour data (zero matrices would give an
  // all-black table): the choice fails.
  if (r >= zrraw::kTableCRows) return false;
  LoadRow(zrraw::kTableC[r]);
  // Points into the table instead of copying, and uses the same r as the matrices, so both tables
  // must keep the same row order.
  m_hue = &zrraw::kHueTable[r];
  const uint32_t f = Word(P::kFamily);
  if (f >= 1 && f <= 3) MultiplyInto(zrraw::kCorrectionQ1, m_camera, m_camera);
  if (f == 4) MultiplyInto(zrraw::kCorrectionQ2, m_camera, m_camera);
  return true;
}

// ---------------------------------------------------------------------------
// Lights shared by both formats

bool CZrRawColourChoice::SelectByTemperature(uint32_t kelvin, uint32_t kind) {
  return m_format == 105 ? SelectByTemperature105(kelvin, kind) : SelectByTemperature206(kelvin, kind);
}

bool CZrRawColourChoice::SelectFromGainPairs(bool kindTwoAsOne) {
  // Flash is tested before the gains, so their values have no influence on a flash shot.
  if (Flash()) return SelectByTemperature(kFlashKelvin, kFlashKind);
  const CodeAndKind g = MiredCodeAndKindFromGains();
  return SelectByTemperature(MiredCodeToKelvin(g.code), kindTwoAsOne ? KindTwoAsOne(g.kind) : g.kind);
}

bool CZrRawColourChoice::SelectFromGainCode(bool kindTwoAsOne) {
  const uint32_t k = Word(P::kLightKind);
  // Kind 3 has no gain pair of its own; without this exit MiredCodeFromGains would read it from
  // the pair of kind 1.
  if (Flash() || k == 3) return SelectByTemperature(kFlashKelvin, kFlashKind);
  return SelectByTemperature(MiredCodeToKelvin(MiredCodeFromGains(k)), kindTwoAsOne ? KindTwoAsOne(k) : k);
}

// ---------------------------------------------------------------------------
// Light from the record

CZrRawColourChoice::CodeAndKind CZrRawColourChoice::LightFromWBSetting() const {
  const int32_t tune = static_cast<int32_t>(Word(P::kWbFineTune));
  // Fine tune is signed and limited to six columns: -3 and below give 0, 0 gives 3, and 2 and
  // above give 5.
  const uint32_t column = tune <= -3 ? 0 : (tune >= 2 ? 5 : static_cast<uint32_t>(tune + 3));
  const uint32_t setting = Word(P::kWbSetting);
  const uint32_t row = setting == 1 ? 0 : setting == 2 ? 1 : setting == 3 ? 2 : setting == 4 ? 3 : setting == 6 ? 4 : 5;
  return {zrraw::kWbSettingCodes[row][column], setting == 2 ? zrraw::kWbSetting2Kinds[column] : 0u};
}

// Looks up the code for one gain in the family's table. The byte picks the column: even for red,
// odd for blue, one such pair per light kind. A result of 0 means there is no code.
uint8_t CZrRawColourChoice::GainCode(ZrRawProfileParams::Word gain, uint32_t byte) const {
  const uint32_t f = Word(P::kFamily);
  const uint32_t table = f == 4 ? 0 : (f == 5 ? 1 : 2);
  const double g = m_params.GetDouble(gain);
  // A gain that is not finite, below 1 or past the table's last row has no
  // entry.
  if (!std::isfinite(g) || g < 1.0) return 0;
  // The range test is made on the double, before the cast, because converting an out-of-range
  // value to an integer is undefined.
  const double row = (g - 1.0) * zrraw::kGainSteps[table];
  if (row >= 256.0) return 0;
  return zrraw::kGainTables[table][static_cast<uint32_t>(row)][byte];
}

// Light code for a known kind. 0 and 255 both count as no code: with red 100 and blue 255 the
// result is 100, not an average. If neither gain has a code, 84 is used, about 5200 K.
uint32_t CZrRawColourChoice::MiredCodeFromGains(uint32_t kind) const {
  const uint32_t pair = kind == 0 ? 0 : (kind == 2 ? 1 : 2);
  uint32_t a = GainCode(P::kWbRedGain, 2 * pair);
  uint32_t b = GainCode(P::kWbBlueGain, 2 * pair + 1);
  if (a == 255) a = 0;
  if (b == 255) b = 0;
  if (a && b) return (a + b) / 2;
  if (a || b) return a ? a : b;
  return 84;
}

// Finds code and kind together: red and blue codes should agree best in the pair of the true
// light. With pairs 100/110, 120/122 and 90/95 the differences are 10, 2 and 5, so pair 1 wins
// with code 121 and kind 2. Without a valid pair the answer is code 90, which is 5000 K, of kind
// 0.
CZrRawColourChoice::CodeAndKind CZrRawColourChoice::MiredCodeAndKindFromGains() const {
  uint32_t a[3], b[3];
  bool valid[3];
  bool any = false;
  for (uint32_t p = 0; p < 3; ++p) {
    a[p] = GainCode(P::kWbRedGain, 2 * p);
    b[p] = GainCode(P::kWbBlueGain, 2 * p + 1);
    valid[p] = a[p] != 0 && a[p] != 255 && b[p] != 0 && b[p] != 255;
    // Codes fit in a byte, so the placeholder makes an invalid pair's difference at least 9745,
    // far above that of a valid pair.
    if (!valid[p]) a[p] = 10000;
    any = any || valid[p];
  }
  if (!any) return {90, 0};
  uint32_t d[3];
  for (uint32_t p = 0; p < 3; ++p) d[p] = a[p] > b[p] ? a[p] - b[p] : b[p] - a[p];
  uint32_t win = 0;
  // Pair 1 or 2 wins here only with a difference strictly below both others.
  if (d[2] < d[0] && d[2] < d[1]) {
    win = 2;
  } else if (d[1] < d[0] && d[1] < d[2]) {
    win = 1;
  }
  // A tie between the valid pairs must not hand the light to an invalid
  // pair 0 (its code would come from the placeholder 10000): the valid pair
  // with the smallest difference wins, the lower one on a tie.
  if (!valid[win]) {
    for (uint32_t p = 0; p < 3; ++p) {
      if (valid[p] && (!valid[win] || d[p] < d[win])) win = p;
    }
  }
  // Pairs are ordered by kind 0, 2, 1, the same order MiredCodeFromGains uses; the two must change
  // together.
  static const uint32_t kKinds[3] = {0, 2, 1};
  return {(a[win] + b[win]) / 2, kKinds[win]};
}

// Limits a code to the range listed for the light kind at this brightness. A kind without a table
// returns the code unchanged.
uint32_t CZrRawColourChoice::ClampMiredCodeByBrightness(double brightness, uint32_t kind, uint32_t code) const {
  uint32_t table;
  switch (kind) {
    case 0: table = 0; break;
    case 2: table = 1; break;
    case 3: table = 2; break;
    case 4: table = 3; break;
    default: return code;
  }
  uint32_t i = 0;
  while (i < 53 && zrraw::kBrightnessThresholds[i] <= brightness) ++i;
  // i stops at the first threshold above the brightness and can reach 53, so each bounds row needs
  // 54 entries.
  const uint32_t lower = zrraw::kBrightnessLower[table][i], upper = zrraw::kBrightnessUpper[table][i];
  if (code < lower) return lower;
  if (code > upper) return upper;
  return code;
}

// Copies the matrices so that the family correction can change them without touching the shared
// tables.
void CZrRawColourChoice::LoadRow(const ColourRow& row) {
  std::memcpy(m_camera, row.camera, sizeof m_camera);
  std::memcpy(m_difference, row.difference, sizeof m_difference);
}
