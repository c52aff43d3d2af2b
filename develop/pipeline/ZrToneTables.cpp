/*
 * Builds 16-bit lookup tables and hands them to a LUT filter or to the input side of a colour
 * filter. For camera raw images a linear ramp of 4096 entries is scaled by gains and then composed
 * with a tone curve or the sRGB encoding. For user curve groups, full-range tables are rendered
 * per channel and two groups are composed in the requested order. The square and square-root
 * tables sit in the shared pipeline state, where entry 0 doubles as the mark for "not computed
 * yet", while the sRGB and warm tables are function statics built on first use.
 */
#include "develop/pipeline/ZrToneTables.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "color/CPlavexFilterVRX.h"
#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrLutGroup.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/pipeline/CZrFileSavingUtilities.h"
#include "develop/pipeline/CZrPipelineState.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrCameraToneCurves.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineKeys.h"
#include "devfilters/debayer/CDeBayerBase.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrFloor.h"
#include "framework/base/ZrSourceIds.h"
#include "framework/display/CPlavexFilterLut.h"

namespace {

const long kSrc = zrsrc::kPipeline;
const int32_t kEntries = 4096;
const int32_t kFull = 65536;
const uint32_t kCameraToneCurve = 16;

typedef std::unique_ptr<uint16_t[]> Table;

// A failed allocation gives an empty pointer instead of an exception, so callers test the result
// before use. The entries start uninitialised.
Table NewTable(size_t n) { return Table(new (std::nothrow) uint16_t[n]); }

// The line is passed in so that the error points at the failed allocation and not at this helper.
IPlavexError* NoMemory(long line) { return IPlavexError::Add(nullptr, kSrc, line, 0, zrerr::kOutOfMemory); }

// A gain from record values: one that is not a number changes nothing.
double UsableGain(double g) { return std::isnan(g) ? 1.0 : g; }

// The pointers in tables refer to the object's own arrays. A copy of the object would still point
// into the original, so the one instance is kept as a static and handed out by pointer.
struct WarmTables {
  uint16_t red[256], green[256], blue[256];
  const uint16_t* tables[3];
  WarmTables();
};

WarmTables::WarmTables() : tables{red, green, blue} {
  // The knots are 16 apart except for the last step, which is 15 wide so that it ends on 255. The
  // interpolation therefore divides by the real knot distance.
  static const int kKnots[17] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 255};
  static const int kValues[3][17] = {
      {0, 11, 31, 54, 84, 110, 133, 151, 169, 184, 198, 213, 225, 235, 244, 249, 255},
      {0, 3, 15, 32, 56, 77, 98, 115, 133, 150, 168, 187, 204, 220, 235, 246, 255},
      {0, 0, 4, 11, 28, 45, 64, 82, 101, 121, 143, 166, 189, 209, 228, 243, 255}};
  uint16_t* out[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 16; ++k) {
      const int x0 = kKnots[k], x1 = kKnots[k + 1];
      // Both ends of a segment are included, so an inner knot is written by two segments, with the
      // same value each time.
      for (int i = x0; i <= x1; ++i) {
        // Linear interpolation between two knots. For red at i = 8 this is 0 + 8 * 11 / 16 = 5.5,
        // which is then stored as 5.
        const double v = kValues[c][k] + double(i - x0) * (kValues[c][k + 1] - kValues[c][k]) / (x1 - x0);
        // Halves round down, so every channel leaves 0 and reaches 255 where
        // its table says.
        out[c][i] = static_cast<uint16_t>(std::ceil(v - 0.5));
      }
    }
  }
  // Between the ends the channels stay strictly apart.
  for (int i = 19; i <= 251; ++i) {
    // Green must be lowered before blue is compared with it. At i = 251 the interpolation gives
    // red 253, green 253 and blue 252: green drops to 252, and blue, now equal to it, drops to
    // 251.
    if (green[i] >= red[i]) green[i] = static_cast<uint16_t>(red[i] - 1);
    if (blue[i] >= green[i]) blue[i] = static_cast<uint16_t>(green[i] - 1);
  }
}

// The sRGB encoding of 16-bit linear values, computed once.
struct SrgbEncoding {
  uint16_t table[kFull];
  SrgbEncoding() {
    for (int32_t i = 0; i < kFull; ++i) {
      // Small inputs use the straight segment of the encoding, larger ones the power segment;
      // entry 100, for example, is computed from 100 * 12.92 = 1292. The power segment works on
      // values scaled to 0..1 and is scaled back at the end.
      const double v = i < 199 ? i * 12.92 : (1.055 * std::pow(i / 65535.0, 1.0 / 2.4) - 0.055) * 65535.0;
      table[i] = ZrTruncToU16(v);
    }
  }
};

