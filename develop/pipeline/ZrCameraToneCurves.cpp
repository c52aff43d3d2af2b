/*
 * Computes tone-curve tables from piecewise formulas and combines the normal curve with a custom
 * one read from the metadata. The built-in curves have three pieces, a toe, a power section and an
 * offset power section, and all results are cut to 16 bits by Entry. MakeCustomToneCurve parses
 * the block into a channel, sets the normal curve as that channel's base table and generates the
 * final table from both. When a buffer cannot be allocated, or the block is unreadable or does not
 * parse, it delivers the normal curve alone.
 */
#include "develop/pipeline/ZrCameraToneCurves.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrLutGroup.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineKeys.h"

namespace {

const uint32_t kCustomCurveType = 262;
const uint32_t kCustomCurveBytes = 4160;
const double kGammaMin = 0.05, kGammaMax = 20.0;

struct NormalForm {
  double c3, c2, c1, c0, t1, t2, g, a, b, o, g2, a2, b2;
};
const NormalForm kNormalForms[2] = {
    {-22.6087973137931, 5.11513672806795, 1.7374881769475, 0.003, 0.177917586874978, 0.41, 0.5, 1.19,
     -0.155228638517473, 0.21, 0.363489499192246, 0.813962100134017, 0.153286337487229},
    {-16.4139542823346, 4.58839762743142, 1.58930298094687, -0.001, 0.208154670170504, 0.4575, 0.5075, 1.2425,
     -0.179653076966936, 0.3075, 0.365839006808176, 0.706082303970319, 0.303117976784651},
};

struct ContrastForm {
  double linearEnd, linearSlope, powerEnd, a, g, b, scale, o, g2, scale2;
};
const ContrastForm kContrastForms[2] = {
    // Low contrast.
    {0.035, 169620.0, 0.29944444444444446, 1.095446, 0.5, -0.100001, 56540.0, 0.121316, 0.357368, 52312.639896},
    // High contrast.
    {0.09833333333333333, 113080.0, 0.8, 1.282713, 0.55, -0.161525, 56540.0, 0.721919, 0.0625917, 64536.22604},
};

bool ValidBits(int32_t bits) { return bits == 12 || bits == 16; }

// A curve value truncated toward zero into 0..65535.
uint16_t Entry(double v) {
  // The negated test sends NaN to 0 along with negative values; neither may reach the cast.
  if (!(v > 0.0)) return 0;
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(v);
}

// M of the curves: the entry count times 0.439453125, truncated.
long CurveScale(int32_t bits) { return static_cast<long>((1L << bits) * 0.439453125); }

}  // namespace

void MakeNormalToneCurve(uint16_t* table, int32_t bits, bool mode3Form) {
  if (!table || !ValidBits(bits)) return;
  const NormalForm& f = kNormalForms[mode3Form ? 1 : 0];
  // The scale is 1800 at 12 bits and 28800 at 16, so x is the same at matching positions of both
  // table sizes. It runs past 1: the last 12-bit entry has x = 2.275, where the normal curves
  // saturate at 65535.
  const long n = 1L << bits, m = CurveScale(bits);
  const long k1 = static_cast<long>(f.t1 * m), k2 = static_cast<long>(f.t2 * m);
  for (long i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / m;
    double v;
    if (i < k1) {
      v = ((f.c3 * x + f.c2) * x + f.c1) * x + f.c0;
    } else if (i < k2) {
      v = f.a * std::pow(x, f.g) + f.b;
    } else {
      // Both forms start this piece above their offset (0.41 against 0.21, 0.4575 against 0.3075),
      // so pow never gets a negative base. Changed constants must keep that order.
      v = f.a2 * std::pow(x - f.o, f.g2) + f.b2;
    }
    table[i] = Entry(v * 56320.0);
  }
}

void MakeContrastToneCurve(uint16_t* table, int32_t bits, bool high) {
  if (!table || !ValidBits(bits)) return;
  const ContrastForm& f = kContrastForms[high ? 1 : 0];
  const long n = 1L << bits, m = CurveScale(bits);
  const long k1 = static_cast<long>(f.linearEnd * m), k2 = static_cast<long>(f.powerEnd * m);
  for (long i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / m;
    double v;
    if (i < k1) {
      // The linear slope already yields output units, whereas the normal curve is scaled by 56320
      // at the end. For low contrast at 12 bits, entry 18 is 18 * 169620 / 1800 = 1696.
      v = i * f.linearSlope / m;
    } else if (i < k2) {
      v = (f.a * std::pow(x, f.g) + f.b) * f.scale;
    } else {
      v = std::pow(x - f.o, f.g2) * f.scale2;
    }
    table[i] = Entry(v);
  }
}

