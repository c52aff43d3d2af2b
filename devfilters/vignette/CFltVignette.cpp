/*
 * Corrects a radial brightness falloff with a gain table that covers one quadrant of the image and
 * is mirrored for the other three. The setters store lens, sensor and scale values and mark the
 * table stale. ProcessTile rebuilds it in the preparation step, before the tile is locked, when it
 * is stale or the source size differs. Each row then gets its slice of the table together with the
 * amount, which is not part of the table.
 */
#include "devfilters/vignette/CFltVignette.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "devfilters/single/DevPointTile.h"
#include "devfilters/vignette/VignetteGainCode.h"
#include "devfilters/vignette/VignetteRows.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"
#include "zrwin/windows.h"

namespace {

const long kSrc = CFltVignette::kFilterCode;
const double kDefaultSensorWidth = 23.6, kDefaultSensorHeight = 15.48;
// Radial tables longer than this are not attempted (a pixel scale that
// makes the image diagonal absurd); the build fails as out of memory.
const double kMaxRadialEntries = 1 << 28;

bool Finite(double v) { return std::isfinite(v); }

IPlavexError* BadValue() { return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument); }

// Channels of the accepted colour spaces (8- or 16-bit samples), 0 otherwise.
long Channels(long colorSpace) {
  // The row code receives this count and not the colour space, so spaces with equal counts and
  // sample depth are treated alike.
  switch (static_cast<uint32_t>(colorSpace)) {
    case plavex::kCsGrey8:
    case plavex::kCsGrey16: return 1;
    case plavex::kCsRgb8:
    case plavex::kCsBgr8:
    case plavex::kCsRgb16:
    case plavex::kCsLch16:
    case plavex::kCsLab16:
    case plavex::kCsYcc16: return 3;
    case plavex::kCsCmyk8: return 4;
    default: return 0;
  }
}

}  // namespace

CFltVignette::CFltVignette(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1),
      m_lens{0, 0, 0, 0, 0, 0},
      m_bLensPresent(false),
      m_dSensorDiagonal(0.0),
      m_dSensorWidth(0.0),
      m_dSensorHeight(0.0),
      m_dFNumber(0.0),
      m_dAmount(0.5),
      m_dPixelScale(1.0),
      m_bTableDirty(true),
      m_dLensMaxAperture(1.0),
      m_pQuadrant(nullptr),
      m_nW2(0),
      m_nH2(0),
      m_nBuiltWidth(0),
      m_nBuiltHeight(0),
      m_nTableBuilds(0),
      m_bSse2(zrwin::CpuHasSSE2()) {
  // The sensor fields start at zero, so this counts as a change and sets a diagonal of about
  // 28.22. A constructor cannot return the error, so it is released here.
  IPlavexError* err = SetDefaultSensorSize(false);
  if (err) err->Release();
}

CFltVignette::~CFltVignette() { std::free(m_pQuadrant); }

long CFltVignette::GetFilterCode() const { return kFilterCode; }
const char* CFltVignette::GetFilterDescription() const { return "Vignette"; }

IPlavexError* CFltVignette::Changed(bool tableDirty, bool notify) {
  // The flag is only ever raised here; passing false leaves an earlier request for a rebuild in
  // force.
  if (tableDirty) m_bTableDirty = true;
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, NotifyWholeOutput(notify));
}

IPlavexError* CFltVignette::SetLensData(const uint8_t* record, bool notify) {
  if (!record) {
    if (!m_bLensPresent) return nullptr;
    m_bLensPresent = false;
    return Changed(true, notify);
  }
  // A distance code of 0 puts a stop at infinity: the model has no meaning.
  for (long j = 0; j < 3; ++j)
    if (record[2 * j] == 0) return BadValue();
  // The stored bytes count only while a lens is present: giving the same record again after a null
  // one is a change.
  if (m_bLensPresent && std::memcmp(m_lens, record, kLensRecordBytes) == 0) return nullptr;
  std::memcpy(m_lens, record, kLensRecordBytes);
  m_bLensPresent = true;
  return Changed(true, notify);
}

IPlavexError* CFltVignette::SetSensorDiagonal(double diagonal, bool notify) {
  if (!Finite(diagonal)) return BadValue();
  if (diagonal == m_dSensorDiagonal) return nullptr;
  m_dSensorDiagonal = diagonal;
  // A diagonal alone fixes no width or height. Zeroing them makes a later SetSensorSize with
  // non-zero sides count as a change, even if its diagonal is the same.
  m_dSensorWidth = 0.0;
  m_dSensorHeight = 0.0;
  return Changed(true, notify);
}

