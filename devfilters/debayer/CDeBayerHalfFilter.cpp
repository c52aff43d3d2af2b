#include "devfilters/debayer/CDeBayerHalfFilter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kCode = CDeBayerHalfFilter::kFilterCode;

const uint32_t kMaxRaw = CDeBayerBase::kMaxRaw;
const uint32_t kMaxEncoded = CDeBayerBase::kMaxEncoded;

// A colour's output value per raw index: its curve limited to the 18-bit
// range, shifted down to 16 bits.
void BuildOutputTable(const uint32_t* curve, uint16_t* table) {
  for (uint32_t i = 0; i <= kMaxRaw; ++i)
    table[i] = static_cast<uint16_t>((curve[i] < kMaxEncoded ? curve[i] : kMaxEncoded) >> 2);
}

inline uint32_t Limit(uint32_t raw) { return raw < kMaxRaw ? raw : kMaxRaw; }

// One output row from the cells whose top-left samples are row0[cells[x]]
// (and row1[...] below), for x in [lo, hi). Green on the cell's main
// diagonal when GreenDiagonal, else on the other; red in the cell's first
// row when RedFirst. tables: the output values of red, green, blue.
template <bool GreenDiagonal, bool RedFirst>
void DevelopRow(uint16_t* out, const uint16_t* row0, const uint16_t* row1, const long* cells, long lo, long hi,
                const uint16_t* tables) {
  for (long x = lo; x < hi; ++x, out += 3) {
    const long c = cells[x];
    const uint32_t a00 = row0[c], a01 = row0[c + 1], a10 = row1[c], a11 = row1[c + 1];
    const uint32_t green = GreenDiagonal ? (a00 + a11) / 2 : (a01 + a10) / 2;
    const uint32_t upper = GreenDiagonal ? a01 : a00, lower = GreenDiagonal ? a10 : a11;
    out[0] = tables[Limit(RedFirst ? upper : lower)];
    out[1] = tables[CDeBayerBase::kCurveEntries + Limit(green)];
    out[2] = tables[2 * CDeBayerBase::kCurveEntries + Limit(RedFirst ? lower : upper)];
  }
}

// Asks for bytes from p on to be brought into the cache.
inline void Prefetch(const BYTE* p, long bytes, bool forWriting) {
  for (long b = 0; b < bytes + 64; b += 64) {
    if (forWriting)
      __builtin_prefetch(p + b, 1);
    else
      __builtin_prefetch(p + b, 0);
  }
}

// A locked source tile of the grid row being developed, and the output
// columns [lo, hi) whose cells it holds.
struct SourceTile {
  const BYTE* data = nullptr;
  PlavexRect rect = {0, 0, 0, 0};
  long rowBytes = 0;
  long lo = 0, hi = 0;
};

typedef void (*RowFn)(uint16_t*, const uint16_t*, const uint16_t*, const long*, long, long, const uint16_t*);


bool AcceptedFactor(long f) { return f == 1 || (f > 0 && f % 2 == 0); }

}  // namespace

CDeBayerHalfFilter::CDeBayerHalfFilter(IPlavexManager* manager)
    : CDeBayerBase(manager), m_nFactorX(1), m_nFactorY(1) {}

CDeBayerHalfFilter::~CDeBayerHalfFilter() = default;

long CDeBayerHalfFilter::GetFilterCode() const { return kFilterCode; }
const char* CDeBayerHalfFilter::GetFilterDescription() const {
  return "De-Bayer single resolution standard quality interpolation filter";
}
double CDeBayerHalfFilter::GetHorizontalScale() const { return 1.0 / m_nFactorX; }
double CDeBayerHalfFilter::GetVerticalScale() const { return 1.0 / m_nFactorY; }
long CDeBayerHalfFilter::GetRawColorSpace() const { return plavex::kCsBodyMosaic1; }
IPlavexError* CDeBayerHalfFilter::CheckCFAPattern() { return DerivePhases(kCode); }

void CDeBayerHalfFilter::SetReductionFactors(long horizontal, long vertical) {
  if (AcceptedFactor(horizontal)) m_nFactorX = horizontal;
  if (AcceptedFactor(vertical)) m_nFactorY = vertical;
  m_bDirty = true;
}

IPlavexError* CDeBayerHalfFilter::GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                                        long* colorSpace) const {
  IPlavexError* err = CheckSourceColorSpace(sources, count, kCode);
  if (err) return err;
  *colorSpace = plavex::kCsRgb16;
  return nullptr;
}