const uint16_t* GetSrgbEncoding() {
  // The language guarantees a single initialisation even when threads call this at the same time.
  // Static storage also keeps the 128 KB table off the stack.
  static const SrgbEncoding s_encoding;
  return s_encoding.table;
}

// Each channel table rebuilt as curve applied after it.
bool ApplyCurve(uint16_t* const* channels, const uint16_t* curve, int32_t curveCount, uint16_t* scratch) {
  for (int c = 0; c < 3; ++c) {
    // The composition writes into the channel itself, so its input has to be a copy. The scratch
    // buffer needs room for 4096 entries.
    std::memcpy(scratch, channels[c], kEntries * sizeof(uint16_t));
    // The curve may have a different length from the channel: 4096 entries for a camera curve,
    // 65536 for the sRGB table. After a failure the earlier channels are already converted, so the
    // caller must give up the whole set.
    if (!ComposeLuts(scratch, 2, kEntries, kFull, curve, 2, curveCount, kFull, channels[c], 2, kEntries, kFull))
      return false;
  }
  return true;
}

// The table channel of a group by id (none for a hue channel or one the
// group lacks).
CZrLutChannel* TableChannel(CZrLutGroup* group, int32_t id) {
  CZrLutChannelBase* base = group->GetChannelById(id);
  // The downcast relies on the hue test before it. The group itself must not be null.
  return base && !base->IsHueChannel() ? static_cast<CZrLutChannel*>(base) : nullptr;
}

// The channel of a group rendered over the full 16-bit range; a channel the
// group lacks renders as the identity.
void RenderChannel(CZrLutGroup* group, int32_t id, uint32_t flags, uint16_t* out) {
  CZrLutChannel* channel = TableChannel(group, id);
  if (!channel) {
    for (int32_t i = 0; i < kFull; ++i) out[i] = static_cast<uint16_t>(i);
    return;
  }
  channel->GenerateLutFullRange(out, 2, kFull, kFull, flags, 1.0);
}

// Whether two channels of a group render to the same table with these
// flags (both without a table of their own counts as alike).
bool ChannelsRenderAlike(CZrLutGroup* group, int32_t a, int32_t b, uint32_t flags) {
  // A missing group cannot make two channels differ, so with one group present the other test
  // alone decides.
  if (!group) return true;
  CZrLutChannel* x = TableChannel(group, a);
  CZrLutChannel* y = TableChannel(group, b);
  // Two missing channels both render as the identity. If just one is missing they count as
  // different, even if the other happens to be an identity too; that costs an extra render but
  // cannot give a wrong table.
  if (!x || !y) return !x && !y;
  return x->RendersLike(*y, flags);
}

}  // namespace

const uint16_t* GetSquareToneTable() {
  CZrFileSavingUtilities* shared = CZrPipelineState::GetShared();
  if (!shared) return nullptr;
  uint16_t* table = shared->SquareTable();
  // The destination is the shared table itself, so this fills it in place if it is still marked
  // and otherwise leaves it as it is. Kind 0 does not read the properties, hence the null.
  MakeToneTable(0, table, nullptr);
  return table;
}

const uint16_t* GetSquareRootToneTable() {
  CZrFileSavingUtilities* shared = CZrPipelineState::GetShared();
  if (!shared) return nullptr;
  uint16_t* table = shared->SquareRootTable();
  if (table[0] == CZrFileSavingUtilities::kNotComputed) {
    const uint32_t* curve = CDeBayerBase::GetSquareRootCurve();
    // Filling runs downwards so that entry 0, which carries the mark, is replaced after the other
    // entries are in place.
    for (int32_t i = kEntries - 1; i >= 0; --i) table[i] = static_cast<uint16_t>(curve[i] / 4);
  }
  return table;
}

void MakeToneTable(uint32_t kind, uint16_t* table, const ImageProperties* properties) {
  if (!table) return;
  if (kind == 1) kind = 2;
  switch (kind) {
    case 0: {
      CZrFileSavingUtilities* shared = CZrPipelineState::GetShared();
      uint16_t local[kEntries];
      uint16_t* square = shared ? shared->SquareTable() : local;
      // Without shared state the square table is built in a stack buffer. Marking it forces the
      // computation below, since its contents are otherwise undefined.
      if (!shared) square[0] = CZrFileSavingUtilities::kNotComputed;
      if (square[0] == CZrFileSavingUtilities::kNotComputed) {
        // The source curve has 65536 entries, and the index i * 16 + i / 256 spreads 4096 steps
        // over its whole range: 0 gives 0, 2048 gives 32776 and 4095 gives 65535. A plain i * 16
        // would stop at 65520.
        const uint16_t* curve = CDeBayerBase::GetSquareCurve();
        // Entry 0 last: it marks the table as computed.
        for (int32_t i = kEntries - 1; i >= 0; --i) square[i] = curve[i * 16 + i / 256];
      }
      // When the caller passed the shared table, the data is already in place, and memcpy must not
      // be given overlapping buffers.
      if (square != table) std::memcpy(table, square, kEntries * sizeof(uint16_t));
      break;
    }
    case 3: MakeContrastToneCurve(table, 12, false); break;
    case 4: MakeContrastToneCurve(table, 12, true); break;
    default: MakeNormalToneCurveFor(table, 12, properties); break;
  }
}

