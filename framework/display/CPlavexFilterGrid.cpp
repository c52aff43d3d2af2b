/*
 * Fills each tile with its source's pixels reduced to 8-bit RGB and then paints grid lines over
 * them. The setters store colour, interval and assumed image and share one change routine, which
 * marks the filter dirty and can tell the destinations to redraw. Tile processing turns the
 * interval into a step in source pixels and draws the vertical, then the horizontal lines with
 * that one step. Lines are placed from the middle of the whole image, not from the tile, so that
 * neighbouring tiles meet without a break.
 */
#include "framework/display/CPlavexFilterGrid.h"

#include <cmath>
#include <cstring>

#include "framework/display/DisplaySourceRows.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

const long kCode = PLAVEX_FOURCC('g', 'r', 'i', 'd');
// Positions beyond this lie outside any image and are not drawn.
const double kFar = 4.0e15;

}  // namespace

// The starting colour 1, 1, 1 and interval 0 differ from the defaults set in the body; with equal
// values the setters would return early and skip Changed().
CPlavexFilterGrid::CPlavexFilterGrid(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1),
      m_nRed(1),
      m_nGreen(1),
      m_nBlue(1),
      m_dInterval(0.0),
      m_nUnit(0),
      m_nSubdivisions(0),
      m_nAssumedWidth(0),
      m_nAssumedHeight(0),
      m_dAssumedResolution(0.0) {
  // Through the setters, as the defaults are set (no source, no notification).
  IPlavexError* err = SetGridColor(0, 0, 0, false);
  if (err) err->Release();
  err = SetGridInterval(1.0, kUnitInches, 3, false);
  if (err) err->Release();
}

CPlavexFilterGrid::~CPlavexFilterGrid() {}

long CPlavexFilterGrid::GetFilterCode() const { return kCode; }
const char* CPlavexFilterGrid::GetFilterDescription() const { return "Show Grid"; }

IPlavexError* CPlavexFilterGrid::Changed(bool notify) {
  // Marked before the early return, so a change is recorded even when nobody is notified of it.
  m_bDirty = true;
  if (!notify || !m_bEnabled || m_nSources <= 0 || !m_ppSources[0]) return nullptr;
  long w = 0, h = 0;
  IPlavexError* err = m_ppSources[0]->GetSize(&w, &h);
  if (err) return PLAVEX_ADD(kCode, err);
  // One setting can move or recolour lines anywhere, so the whole source rectangle is reported.
  PlavexRect all = {0, 0, w, h};
  return PLAVEX_ADD(kCode, SendNotification(IPlavexDataDestination::kNotifyData, &all));
}

IPlavexError* CPlavexFilterGrid::SetGridColor(unsigned char red, unsigned char green, unsigned char blue,
                                              bool notify) {
  if (red == m_nRed && green == m_nGreen && blue == m_nBlue) return nullptr;
  m_nRed = red;
  m_nGreen = green;
  m_nBlue = blue;
  return Changed(notify);
}

IPlavexError* CPlavexFilterGrid::GetGridColor(unsigned char* red, unsigned char* green, unsigned char* blue) const {
  if (red) *red = m_nRed;
  if (green) *green = m_nGreen;
  if (blue) *blue = m_nBlue;
  return nullptr;
}

IPlavexError* CPlavexFilterGrid::SetGridInterval(double interval, long unit, long subdivisions, bool notify) {
  if (interval == m_dInterval && unit == m_nUnit && subdivisions == m_nSubdivisions) return nullptr;
  m_dInterval = interval;
  m_nUnit = unit;
  m_nSubdivisions = subdivisions;
  return Changed(notify);
}

IPlavexError* CPlavexFilterGrid::GetGridInterval(double* interval, long* unit, long* subdivisions) const {
  if (interval) *interval = m_dInterval;
  if (unit) *unit = m_nUnit;
  if (subdivisions) *subdivisions = m_nSubdivisions;
  return nullptr;
}

IPlavexError* CPlavexFilterGrid::SetAssumedImageSize(long width, long height, double resolution, bool notify) {
  if (width == m_nAssumedWidth && height == m_nAssumedHeight && resolution == m_dAssumedResolution) return nullptr;
  m_nAssumedWidth = width;
  m_nAssumedHeight = height;
  m_dAssumedResolution = resolution;
  return Changed(notify);
}

IPlavexError* CPlavexFilterGrid::GetAssumedImageSize(long* width, long* height, double* resolution) const {
  if (width) *width = m_nAssumedWidth;
  if (height) *height = m_nAssumedHeight;
  if (resolution) *resolution = m_dAssumedResolution;
  return nullptr;
}

