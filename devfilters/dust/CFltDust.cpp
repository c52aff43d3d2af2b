/*
 * Brightens the pixels under a dust map by the map's gains and copies the rest. SetDustProcess
 * turns a process context into its stored bytes and restores a twin from them; ProcessTile reads
 * only that twin, so later changes to the context have no effect until it is set again. For each
 * tile, ProcessTile checks the formats, picks one of eight specialised passes and feeds it runs of
 * map bytes. Without a gain map the filter is set to copy through.
 */
#include "devfilters/dust/CFltDust.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "devfilters/dust/CDustProcess.h"
#include "devfilters/dust/ZrDustErrors.h"
#include "devfilters/dust/ZrDustGainTable.h"
#include "framework/CSourcePixelCursor.h"

namespace {

const long kMapSlots = 4;

// A gain pass over count pixels: map values, source pixels, destination
// pixels, forward and inverse tone tables.
typedef void (*GainPass)(const uint8_t* map, long count, const uint8_t* src, uint8_t* dst, const uint16_t* forward,
                         const uint16_t* inverse);

// Applies a map value's gain to one sample.
template <int Bits, bool Tone>
inline uint32_t Brighten(uint32_t v, const zrdust::DustGain& g, const uint16_t* forward, const uint16_t* inverse) {
  const uint32_t top = Bits == 16 ? 65535u : 255u;
  if (!Tone) {
    // The sum is clamped, not wrapped: with gain 64 and shift 8, a sample of 200 becomes 200 + 50
    // = 250, while 240 would reach 300 and ends at 255 in 8 bits.
    const uint32_t r = v + ((g.gain * v) >> g.shift);
    return r > top ? top : r;
  }
  // In tone mode the gain acts on the 16-bit value from the forward table, not on the sample
  // itself.
  const uint32_t f = forward[v];
  uint32_t l = f + ((g.gain * f) >> g.shift);
  // Also keeps l within the 65536 entries of the inverse table.
  if (l > 65535u) l = 65535u;
  return Bits == 16 ? inverse[l] : (inverse[l] & 0xFFu);
}

// Pixels under a map value of 128 or more are copied; runs of them go in
// one move.
template <int Bits, int Channels, bool Tone>
void Pass(const uint8_t* map, long count, const uint8_t* src, uint8_t* dst, const uint16_t* forward,
          const uint16_t* inverse) {
  typedef typename std::conditional<Bits == 16, uint16_t, uint8_t>::type Sample;
  const long bpp = Channels * Bits / 8;
  const zrdust::DustGain* table = zrdust::DustGainTable();
  long i = 0;
  while (i < count) {
    long j = i;
    while (j + 4 <= count) {
      uint32_t w;
      // Tests the top bits of four map bytes at once. Their order in w does not matter, and memcpy
      // allows any alignment of map. A mixed group is left to the byte loop below.
      std::memcpy(&w, map + j, 4);
      if ((w & 0x80808080u) != 0x80808080u) break;
      j += 4;
    }
    while (j < count && map[j] >= 128) ++j;
    if (j > i) {
      std::memcpy(dst + i * bpp, src + i * bpp, static_cast<size_t>((j - i) * bpp));
      i = j;
      continue;
    }
    // The map value is below 128 here, so the gain table is read only at indexes 0 to 127.
    const zrdust::DustGain& g = table[map[i]];
    const Sample* s = reinterpret_cast<const Sample*>(src + i * bpp);
    Sample* d = reinterpret_cast<Sample*>(dst + i * bpp);
    for (int c = 0; c < Channels; ++c) d[c] = static_cast<Sample>(Brighten<Bits, Tone>(s[c], g, forward, inverse));
    ++i;
  }
}

// By (direct ? 0 : 2) + (bits == 16 ? 0 : 4) + (channels == 3 ? 0 : 1).
const GainPass kPasses[8] = {Pass<16, 3, false>, Pass<16, 1, false>, Pass<16, 3, true>, Pass<16, 1, true>,
                             Pass<8, 3, false>,  Pass<8, 1, false>,  Pass<8, 3, true>,  Pass<8, 1, true>};

// Offset of the gain-map stream length in a stored context.
const long kGainLengthField = 32;

}  // namespace

CFltDust::CFltDust(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1), m_pContext(nullptr), m_bDirect(false) {
  m_bPassThrough = IsCopyThrough();
}

CFltDust::~CFltDust() {}

long CFltDust::GetFilterCode() const { return kFilterCode; }

const char* CFltDust::GetFilterDescription() const { return "Image Clarto"; }

bool CFltDust::IsCopyThrough() const { return !m_pTwin || !m_pTwin->GetGainMap(); }