IPlavexError* CFltVignette::SetSensorSize(double width, double height, bool notify) {
  if (!Finite(width) || !Finite(height)) return BadValue();
  const double diagonal = std::sqrt(width * width + height * height);
  // Finite sides can still overflow when squared, for example 1e200, so the diagonal is checked
  // too.
  if (!Finite(diagonal)) return BadValue();
  if (width == m_dSensorWidth && height == m_dSensorHeight && diagonal == m_dSensorDiagonal) return nullptr;
  m_dSensorWidth = width;
  m_dSensorHeight = height;
  m_dSensorDiagonal = diagonal;
  return Changed(true, notify);
}

IPlavexError* CFltVignette::SetDefaultSensorSize(bool notify) {
  return PLAVEX_ADD(kSrc, SetSensorSize(kDefaultSensorWidth, kDefaultSensorHeight, notify));
}

IPlavexError* CFltVignette::SetFNumber(double fNumber, bool notify) {
  if (!Finite(fNumber)) return BadValue();
  if (fNumber == m_dFNumber) return nullptr;
  m_dFNumber = fNumber;
  return Changed(true, notify);
}

IPlavexError* CFltVignette::SetAmount(double amount, bool notify) {
  if (!Finite(amount)) return BadValue();
  if (amount == m_dAmount) return nullptr;
  m_dAmount = amount;
  // The table does not depend on the amount, so a new amount redraws the output without a rebuild.
  return Changed(false, notify);
}

IPlavexError* CFltVignette::SetPixelScale(double scale, bool notify) {
  if (!Finite(scale)) return BadValue();
  if (scale == m_dPixelScale) return nullptr;
  m_dPixelScale = scale;
  return Changed(true, notify);
}

IPlavexError* CFltVignette::FilterSize(const IPlavexDataSource* source, IPlavexDataDestination::ChangeSize* change) {
  // Set before the base call, so the table is stale whether or not that call fails.
  m_bTableDirty = true;
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterSize(source, change));
}

IPlavexError* CFltVignette::FilterUpdateAll(const IPlavexDataSource* source) {
  m_bTableDirty = true;
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterUpdateAll(source));
}