IPlavexError* CDeBayerHalfFilter::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  PlavexRect r;
  if (!tile->GetInvalidRect(&r) || r.right <= r.left || r.bottom <= r.top) return nullptr;
  PlavexRect t;
  long outCode = 0, sourceWidth = 0, sourceHeight = 0, tileSize = 0, rowBytes = 0;
  const IPlavexDataSource* first = nullptr;
  IPlavexError* err = tile->GetRect(&t);
  if (!err) err = GetFilteredColorSpace(sources, count, &outCode);
  if (!err) err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetSize(&sourceWidth, &sourceHeight);
  if (!err) err = first->GetTileSize(&tileSize);
  if (!err) err = tile->GetRowBytes(&rowBytes);
  if (!err) err = PrepareChannelCurves();
  if (err) return PLAVEX_ADD(kCode, err);
  // Cells start on even coordinates; with even source tiles a cell never
  // straddles two of them.
  if (tileSize <= 0 || tileSize % 2 != 0) return PLAVEX_NEW(kCode, 0, zrerr::kUnsupported);

  long cropLeft = 0, cropTop = 0;
  GetCropOrigin(&cropLeft, &cropTop);
  std::vector<long> cellX, cellY;
  try {
    cellX.resize(static_cast<size_t>(r.right - r.left));
    cellY.resize(static_cast<size_t>(r.bottom - r.top));
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(kCode, 0, zrerr::kOutOfMemory);
  }
  for (size_t k = 0; k < cellX.size(); ++k) cellX[k] = CellOrigin(cropLeft + r.left + static_cast<long>(k), m_nFactorX);
  for (size_t k = 0; k < cellY.size(); ++k) cellY[k] = CellOrigin(cropTop + r.top + static_cast<long>(k), m_nFactorY);
  const CPlavexRect cells(cellX.front(), cellY.front(), cellX.back() + 2, cellY.back() + 2);
  const CPlavexRect inside = cells.Intersect(CPlavexRect(0, 0, sourceWidth, sourceHeight));

  void* data = nullptr;
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return PLAVEX_ADD(kCode, err);
  BYTE* base = static_cast<BYTE*>(data) + (r.top - t.top) * rowBytes + (r.left - t.left) * 6;
  // Cells that lie (partly) outside the source show black.
  if (inside != cells) {
    for (long y = r.top; y < r.bottom; ++y)
      std::memset(base + (y - r.top) * rowBytes, 0, static_cast<size_t>(r.right - r.left) * 6);
  }

  for (int c = 0; c < 3; ++c) BuildOutputTable(GetChannelCurve(c), m_outputTables + kCurveEntries * c);
  static const RowFn kRows[2][2] = {{DevelopRow<false, false>, DevelopRow<false, true>},
                                    {DevelopRow<true, false>, DevelopRow<true, true>}};
  const RowFn developRow = kRows[m_nGreenPhase == 1][m_nRedPhase == 1];
  IPlavexTileGrid* grid = nullptr;
  if (!inside.IsEmpty() && (err = first->MapRect(&grid, inside)) == nullptr) {
    const long rows = grid->GetRows(), columns = grid->GetColumns();
    std::vector<SourceTile> band;
    try {
      band.resize(static_cast<size_t>(columns));
    } catch (const std::bad_alloc&) {
      err = PLAVEX_NEW(kCode, 0, zrerr::kOutOfMemory);
    }
    // One row of source tiles at a time, so that every output row is
    // written from left to right.
    for (long gr = 0; gr < rows && !err; ++gr) {
      long locked = 0;
      for (; locked < columns && !err; ++locked) {
        SourceTile& t = band[static_cast<size_t>(locked)];
        void* cell = nullptr;
        PlavexRect clip;
        if ((err = first->LockTile(&cell, &t.rect, &clip, &t.rowBytes, grid, locked, gr, nullptr)) != nullptr) break;
        t.data = static_cast<const BYTE*>(cell);
        // The rectangle is clipped to the image: a cell counts only when
        // all of it lies in this tile.
        t.rect.right = std::min(t.rect.right, sourceWidth);
        t.rect.bottom = std::min(t.rect.bottom, sourceHeight);
        t.lo = std::lower_bound(cellX.begin(), cellX.end(), t.rect.left) - cellX.begin();
        t.hi = std::lower_bound(cellX.begin(), cellX.end(), t.rect.right - 1) - cellX.begin();
      }
      if (!err && locked > 0) {
        const long top = band[0].rect.top, bottom = band[0].rect.bottom;
        for (size_t k = 0; k < cellY.size(); ++k) {
          const long y = cellY[k];
          if (y < top || y + 1 >= bottom) continue;
          const bool prefetch = k + 1 < cellY.size() && cellY[k + 1] + 1 < bottom;
          for (long gc = 0; gc < locked; ++gc) {
            const SourceTile& t = band[static_cast<size_t>(gc)];
            if (t.lo >= t.hi) continue;
            const uint16_t* row0 = reinterpret_cast<const uint16_t*>(t.data + (y - top) * t.rowBytes) - t.rect.left;
            const uint16_t* row1 = reinterpret_cast<const uint16_t*>(reinterpret_cast<const BYTE*>(row0) + t.rowBytes);
            uint16_t* out = reinterpret_cast<uint16_t*>(base + static_cast<long>(k) * rowBytes) + 3 * t.lo;
            // The next row's cells and output are fetched while this row
            // is made: the pass is bound by memory latency.
            if (prefetch) {
              const BYTE* next = reinterpret_cast<const BYTE*>(row0 + cellX[static_cast<size_t>(t.lo)]) +
                                 (cellY[k + 1] - y) * t.rowBytes;
              Prefetch(next, 4 * (t.hi - t.lo), false);
              Prefetch(next + t.rowBytes, 4 * (t.hi - t.lo), false);
              Prefetch(reinterpret_cast<const BYTE*>(out) + rowBytes, 6 * (t.hi - t.lo), true);
            }
            developRow(out, row0, row1, cellX.data(), t.lo, t.hi, m_outputTables);
          }
        }
      }
      for (long gc = 0; gc < locked; ++gc) {
        IPlavexError* unlockErr = first->UnlockTile(grid, gc, gr);
        if (unlockErr) err = err ? IPlavexError::AddWorker(err, kCode, __LINE__, unlockErr) : unlockErr;
      }
    }
    grid->Release();
  }

  IPlavexError* unlockErr = tile->Unlock();
  if (err) {
    err = PLAVEX_ADD(kCode, err);
    if (unlockErr) err = IPlavexError::AddWorker(err, kCode, __LINE__, unlockErr);
    return err;
  }
  if (unlockErr) return PLAVEX_ADD(kCode, unlockErr);
  return PLAVEX_ADD(kCode, tile->Validate());
}