// Announces the full output area as changed. A disabled filter, or one without a usable first
// source, sends nothing and reports no error.
IPlavexError* CFltDust::NotifyWhole() {
  const IPlavexDataSource* first = nullptr;
  if (!m_bEnabled || m_nSources < 1 || GetFirstSource(&first) != nullptr) return nullptr;
  long w = 0, h = 0;
  IPlavexError* err = GetFilteredSize(m_ppSources, m_nSources, &w, &h);
  if (err) return DUST_ADD(err);
  PlavexRect all = {0, 0, w, h};
  return DUST_ADD(SendNotification(IPlavexDataDestination::kNotifyData, &all));
}

// Switches between gains on the samples themselves (direct) and gains through the tone tables. The
// twin serves both modes and is kept.
IPlavexError* CFltDust::SetToneTableMode(bool direct, bool notify) {
  if (direct == m_bDirect) return nullptr;
  m_bDirect = direct;
  m_bPassThrough = IsCopyThrough();
  m_bDirty = true;
  return notify ? NotifyWhole() : nullptr;
}

// Compares the context's stored bytes with those behind the current twin, so that setting an
// unchanged process again invalidates nothing. A null context, or one that is not done, has size 0
// and removes the twin.
IPlavexError* CFltDust::SetDustProcess(CDustProcess* context, bool notify) {
  std::vector<uint8_t> stored;
  bool made = false;
  IPlavexError* err = nullptr;
  const long size = context ? context->GetStoredSize() : 0;
  if (size > 0) {
    try {
      stored.resize(static_cast<size_t>(size));
      made = true;
    } catch (const std::bad_alloc&) {
      err = DUST_FAIL(zrerr::kOutOfMemory);
    }
    if (made) err = context->Store(static_cast<uint32_t>(size), stored.data());
  }
  const bool unchanged = made && !err && stored == m_fingerprint;
  // The pointer is taken over in each case. If storing failed, the method leaves with the former
  // twin and fingerprint still in place.
  m_pContext = context;
  if (err) return DUST_ADD(err);
  if (unchanged) return nullptr;

  // The twin the tiles are made from; a stored form without a gain map
  // leaves the filter copying through.
  m_pTwin.reset();
  m_fingerprint.swap(stored);
  if (made) {
    uint32_t gainLength = 0;
    // Store writes this field low byte first, so it is put together from its last byte down.
    for (int i = 3; i >= 0; --i) gainLength = (gainLength << 8) | m_fingerprint[kGainLengthField + i];
    if (gainLength > 0) {
      std::unique_ptr<CDustProcess> twin(new (std::nothrow) CDustProcess(m_pManager));
      if (!twin) err = DUST_FAIL(zrerr::kOutOfMemory);
      if (!err) err = twin->Restore(static_cast<uint32_t>(m_fingerprint.size()), m_fingerprint.data());
      if (!err) m_pTwin = std::move(twin);
    }
  }
  // With the fingerprint empty, the next call with the same process tries again instead of passing
  // as unchanged.
  if (err) m_fingerprint.clear();
  m_bPassThrough = IsCopyThrough();
  m_bDirty = true;
  if (err) return DUST_ADD(err);
  return notify ? NotifyWhole() : nullptr;
}