IPlavexError* BuildInputToneTables(const ImageProperties* p, CPlavexFilterVRX* colour, CPlavexFilterLut* lut,
                                   bool notify) {
  // Held until return, because the image's records are read below and the white-balance record may
  // also be written.
  CZrPropertiesMutex::CGuard guard;
  if (!p || !p->m_cameraRaw || IsCompactRawFamily(p->m_family)) {
    IPlavexError* err = colour ? colour->SetLUT(false, true, nullptr, 0, 0, 0, notify) : nullptr;
    if (!err && lut) err = lut->SetLUT(nullptr, 0, 0, 0, notify);
    return PLAVEX_ADD(kSrc, err);
  }
  Table red = NewTable(kEntries), green = NewTable(kEntries), blue = NewTable(kEntries);
  if (!red || !green || !blue) return NoMemory(__LINE__);
  uint16_t* channels[3] = {red.get(), green.get(), blue.get()};
  // The ramp maps 12-bit input to the 16-bit scale, so the last entry is 4095 * 16 = 65520.
  for (int32_t i = 0; i < kEntries; ++i) red[i] = green[i] = blue[i] = static_cast<uint16_t>(16 * i);

  double gains[3] = {1.0, 1.0, 1.0};
  CZrWBAdjustment* wb = p->m_whiteBalancePresent ? p->m_whiteBalance : nullptr;
  // In camera mode the gains stay at 1. In other modes red and blue are scaled while green remains
  // the reference.
  if (wb && wb->m_mode != CZrWBAdjustment::kModeCamera) {
    // Kelvin mode recomputes the multipliers and stores them in the image's own record, so
    // building the tables changes that record.
    if (wb->m_mode == CZrWBAdjustment::kModeKelvin)
      WBKelvinToMultipliers(static_cast<int32_t>(wb->m_preset), wb->m_kelvin, &wb->m_red, &wb->m_blue, p->m_family);
    // The gain is the ratio of the wanted multiplier to the camera's, so equal values give 1. Zero
    // over zero is not a number and is replaced by 1.
    gains[0] = UsableGain(wb->m_red / p->m_cameraRed);
    gains[2] = UsableGain(wb->m_blue / p->m_cameraBlue);
  }
  const CZrExposureAdjustment* exposure = p->m_exposurePresent ? p->m_exposure : nullptr;
  if (exposure && exposure->m_exposureCompensation != 0.0) {
    // Compensation is in stops: +1 doubles the three gains and -1 halves them. With +1 alone, ramp
    // entry 1000 goes from 16000 to 32000.
    const double factor = UsableGain(std::pow(2.0, exposure->m_exposureCompensation));
    for (double& g : gains) g *= factor;
  }
  for (int c = 0; c < 3; ++c) {
    if (gains[c] == 1.0) continue;
    for (int32_t i = 0; i < kEntries; ++i) channels[c][i] = ZrTruncToU16(channels[c][i] * gains[c]);
  }

  // The camera curve is used when colour mode 3 is set, or for the R7 family when there is no
  // exposure record or its mode is 0. Other images get the sRGB encoding.
  const bool cameraCurve = (exposure && exposure->m_colourMode == 3) ||
                           (p->m_family == kFamilyR7 && (!exposure || exposure->m_colourMode == 0));
  if (cameraCurve) {
    Table curve = NewTable(kEntries), scratch = NewTable(kEntries);
    if (!curve || !scratch) return NoMemory(__LINE__);
    // Starts at 0 so that an image without a stored tone value ends up with the normal curve.
    uint32_t tone = 0;
    ZrReadInfoU32(p->m_info, zrkey::kTone, &tone);
    if (exposure && exposure->m_toneCompensation != 0) {
      // A non-zero setting overrides the tone stored in the image: 1 gives normal, 2 low contrast,
      // 3 high contrast and 4 the custom curve. Larger values fall back to normal, and entry 0 is
      // not reached because of the test above.
      static const uint32_t kFromSettings[5] = {0, 0, 1, 2, kCameraToneCurve};
      tone = exposure->m_toneCompensation <= 4 ? kFromSettings[exposure->m_toneCompensation] : 0;
    }
    if (tone == 1) {
      MakeToneTable(3, curve.get(), p);
    } else if (tone == 2) {
      MakeToneTable(4, curve.get(), p);
    } else if (tone == kCameraToneCurve) {
      MakeCustomToneCurve(p, curve.get(), 12);
    } else {
      MakeToneTable(2, curve.get(), p);
    }
    if (!ApplyCurve(channels, curve.get(), kEntries, scratch.get())) return NoMemory(__LINE__);
  } else {
    Table scratch = NewTable(kEntries);
    if (!scratch) return NoMemory(__LINE__);
    if (!ApplyCurve(channels, GetSrgbEncoding(), kFull, scratch.get())) return NoMemory(__LINE__);
  }
  const unsigned short* const tables[3] = {red.get(), green.get(), blue.get()};
  IPlavexError* err = colour ? colour->SetLUT(false, true, tables, 12, 16, 3, notify) : nullptr;
  // The LUT is set only if the colour filter reported no error, so the first failure is the one
  // returned.
  if (!err && lut) err = lut->SetLUT(tables, 12, 16, 3, notify);
  return PLAVEX_ADD(kSrc, err);
}

