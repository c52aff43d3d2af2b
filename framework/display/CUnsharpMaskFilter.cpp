#include "framework/display/CUnsharpMaskFilter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "framework/CSourcePixelCursor.h"
#include "zrwin/windows.h"

namespace {

const long kCode = PLAVEX_FOURCC('u', 's', 'm', ' ');

// -1 until probed; then 0 or 1 for the rest of the process (tests may switch).
int s_nMmx = -1;

bool RadiusOk(double r) { return r > 0.0 && r <= CUnsharpMaskFilter::kMaxRadius; }

// Clamped to 0..65535 and rounded down.
inline long ClampFloor(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 65535.0) return 65535;
  return static_cast<long>(v);
}

void StoreRow8(const double* values, BYTE* dst, long count, long step, long channel) {
  dst += channel;
  for (long i = 0; i < count; ++i, dst += step) *dst = static_cast<BYTE>(ClampFloor(values[i]) >> 8);
}

void StoreRow16(const double* values, uint16_t* dst, long count, long step, long channel) {
  dst += channel;
  for (long i = 0; i < count; ++i, dst += step) *dst = static_cast<uint16_t>(ClampFloor(values[i]));
}

}  // namespace

void CUnsharpMaskFilter::DetectCpuFeatures() {
  if (s_nMmx < 0) s_nMmx = zrwin::CpuHasMMX() ? 1 : 0;
}
bool CUnsharpMaskFilter::IsMmxEnabled() {
  DetectCpuFeatures();
  return s_nMmx == 1;
}
void CUnsharpMaskFilter::SetMmxEnabled(bool on) { s_nMmx = on ? 1 : 0; }

CUnsharpMaskFilter::CUnsharpMaskFilter(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1),
      m_dRangeStart(0.0),
      m_dRangeStartFeather(0.0),
      m_dRangeEnd(1.0),
      m_dRangeEndFeather(0.0),
      m_dRadiusX(1.0),
      m_dRadiusY(1.0),
      m_dThreshold(0.0),
      m_dParabolicPower(2.0),
      m_nPlaneMask(-1),
      m_nMaskMethod(0),
      m_dPower(1.0),
      m_bAffectNoise(true),
      m_dScaledThreshold(0.0),
      m_dCappedPower(1.0),
      m_bKernelDirty(true) {
  DetectCpuFeatures();
}

CUnsharpMaskFilter::~CUnsharpMaskFilter() {}

long CUnsharpMaskFilter::GetFilterCode() const { return kCode; }
const char* CUnsharpMaskFilter::GetFilterDescription() const { return "Unsharp Mask"; }

IPlavexError* CUnsharpMaskFilter::Changed(bool notify, long line) {
  m_bDirty = true;
  if (!notify || !m_bEnabled || m_nSources <= 0 || !m_ppSources[0]) return nullptr;
  long w = 0, h = 0;
  IPlavexError* err = m_ppSources[0]->GetSize(&w, &h);
  if (err) return IPlavexError::Add(nullptr, kCode, line, err);
  PlavexRect all = {0, 0, w, h};
  return IPlavexError::Add(nullptr, kCode, line, SendNotification(IPlavexDataDestination::kNotifyData, &all));
}