// Recomputes the invalid rectangle of one output tile. The format checks come before the tile is
// locked; after the lock there is no early return, so each path reaches Unlock.
IPlavexError* CFltDust::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  const CDustProcess* context = m_pTwin.get();
  IPlavexImage* gainMap = context ? context->GetGainMap() : nullptr;
  if (!gainMap) return DUST_FAIL(zrerr::kNoSource);
  PlavexRect R;
  if (!tile->GetInvalidRect(&R)) return nullptr;
  PlavexRect T;
  IPlavexError* err = tile->GetRect(&T);
  if (err) return DUST_ADD(err);
  const IPlavexDataSource* source = nullptr;
  if ((err = GetFirstSource(sources, count, &source)) != nullptr) return DUST_ADD(err);
  long cs = 0;
  if ((err = source->GetColorSpace(&cs)) != nullptr) return DUST_ADD(err);
  // The colour space code holds the channel count in bits 17 to 23 and the bits per sample in its
  // top byte.
  const long channels = (cs >> 17) & 0x7F;
  const long bits = static_cast<long>(static_cast<uint32_t>(cs) >> 24);
  if ((channels != 1 && channels != 3) || (bits != 8 && bits != 16)) return DUST_FAIL(zrerr::kUnsupported);
  const std::vector<uint16_t>& table = context->GetToneTable();
  // Tone passes read a table made for the source's depth.
  if (!m_bDirect && static_cast<long>(table.size()) != (bits == 16 ? 0x20000 : 0x10100))
    return DUST_FAIL(zrerr::kUnsupported);
  const uint16_t* forward = table.empty() ? nullptr : table.data();
  // The inverse part is the last 65536 entries: it starts at 256 in a table for 8 bits and at
  // 65536 in one for 16 bits. Direct passes read neither pointer.
  const uint16_t* inverse = table.empty() ? nullptr : table.data() + (table.size() - 65536);

  long gw = 0, gh = 0, sw = 0, sh = 0;
  if ((err = gainMap->GetSize(&gw, &gh)) != nullptr || (err = source->GetSize(&sw, &sh)) != nullptr)
    return DUST_ADD(err);
  // The map is centred on the image.
  const long ox = (gw - sw) / 2, oy = (gh - sh) / 2;
  const long bpp = channels * bits / 8;
  const GainPass pass = kPasses[(m_bDirect ? 0 : 2) + (bits == 16 ? 0 : 4) + (channels == 3 ? 0 : 1)];

  CSourcePixelCursor cursor(0, gainMap, kMapSlots);
  // The cursor needs no edge mode, since the row function below visits only positions inside the
  // map.
  cursor.m_nEdgeModeX = cursor.m_nEdgeModeY = CSourcePixelCursor::kEdgeNone;
  long tileRowBytes = 0;
  if ((err = tile->GetRowBytes(&tileRowBytes)) != nullptr) return DUST_ADD(err);
  void* tileData = nullptr;
  if ((err = tile->Lock(&tileData, nullptr)) != nullptr) return DUST_ADD(err);

  // One row of a grid cell, columns [x0, x1): pixels outside the map are
  // copied, the rest taken through the map a run of map bytes at a time,
  // right to left.
  auto row = [&](const uint8_t* src, uint8_t* dst, long x0, long x1, long y) -> IPlavexError* {
    const long my = y + oy;
    long in0 = x0, in1 = x1;
    if (my < 0 || my >= gh) {
      in0 = in1 = x1;
    } else {
      // Image column x lies at map column x + ox. A map 100 wide under an image 110 wide gives ox
      // = -5, so columns 5 to 104 are covered and the limits are 5 and 105.
      if (in0 < -ox) in0 = -ox;
      if (in1 > gw - ox) in1 = gw - ox;
      // Without any overlap the covered stretch becomes empty at x1, and the first copy below
      // takes all pixels.
      if (in1 < in0) in0 = in1 = x1;
    }
    if (in0 > x0) std::memcpy(dst, src, static_cast<size_t>((in0 - x0) * bpp));
    if (x1 > in1) std::memcpy(dst + (in1 - x0) * bpp, src + (in1 - x0) * bpp, static_cast<size_t>((x1 - in1) * bpp));
    for (long x = in1 - 1; x >= in0;) {
      IPlavexError* e = cursor.MoveTo(x + ox, my);
      if (e) return DUST_ADD(e);
      const uint8_t* p = cursor.GetPixelPtr();
      if (!p) return DUST_FAIL(zrerr::kBadArgument);
      // m_nLeft counts the pixels before the current one in its map tile. As p stands on the last
      // pixel of the run, the pass starts run - 1 bytes earlier, at one byte per map pixel.
      long run = cursor.m_nLeft + 1;
      if (run > x - in0 + 1) run = x - in0 + 1;
      const long first = x - run + 1;
      pass(p - (run - 1), run, src + (first - x0) * bpp, dst + (first - x0) * bpp, forward, inverse);
      x -= run;
    }
    return nullptr;
  };

  IPlavexTileGrid* grid = nullptr;
  err = source->MapRect(&grid, R);
  if (!err) {
    for (long gr = grid->GetRows() - 1; gr >= 0 && !err; --gr) {
      for (long gc = grid->GetColumns() - 1; gc >= 0 && !err; --gc) {
        void* cell = nullptr;
        PlavexRect S, C;
        long cellRowBytes = 0;
        if ((err = source->LockTile(&cell, &S, &C, &cellRowBytes, grid, gc, gr, nullptr)) != nullptr) break;
        for (long y = C.top; y < C.bottom && !err; ++y) {
          // Each pointer is counted from the corner of its own tile, S for the locked source cell
          // and T for the destination, while C bounds the pixels to process.
          const uint8_t* src = static_cast<const uint8_t*>(cell) + (y - S.top) * cellRowBytes + (C.left - S.left) * bpp;
          uint8_t* dst = static_cast<uint8_t*>(tileData) + (y - T.top) * tileRowBytes + (C.left - T.left) * bpp;
          err = row(src, dst, C.left, C.right, y);
        }
        IPlavexError* unlock = source->UnlockTile(grid, gc, gr);
        // The cell is unlocked even when a row failed, and an error from unlocking is handed on
        // along with the earlier one.
        if (unlock) err = IPlavexError::AddWorker(err, zrdust::kTag, __LINE__, unlock);
      }
    }
    grid->Release();
  }
  IPlavexError* unlock = tile->Unlock();
  if (unlock) err = IPlavexError::AddWorker(err, zrdust::kTag, __LINE__, unlock);
  // The tile is validated only if no step failed, unlocking included.
  if (!err) err = tile->Validate();
  return DUST_ADD(err);
}