IPlavexError* CFltVignette::BuildGainTable(long width, long height) {
  GainSamples samples;
  ComputeGainSamples(m_bLensPresent ? m_lens : nullptr, m_dSensorDiagonal, m_dFNumber, &samples);
  m_dLensMaxAperture = samples.lensMaxAperture;

  const long W2 = (width + 1) / 2, H2 = (height + 1) / 2;
  // The buffer is kept while the half sizes match: widths 5 and 6 both give W2 = 3. Its contents
  // are still recomputed below.
  if (m_pQuadrant && (W2 != m_nW2 || H2 != m_nH2)) {
    std::free(m_pQuadrant);
    m_pQuadrant = nullptr;
  }
  if (!m_pQuadrant) {
    const uint64_t bytes = static_cast<uint64_t>(W2) * static_cast<uint64_t>(H2) * sizeof(uint16_t);
    if (W2 <= 0 || H2 <= 0 || bytes > std::numeric_limits<size_t>::max())
      return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    m_pQuadrant = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(bytes)));
    if (!m_pQuadrant) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    m_nW2 = W2;
    m_nH2 = H2;
  }

  // Radial table: four entries per pixel of radius up to half the diagonal.
  const double s = m_dPixelScale;
  // Converted before multiplying, as the squares of large sizes could overflow a 32-bit long.
  const double w = static_cast<double>(width), h = static_cast<double>(height);
  const double diagonal = std::trunc(std::sqrt(w * w + s * s * h * h));
  // The negated test also refuses an infinite or NaN diagonal, which a huge pixel scale can
  // produce, and keeps the cast to long in range.
  if (!(diagonal * 2.0 + 1.0 <= kMaxRadialEntries)) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  const long D = static_cast<long>(diagonal);
  // For 6000 x 4000 at scale 1.0, D = 7211 and D / 2 = 3605, so L = 14421 and the last index is
  // 14420.
  const long L = 4 * (D / 2) + 1;
  std::vector<uint16_t> radial;
  try {
    radial.resize(static_cast<size_t>(L));
    m_vecGainHigh.resize(static_cast<size_t>(W2) * static_cast<size_t>(H2));
    m_vecGainLow.resize(static_cast<size_t>(W2) * static_cast<size_t>(H2));
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  const double* g = samples.gain;
  for (long e = 0; e < L; ++e) {
    // t stays below 20 because e is less than L, so g[i + 1] reaches g[20] at most. With L =
    // 14421, e = 7000 gives t = 9.708, which lies 0.708 of the way from g[9] to g[10].
    const double t = static_cast<double>(e) * 20.0 / static_cast<double>(L);
    const long i = static_cast<long>(t);
    const double v = g[i] + (t - static_cast<double>(i)) * (g[i + 1] - g[i]);
    radial[static_cast<size_t>(e)] = zrvignette::EncodeGain(v);
  }

  // Quadrant table: distances from the centre lines, half a pixel off when
  // the half size is even.
  std::vector<double> columns(static_cast<size_t>(W2));
  for (long i = 0; i < W2; ++i) {
    const double c = (W2 & 1) ? static_cast<double>(i) : static_cast<double>(i) + 0.5;
    columns[static_cast<size_t>(i)] = c * c;
  }
  const double last = static_cast<double>(L - 1);
  for (long j = 0; j < H2; ++j) {
    const double r = (H2 & 1) ? static_cast<double>(j) : static_cast<double>(j) + 0.5;
    // The vertical distance is stretched by the pixel scale just as the height is in the diagonal,
    // so both use the same radius unit.
    const double rowTerm = s * s * r * r;
    uint16_t* out = m_pQuadrant + static_cast<size_t>(j) * static_cast<size_t>(W2);
    uint16_t* high = m_vecGainHigh.data() + static_cast<size_t>(j) * static_cast<size_t>(W2);
    uint16_t* low = m_vecGainLow.data() + static_cast<size_t>(j) * static_cast<size_t>(W2);
    for (long i = 0; i < W2; ++i) {
      double index = std::trunc(4.0 * std::sqrt(columns[static_cast<size_t>(i)] + rowTerm));
      // Holds the index inside the radial table. At the corner of 6000 x 4000 the radius is
      // 3604.86, giving index 14419, just under the last.
      if (!(index < last)) index = last;
      out[i] = radial[static_cast<size_t>(index)];
      // The two extra tables hold the same gain split in parts and share the quadrant's indexing,
      // so one offset serves all three.
      const uint32_t gain = zrvignette::GainTimes4096(out[i]);
      high[i] = zrvignette::GainHigh(gain);
      low[i] = zrvignette::GainLow(gain);
    }
  }
  // Reached only by a complete build; after a failure, the next tile of the same size tries again.
  m_nBuiltWidth = width;
  m_nBuiltHeight = height;
  m_bTableDirty = false;
  ++m_nTableBuilds;
  return nullptr;
}

IPlavexError* CFltVignette::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  double a = std::trunc(m_dAmount * 8192.0);
  const double aMax = 2147483647.0;
  // The amount becomes a whole number of 1/8192 steps, so 0.5 gives 4096. The limits keep the cast
  // defined where long has 32 bits.
  if (a > aMax) a = aMax;
  if (a < -aMax) a = -aMax;
  const long A = static_cast<long>(a);
  long channels = 0, w = 0, h = 0;
  return zrdevsingle::RunPointTile(
      tile, sources, count, kSrc,
      [&](long colorSpace, long width, long height) -> IPlavexError* {
        channels = Channels(colorSpace);
        if (channels == 0)
          return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
        w = width;
        h = height;
        // A table serves only the size it was built for.
        if (m_bTableDirty || width != m_nBuiltWidth || height != m_nBuiltHeight) return BuildGainTable(width, height);
        return nullptr;
      },
      [&](long colorSpace, const BYTE* src, BYTE* dst, long x, long y, long n) {
        // Table row 0 lies at the centre, and division towards zero mirrors the halves. For h = 8,
        // rows 3 and 4 both give 0, while rows 0 and 7 give -3 and 3, the last of the four table
        // rows.
        const long r = (2 * y + 1 - h) / 2;
        const size_t at = static_cast<size_t>(r < 0 ? -r : r) * static_cast<size_t>(m_nW2);
        const zrvignette::RowJob job = {m_pQuadrant + at, m_vecGainHigh.data() + at, m_vecGainLow.data() + at, x, n, w,
                                        channels, A};
        zrdevsingle::ForSampleDepth(colorSpace, src, dst, x, y, n, [&](auto* s, auto* d, long, long, long) {
          zrvignette::CorrectRow(s, d, job, m_bSse2);
        });
      });
}