IPlavexError* CUnsharpMaskFilter::SetRadii(double x, double y, bool notify) {
  if (x == m_dRadiusX && y == m_dRadiusY) return nullptr;
  if (!RadiusOk(x) || !RadiusOk(y)) return PLAVEX_NEW(kCode, 0, kPlavexErrParameter);
  m_dRadiusX = x;
  m_dRadiusY = y;
  m_bKernelDirty = true;
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetRadius(double r, bool notify) { return PLAVEX_ADD(kCode, SetRadii(r, r, notify)); }

IPlavexError* CUnsharpMaskFilter::SetPower(double power, bool notify) {
  if (power == m_dPower) return nullptr;
  m_dPower = power;
  m_dCappedPower = power < 1.0 ? power : 1.0;
  m_bKernelDirty = true;
  m_bPassThrough = m_nPlaneMask == 0 || (power >= -1e-10 && power <= 1e-10);
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetThreshold(double t, bool notify) {
  if (t == m_dThreshold) return nullptr;
  m_dThreshold = t;
  m_dScaledThreshold = t * 257.0;
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetAffectNoise(bool on, bool notify) {
  if (on == m_bAffectNoise) return nullptr;
  m_bAffectNoise = on;
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetMaskMethod(long method, bool notify) {
  if (method == m_nMaskMethod) return nullptr;
  m_nMaskMethod = method;
  m_bKernelDirty = true;
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetParabolicPower(double p, bool notify) {
  if (p == m_dParabolicPower) return nullptr;
  m_dParabolicPower = p;
  if (m_nMaskMethod != CUnsharpMaskKernel::kParabolic) return nullptr;
  m_bKernelDirty = true;
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetPlaneMask(long mask, bool notify) {
  if (mask == m_nPlaneMask) return nullptr;
  m_nPlaneMask = mask;
  m_bPassThrough = mask == 0 || (m_dPower >= -1e-10 && m_dPower <= 1e-10);
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetRange(double a, double b, double c, double d, bool notify) {
  if (a == m_dRangeStart && b == m_dRangeStartFeather && c == m_dRangeEnd && d == m_dRangeEndFeather) return nullptr;
  m_dRangeStart = a;
  m_dRangeStartFeather = b;
  m_dRangeEnd = c;
  m_dRangeEndFeather = d;
  m_range.Prepare(a, b, c, d);
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::GetRadii(double* x, double* y) const {
  if (x) *x = m_dRadiusX;
  if (y) *y = m_dRadiusY;
  return nullptr;
}

IPlavexError* CUnsharpMaskFilter::GetRange(double* a, double* b, double* c, double* d) const {
  if (a) *a = m_dRangeStart;
  if (b) *b = m_dRangeStartFeather;
  if (c) *c = m_dRangeEnd;
  if (d) *d = m_dRangeEndFeather;
  return nullptr;
}

double CUnsharpMaskFilter::GetValue(double dx, double dy) const {
  return CUnsharpMaskKernel::ShapeValue(m_nMaskMethod, m_dRadiusX, m_dRadiusY, m_dParabolicPower, dx, dy);
}

IPlavexError* CUnsharpMaskFilter::GenerateKernel() {
  IPlavexError* err =
      m_kernel.Generate(m_nMaskMethod, m_dRadiusX, m_dRadiusY, m_dParabolicPower, IsMmxEnabled(), kCode);
  if (err) return err;
  m_bKernelDirty = false;
  return nullptr;
}

IPlavexError* CUnsharpMaskFilter::FilterData(const IPlavexDataSource* source, PlavexRect* rect) {
  if (!rect || !source) return PLAVEX_NEW(kCode, 0, kPlavexErrParameter);
  long w = 0, h = 0;
  IPlavexError* err = source->GetSize(&w, &h);
  if (err) return PLAVEX_ADD(kCode, err);
  PlavexRect r = *rect;
  if (m_bEnabled) {
    long ex, ey;
    if (m_nMaskMethod == CUnsharpMaskKernel::kGaussian) {
      ex = static_cast<long>(std::ceil((m_dRadiusX + 1.0) * 3.0));
      ey = static_cast<long>(std::ceil((m_dRadiusY + 1.0) * 3.0));
    } else {
      ex = static_cast<long>(std::ceil(m_dRadiusX));
      ey = static_cast<long>(std::ceil(m_dRadiusY));
    }
    r.left = r.left - ex > 0 ? r.left - ex : 0;
    r.top = r.top - ey > 0 ? r.top - ey : 0;
    r.right = r.right + ex < w ? r.right + ex : w;
    r.bottom = r.bottom + ey < h ? r.bottom + ey : h;
  }
  return PLAVEX_ADD(kCode, CPlavexFilterBase::FilterData(source, &r));
}

template <typename T, int C, int Widen>
IPlavexError* CUnsharpMaskFilter::LoadRow(CSourcePixelCursor& cursor, long y, long x0, long count, long width,
                                          uint16_t* const* planes) {
  auto widen = [](const BYTE* p, long c) -> uint16_t {
    if (sizeof(T) == 1) return static_cast<uint16_t>(p[c] * Widen);
    uint16_t v;
    std::memcpy(&v, p + 2 * c, 2);
    return v;
  };
  const long bpp = C * static_cast<long>(sizeof(T));
  IPlavexError* err = nullptr;
  long x = x0 + count - 1;  // filled from the right end to the left end
  if (x >= width) {
    if ((err = cursor.MoveTo(width - 1, y)) != nullptr) return PLAVEX_ADD(kCode, err);
    const BYTE* p = cursor.GetPixelPtr();
    if (!p) return PLAVEX_NEW(kCode, 0, kPlavexErrNoSource);
    const long stop = x0 > width ? x0 : width;
    for (long c = 0; c < C; ++c) {
      const uint16_t v = widen(p, c);
      for (long xi = x; xi >= stop; --xi) planes[c][xi - x0] = v;
    }
    x = stop - 1;
  }
  const long inside = x0 > 0 ? x0 : 0;
  while (x >= inside) {
    if ((err = cursor.MoveTo(x, y)) != nullptr) return PLAVEX_ADD(kCode, err);
    const BYTE* p = cursor.GetPixelPtr();
    if (!p) return PLAVEX_NEW(kCode, 0, kPlavexErrNoSource);
    long run = cursor.m_nLeft + 1;
    if (run > x - inside + 1) run = x - inside + 1;
    for (long i = 0; i < run; ++i, p -= bpp)
      for (long c = 0; c < C; ++c) planes[c][x - i - x0] = widen(p, c);
    x -= run;
  }
  if (x >= x0) {
    if ((err = cursor.MoveTo(0, y)) != nullptr) return PLAVEX_ADD(kCode, err);
    const BYTE* p = cursor.GetPixelPtr();
    if (!p) return PLAVEX_NEW(kCode, 0, kPlavexErrNoSource);
    for (long c = 0; c < C; ++c) {
      const uint16_t v = widen(p, c);
      for (long xi = x; xi >= x0; --xi) planes[c][xi - x0] = v;
    }
  }
  return nullptr;
}

template <typename T, int C, int Widen, bool Hue, bool LightOnly>
IPlavexError* CUnsharpMaskFilter::SharpenTile(IPlavexTile* tile, const PlavexRect& area,
                                              const IPlavexDataSource* source) {
  long w = 0, hImg = 0;
  IPlavexError* err = source->GetSize(&w, &hImg);
  if (err) return PLAVEX_ADD(kCode, err);
  PlavexRect tileRect;
  if ((err = tile->GetRect(&tileRect)) != nullptr) return PLAVEX_ADD(kCode, err);
  long rowBytes = 0;
  if ((err = tile->GetRowBytes(&rowBytes)) != nullptr) return PLAVEX_ADD(kCode, err);

  CSourcePixelCursor cursor(0, source, 4);
  if ((err = cursor.Locate(area.left, area.top)) != nullptr) return PLAVEX_ADD(kCode, err);
  void* locked = nullptr;
  if ((err = tile->Lock(&locked, nullptr)) != nullptr) return PLAVEX_ADD(kCode, err);

  const long W = area.right - area.left;
  const long h = m_kernel.HalfSize();
  const long n = 2 * h + 1;
  const long L = W + 2 * h + 3;
  const long P = (L * 2 + 7) / 8 * 8 / 2;
  // The eight-lane sums read a few samples past a row's end (they meet zero
  // weights); the slack keeps the last row's reads inside the block.
  const size_t windowSamples = static_cast<size_t>(P) * n * C + 16;
  uint16_t* window = new (std::nothrow) uint16_t[windowSamples];
  if (window) std::memset(window, 0, windowSamples * sizeof(uint16_t));
  double* values = new (std::nothrow) double[W > 0 ? W : 1];
  double* blurs = new (std::nothrow) double[W + 4];
  uint64_t* boxes = new (std::nothrow) uint64_t[2 * static_cast<size_t>(L)];
  const uint16_t** rows = new (std::nothrow) const uint16_t*[n];
  if (!window || !values || !blurs || !boxes || !rows) err = PLAVEX_NEW(kCode, 0, kPlavexErrNoMemory);
  const bool fullRange = m_range.IsFull();

  const long bpp = C * static_cast<long>(sizeof(T));
  BYTE* dstRow = static_cast<BYTE*>(locked) + (area.top - tileRect.top) * rowBytes + (area.left - tileRect.left) * bpp;
  long oldest = 0;  // ring slot of the oldest window row
  const bool mmx = m_kernel.IsMmx();
  const bool box = m_kernel.IsBox();
  const double blurFactor = m_kernel.BlurFactor();
  const double t = m_dScaledThreshold;

  for (long y = area.top - 2 * h; y < area.bottom && !err; ++y) {
    // The newest row takes the slot of the oldest, which scrolls out.
    uint16_t* planes[C];
    for (long c = 0; c < C; ++c) planes[c] = window + static_cast<size_t>(c) * P * n + static_cast<size_t>(oldest) * P;
    if ((err = LoadRow<T, C, Widen>(cursor, y + h, area.left - h, L, w, planes)) != nullptr) break;
    oldest = (oldest + 1) % n;
    if (y < area.top) continue;

    for (long c = 0; c < C; ++c) {
      const uint16_t* plane = window + static_cast<size_t>(c) * P * n;
      for (long r = 0; r < n; ++r) rows[r] = plane + static_cast<size_t>((oldest + r) % n) * P;
      const uint16_t* centre = rows[h] + h;
      const bool selected = LightOnly ? (c == 0 && (m_nPlaneMask & 1)) : ((m_nPlaneMask >> c) & 1);
      if (!selected) {
        if (sizeof(T) == 1) {
          for (long j = 0; j < W; ++j) dstRow[j * C + c] = static_cast<BYTE>(centre[j] >> 8);
        } else {
          uint16_t* d16 = reinterpret_cast<uint16_t*>(dstRow);
          for (long j = 0; j < W; ++j) d16[j * C + c] = centre[j];
        }
        continue;
      }
      const uint16_t* hueRow = Hue ? (window + static_cast<size_t>(2) * P * n + static_cast<size_t>((oldest + h) % n) * P + h) : nullptr;
      const uint16_t* chromaRow = Hue ? (window + static_cast<size_t>(1) * P * n + static_cast<size_t>((oldest + h) % n) * P + h) : nullptr;
      // Blurred values of the row.
      if (box) {
        CUnsharpMaskKernel::BoxSumRow(rows, n, W, boxes, boxes + L);
        for (long j = 0; j < W; ++j) blurs[j] = static_cast<double>(boxes[L + j]) * blurFactor;
      } else {
        for (long g = 0; g * 4 < W; ++g) {
          uint32_t sums[4];
          if (mmx)
            m_kernel.WeightedSum4Mmx(rows, 4 * g, sums);
          else
            m_kernel.WeightedSum4(rows, 4 * g, sums);
          for (long m = 0; m < 4; ++m) blurs[4 * g + m] = static_cast<double>(sums[m]) * blurFactor;
        }
      }
      for (long j = 0; j < W; ++j) {
        const double o = centre[j];
        double weight = 1.0;
        if (!fullRange) {
          const bool inRange = Hue ? m_range.HueWeight(hueRow[j], chromaRow[j], &weight)
                                   : m_range.ToneWeight(centre[j], &weight);
          if (!inRange) {
            values[j] = o;
            continue;
          }
        }
        double d = o - blurs[j];
        double p = m_dPower;
        if (t > 0.0) {
          const double X0 = m_bAffectNoise ? -d : 0.0;
          if (d < 0.0) {
            if (m_bAffectNoise && d + t > 0.0) p = m_dCappedPower;
            d = d + t < X0 ? d + t : X0;
          } else {
            if (m_bAffectNoise && d - t < 0.0) p = m_dCappedPower;
            d = d - t > X0 ? d - t : X0;
          }
        }
        values[j] = weight * p * d + o;
      }
      if (sizeof(T) == 1)
        StoreRow8(values, dstRow, W, C, c);
      else
        StoreRow16(values, reinterpret_cast<uint16_t*>(dstRow), W, C, c);
    }
    dstRow += rowBytes;
  }

  delete[] rows;
  delete[] boxes;
  delete[] blurs;
  delete[] values;
  delete[] window;
  IPlavexError* unlock = tile->Unlock();
  if (unlock) err = IPlavexError::AddWorker(err, kCode, __LINE__, unlock);
  return err;
}

IPlavexError* CUnsharpMaskFilter::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource* const* sources = m_ppSources;
  long count = m_nSources;
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  PlavexRect area;
  if (!tile->GetInvalidRect(&area) || area.right <= area.left || area.bottom <= area.top) return nullptr;
  if (count <= 0 || !sources || !sources[0]) return PLAVEX_NEW(kCode, 0, kPlavexErrNoSource);
  const IPlavexDataSource* source = sources[0];
  IPlavexError* err = nullptr;
  if (m_bKernelDirty || m_kernel.IsMmx() != IsMmxEnabled()) {
    if ((err = GenerateKernel()) != nullptr) return PLAVEX_ADD(kCode, err);
  }
  long cs = 0;
  if ((err = source->GetColorSpace(&cs)) != nullptr) return PLAVEX_ADD(kCode, err);
  switch (cs) {
    case 0x08020001: err = SharpenTile<uint8_t, 1, 257, false, false>(tile, area, source); break;
    case 0x10020001: err = SharpenTile<uint16_t, 1, 1, false, false>(tile, area, source); break;
    case 0x08060201: err = SharpenTile<uint8_t, 3, 257, false, false>(tile, area, source); break;
    case 0x10060201: err = SharpenTile<uint16_t, 3, 1, false, false>(tile, area, source); break;
    case 0x08060204: err = SharpenTile<uint8_t, 3, 256, false, true>(tile, area, source); break;
    case 0x10060204: err = SharpenTile<uint16_t, 3, 1, false, true>(tile, area, source); break;
    case 0x10060205: err = SharpenTile<uint16_t, 3, 1, false, true>(tile, area, source); break;
    case 0x08060203: err = SharpenTile<uint8_t, 3, 256, true, true>(tile, area, source); break;
    case 0x10060203: err = SharpenTile<uint16_t, 3, 1, true, true>(tile, area, source); break;
    case 0x08080202: err = SharpenTile<uint8_t, 4, 257, false, false>(tile, area, source); break;
    default:
      return IPlavexError::Add(nullptr, kCode, __LINE__, 0, kPlavexErrColorSpace, "Bad source data color space");
  }
  if (err) return PLAVEX_ADD(kCode, err);
  return PLAVEX_ADD(kCode, tile->Validate());
}