bool ApplyToneCurves(CZrLutGroup* first, CZrLutGroup* second, CPlavexFilterVRX* colour, CPlavexFilterLut* lut,
                     bool secondFirst) {
  // Rejects both a missing target and two targets at once; the code below relies on exactly one
  // being set.
  if ((colour != nullptr) == (lut != nullptr)) return false;
  IPlavexError* err = nullptr;
  if (!first && !second) {
    err = lut ? lut->SetLUT(nullptr, 8, 8, 0, true) : colour->SetLUT(false, true, nullptr, 8, 8, 0, true);
    return ZrTake(err);
  }
  Table out[3] = {NewTable(kFull), NewTable(kFull), NewTable(kFull)};
  if (!out[0] || !out[1] || !out[2]) return false;
  Table a, b;
  // The intermediate tables are needed only for composing; a single group renders straight into
  // the output.
  if (first && second) {
    a = NewTable(kFull);
    b = NewTable(kFull);
    if (!a || !b) return ZrTake(NoMemory(__LINE__));
  }
  for (int32_t c = 0; c < 3; ++c) {
    const int32_t id = c + 1;
    // A channel rendering like an earlier one in both groups (most often
    // all three keep their defaults) takes that channel's table.
    int32_t same = -1;
    for (int32_t e = 0; e < c && same < 0; ++e) {
      // The flags must match those used for rendering below, 0x3E for the first group and 0x42 for
      // the second. Otherwise a channel could be taken for a duplicate although its rendered table
      // differs.
      if (ChannelsRenderAlike(first, e + 1, id, 0x3E) && ChannelsRenderAlike(second, e + 1, id, 0x42)) same = e;
    }
    if (same >= 0) {
      std::memcpy(out[c].get(), out[same].get(), kFull * sizeof(uint16_t));
      continue;
    }
    if (first && second) {
      RenderChannel(first, id, 0x3E, a.get());
      RenderChannel(second, id, 0x42, b.get());
      // The table applied first takes the pixel value, and the other takes its result. Curves do
      // not commute in general, so the order changes the picture.
      const uint16_t* applied = secondFirst ? b.get() : a.get();
      const uint16_t* after = secondFirst ? a.get() : b.get();
      if (!ComposeLuts(applied, 2, kFull, kFull, after, 2, kFull, kFull, out[c].get(), 2, kFull, kFull)) return false;
    } else if (first) {
      RenderChannel(first, id, 0x3E, out[c].get());
    } else {
      RenderChannel(second, id, 0x42, out[c].get());
    }
  }
  const unsigned short* const tables[3] = {out[0].get(), out[1].get(), out[2].get()};
  err = lut ? lut->SetLUT(tables, 16, 16, 3, true) : colour->SetLUT(false, true, tables, 16, 16, 3, true);
  return ZrTake(err);
}

const uint16_t* const* GetWarmToneTables() {
  // The returned pointers lead into this static, so callers may keep them but must not free them.
  static const WarmTables s_tables;
  return s_tables.tables;
}

bool SetWarmToneTables(CPlavexFilterLut* lut) {
  if (!lut) return false;
  return ZrTake(lut->SetLUT(GetWarmToneTables(), 8, 8, 3, true));
}