void MakeNormalToneCurveFor(uint16_t* table, int32_t bits, const ImageProperties* properties) {
  bool mode3 = false;
  // A nonzero mode in the exposure record decides alone: 1 there gives form 0 even when the
  // camera's own mode is 3.
  if (properties && properties->m_exposurePresent && properties->m_exposure &&
      properties->m_exposure->m_colourMode != 0) {
    mode3 = properties->m_exposure->m_colourMode == 4;
  } else if (properties) {
    uint32_t mode = 0;
    mode3 = ZrReadInfoU32(properties->m_info, zrkey::kColourMode, &mode) && mode == 3;
  }
  MakeNormalToneCurve(table, bits, mode3);
}

bool ParseCustomToneCurve(CZrLutGroup* group, const uint8_t* block) {
  if (!group || !block) return false;
  group->ResetAll(1);
  CZrLutChannelBase* base = group->GetChannel(0);
  if (!base || base->IsHueChannel()) return false;
  CZrLutChannel* master = static_cast<CZrLutChannel*>(base);
  if (block[0] != 'I' || (block[1] != '_' && block[1] != 0x10)) return false;
  const uint32_t count = block[8];
  if (count < 2 || count > 20) {
    group->ResetAll(1);
    return false;
  }
  master->Reset(1, 0);
  // Points are byte pairs from offset 9 on, input before output, scaled to 0..1. The limit of 20
  // points makes byte 48 the last one read.
  for (uint32_t i = 0; i < count; ++i)
    master->AddPoint(block[9 + 2 * i] / 255.0, block[10 + 2 * i] / 255.0);
  const ZrLutParams& p = master->Params();
  // Each black level is held 0.01 below the channel's present white, then each white at least 0.01
  // above that black, so the ranges cannot collapse or invert. With a present white of 1, input
  // bytes 200 and 100 become 0.784 and 0.794.
  const double inputBlack = std::min(block[2] / 255.0, p.inputWhite - 0.01);
  const double inputWhite = std::max(block[3] / 255.0, inputBlack + 0.01);
  const double outputBlack = std::min(block[4] / 255.0, p.outputWhite - 0.01);
  const double outputWhite = std::max(block[5] / 255.0, outputBlack + 0.01);
  master->SetLevels(inputBlack, inputWhite, outputBlack, outputWhite);
  // Byte 6 holds the whole part and byte 7 the hundredths: 1 and 20 give 1.20. Points and levels
  // are already set here, so a refused gamma has to reset the group again.
  const double gamma = block[7] * 0.01 + block[6];
  if (gamma < kGammaMin || gamma > kGammaMax) {
    group->ResetAll(1);
    return false;
  }
  master->SetGamma(gamma);
  return true;
}

void MakeCustomToneCurve(const ImageProperties* properties, uint16_t* table, int32_t bits) {
  if (!table || !ValidBits(bits)) return;
  // Held to the end because MakeNormalToneCurveFor reads the metadata and relies on its caller for
  // the lock.
  CZrPropertiesMutex::CGuard guard;
  std::vector<uint8_t> block;
  try {
    block.resize(kCustomCurveBytes);
  } catch (...) {
    MakeNormalToneCurveFor(table, bits, properties);
    return;
  }
  if (!properties ||
      !ZrReadInfoRecord(properties->m_info, zrkey::kCustomCurve, kCustomCurveType, kCustomCurveBytes, block.data())) {
    MakeNormalToneCurveFor(table, bits, properties);
    return;
  }
  std::unique_ptr<CZrLutGroup> group(new (std::nothrow) CZrLutGroup());
  const long n = 1L << bits;
  std::unique_ptr<uint16_t[]> normal(new (std::nothrow) uint16_t[static_cast<size_t>(n)]);
  if (!group || !normal || !ParseCustomToneCurve(group.get(), block.data())) {
    MakeNormalToneCurveFor(table, bits, properties);
    return;
  }
  MakeNormalToneCurveFor(normal.get(), bits, properties);
  // The cast holds because ParseCustomToneCurve has refused a group whose channel 0 is missing or
  // a hue channel.
  CZrLutChannel* master = static_cast<CZrLutChannel*>(group->GetChannel(0));
  master->SetBaseTable(normal.get(), 2, static_cast<int32_t>(n), 65536, 0);
  master->GenerateLut(table, 2, static_cast<int32_t>(n), 65536, 0.0, 1.0, 0xBC, 1.0);
}