// The interval is divided by the number of units in an inch: 25.4 mm at a resolution of 300 gives
// 25.4 / 25.4 * 300 = 300 pixels. An interval in pixels does not depend on the resolution.
double CPlavexFilterGrid::GetGridIntervalInPixels(double resolution) const {
  double perInch = 1.0;
  switch (m_nUnit) {
    case kUnitPixels: return m_dInterval;
    case kUnitCentimetres: perInch = 2.54; break;
    case kUnitMillimetres: perInch = 25.4; break;
    case kUnitPicas: perInch = 6.0; break;
    case kUnitPoints: perInch = 72.0; break;
    default: break;
  }
  return m_dInterval / perInch * resolution;
}

IPlavexError* CPlavexFilterGrid::GetFilteredColorSpace(const IPlavexDataSource**, long, long* colorSpace) const {
  *colorSpace = plavex::kCsRgb8;
  return nullptr;
}

IPlavexError* CPlavexFilterGrid::FilterColorSpace(const IPlavexDataSource* source,
                                                  IPlavexDataDestination::ChangeColorSpace* change) {
  if (!m_bEnabled) return PLAVEX_ADD(kCode, CPlavexFilterBase::FilterColorSpace(source, change));
  // While enabled the output stays 8-bit RGB whatever the source changes to, so destinations hear
  // of new data, not of a new colour space.
  return Changed(true);
}

void CPlavexFilterGrid::DrawLines(BYTE* data, long rowBytes, const PlavexRect& tileRect, const PlavexRect& area,
                                  long size, double step, long d, bool columns) const {
  // Positions run along the axis the lines cross; the other axis decides the
  // dashes and dots.
  const long lo = columns ? area.left : area.top;
  const long hi = columns ? area.right : area.bottom;
  const long olo = columns ? area.top : area.left;
  const long ohi = columns ? area.bottom : area.right;
  const long half = size / 2;
  // With size 1000 and step 300, half is 500, n is 3 and k runs from -2 to 1, giving lines at
  // -100, 200, 500 and 800. The line at -100 is not visible, but its subdivisions reach into the
  // image.
  long n = static_cast<long>(std::trunc(size / step)) | 1;
  long kFirst = -(n / 2 + 1), kLast = n / 2;
  // Only the lines whose interval can reach the area.
  double kLo = std::floor((lo - half) / step) - 2, kHi = std::ceil((hi - half) / step) + 1;
  // Bounds are compared as double and cast only when they narrow the range. With size 10000, step
  // 300 and an area from 0 to 256, k shrinks from -17..16 to -17..-14.
  if (kLo > kFirst) kFirst = static_cast<long>(kLo);
  if (kHi < kLast) kLast = static_cast<long>(kHi);

  // There is no bounds check: callers keep pos and o within area, which must lie inside the locked
  // tile.
  auto paint = [&](long pos, long o) {
    long x = columns ? pos : o, y = columns ? o : pos;
    BYTE* p = data + (y - tileRect.top) * rowBytes + (x - tileRect.left) * 3;
    p[0] = m_nRed;
    p[1] = m_nGreen;
    p[2] = m_nBlue;
  };
  for (long k = kFirst; k <= kLast; ++k) {
    // Truncation toward zero puts lines k and -k at the same distance from the centre line.
    const double base = std::trunc(k * step);
    if (std::fabs(base) > kFar) continue;  // far outside any image
    const long long pos = static_cast<long long>(base) + half;
    if (pos >= lo && pos < hi) {
      // o is an image coordinate, so the pattern of three pixels drawn and one left out runs on
      // across tile borders.
      for (long o = olo; o < ohi; ++o)
        if (k == 0 || (o % 4) != 0) paint(static_cast<long>(pos), o);
    }
    if (d < 2) continue;
    // Subdivisions of this interval that can fall into the area.
    long jFirst = 1;
    // Starts two below the estimate, so that rounding cannot skip a line; the test against lo
    // drops the surplus.
    double jEst = std::floor((lo - static_cast<double>(pos)) * d / step) - 2;
    if (jEst > jFirst) jFirst = static_cast<long>(jEst);
    for (long j = jFirst; j < d; ++j) {
      const double js = std::trunc(j * step);
      if (js > kFar) break;
      // Adding d / 2 rounds to the nearest pixel: a step of 25 in 2 parts puts the dotted line (25
      // + 1) / 2 = 13 pixels after pos.
      const long long sub = pos + (static_cast<long long>(js) + d / 2) / d;
      if (sub >= hi) break;
      if (sub < lo) continue;
      for (long o = olo; o < ohi; ++o)
        if ((o % 4) == 0) paint(static_cast<long>(sub), o);
    }
  }
}

IPlavexError* CPlavexFilterGrid::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource* const* sources = m_ppSources;
  long count = m_nSources;
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  PlavexRect area;
  if (!zrdisplay::TileWork(tile, &area)) return nullptr;
  if (count <= 0 || !sources || !sources[0]) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  const IPlavexDataSource* source = sources[0];
  // The grid is laid out over the filter's own source (the processed one
  // when the filter has none).
  const IPlavexDataSource* own = (m_nSources > 0 && m_ppSources[0]) ? m_ppSources[0] : source;
  PlavexRect tileRect;
  IPlavexError* err = tile->GetRect(&tileRect);
  if (err) return PLAVEX_ADD(kCode, err);
  long W = 0, H = 0, in = 0;
  if ((err = own->GetSize(&W, &H)) != nullptr) return PLAVEX_ADD(kCode, err);
  if ((err = source->GetColorSpace(&in)) != nullptr) return PLAVEX_ADD(kCode, err);
  // Checked before Lock(), so that this error has nothing to unlock.
  if (in != plavex::kCsRgb8 && in != plavex::kCsRgb16 && in != plavex::kCsGrey8 && in != plavex::kCsGrey16)
    return IPlavexError::Add(nullptr, kCode, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  long rowBytes = 0;
  if ((err = tile->GetRowBytes(&rowBytes)) != nullptr) return PLAVEX_ADD(kCode, err);
  void* locked = nullptr;
  if ((err = tile->Lock(&locked, nullptr)) != nullptr) return PLAVEX_ADD(kCode, err);
  BYTE* data = static_cast<BYTE*>(locked);

  err = zrdisplay::ForEachSourceRow(source, area, GetBitsPerPixel(in) / 8, data, tileRect, rowBytes, 3, kCode,
                                    [in](const BYTE* s, BYTE* d, long, long, long n) {
                                      switch (in) {
                                        case plavex::kCsRgb8: std::memcpy(d, s, static_cast<size_t>(n) * 3); break;
                                        case plavex::kCsGrey8:
                                          for (long i = 0; i < n; ++i) d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = s[i];
                                          break;
                                        case plavex::kCsGrey16:
                                          // High byte of each host-order sample.
                                          for (long i = 0; i < n; ++i) {
                                            uint16_t v;
                                            // memcpy allows for a row that is not aligned for
                                            // 16-bit access. 0x80FF becomes 0x80: the low byte is
                                            // dropped, not rounded.
                                            std::memcpy(&v, s + 2 * i, 2);
                                            d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = static_cast<BYTE>(v >> 8);
                                          }
                                          break;
                                        default:
                                          for (long i = 0; i < 3 * n; ++i) {
                                            uint16_t v;
                                            std::memcpy(&v, s + 2 * i, 2);
                                            d[i] = static_cast<BYTE>(v >> 8);
                                          }
                                          break;
                                      }
                                    });

  if (!err) {
    // Interval in source pixels; an interval below 5 pixels is doubled until
    // it reaches 5. Without a finite positive step there are no lines.
    const double I = GetGridIntervalInPixels(m_dAssumedResolution) * W / m_nAssumedWidth;
    // One inch on an assumed image 3000 wide at 300 per inch is 300 pixels, which becomes 100 on a
    // source 1000 wide. With no assumed image set, the division is 0 / 0, a NaN, and stops here.
    if (std::isfinite(I) && I > 0.0) {
      // An interval of 3 has log2(5 / 3) = 0.74, rounded up to one doubling, so the step is 6.
      const double s = I * std::exp2(std::ceil(std::fmax(0.0, std::log2(5.0 / I))));
      if (std::isfinite(s) && s > 0.0) {
        // Keeps the parts about 10 pixels wide or more: a step of 25 allows 2 even if 3 are set, a
        // step of 100 allows all 3. Below 2, DrawLines() draws no dotted lines.
        double dd = std::trunc(s * 0.1);
        if (dd < 1.0) dd = 1.0;
        long d = dd > static_cast<double>(m_nSubdivisions) ? m_nSubdivisions : static_cast<long>(dd);
        DrawLines(data, rowBytes, tileRect, area, W, s, d, true);
        DrawLines(data, rowBytes, tileRect, area, H, s, d, false);
      }
    }
  }
  // Runs after a failed copy too, as the tile is still locked; only a tile without errors is
  // validated.
  IPlavexError* unlock = tile->Unlock();
  if (unlock) err = IPlavexError::AddWorker(err, kCode, __LINE__, unlock);
  if (!err) err = tile->Validate();
  return PLAVEX_ADD(kCode, err);
}
