/*
 * Counts how often each sample value occurs in the pixels of a single source, while reads are
 * handed on to that source. A tile is counted the first time it is locked through the filter, and
 * one flag per tile keeps it from being counted twice. Counters and flags are laid out for the
 * source's format and the crop when the first count needs them. The methods that work through the
 * remaining tiles do so by locking them. Eager processing runs the same locks over a grid: begin,
 * execute until done equals total, then end.
 */
#include "framework/display/CPlavexFilterHistogram.h"

#include <cstring>
#include <new>

#include "zrwin/windows.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

const long kCode = PLAVEX_FOURCC('h', 's', 't', 'o');

// How a colour space is counted.
enum Kind { kNone, kGrey8, kGrey16, kRGB8, kRGB16, kCMYK8, kThree8, kThree16 };

// Initialize() sizes the banks and CountRows() fills them by this one classification, so a new
// kind has to be added to both switches. A colour space that falls to kNone still gets tile flags
// and can complete, but its counts stay zero.
Kind KindOf(long cs) {
  switch (cs) {
    case plavex::kCsGrey8:
    // For indexed pixels the palette index is counted, not the colour behind it.
    case plavex::kCsIndexed8: return kGrey8;
    case plavex::kCsGrey16:
    case plavex::kCsBodyMosaic1:
    case plavex::kCsBodyMosaic2: return kGrey16;
    case plavex::kCsRgb8:
    case plavex::kCsBgr8: return kRGB8;
    case plavex::kCsRgb16: return kRGB16;
    case plavex::kCsCmyk8: return kCMYK8;
    case plavex::kCsLch8: return kThree8;
    case plavex::kCsLch16:
    case plavex::kCsLab16:
    case plavex::kCsYcc16: return kThree16;
    default: return kNone;
  }
}

// i counts samples, not bytes: i = 2 reads bytes 4 and 5, in host byte order. memcpy allows for an
// address that is not aligned.
inline unsigned long Sample16(const BYTE* p, long i) {
  uint16_t v;
  std::memcpy(&v, p + 2 * i, 2);
  return v;
}

}  // namespace

CPlavexFilterHistogram::CPlavexFilterHistogram(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1),
      m_pSource(nullptr),
      m_pCounts(nullptr),
      m_nCountEntries(0),
      m_crop{0, 0, 0, 0},
      m_area{0, 0, 0, 0},
      m_nTileColumns(1),
      m_nTileSize(0),
      m_nColorSpace(0),
      m_nNativeBits(0),
      m_nChannels(0),
      m_nFirstChannel(0),
      m_nWidth(0),
      m_nHeight(0),
      m_nFirstTileColumn(0),
      m_nFirstTileRow(0),
      m_bInitialized(false),
      m_pProcessDestination(nullptr),
      m_pProcessGrid(nullptr),
      m_nProcessColumn(0),
      m_nProcessRow(0) {}

CPlavexFilterHistogram::~CPlavexFilterHistogram() {
  if (m_pProcessGrid) m_pProcessGrid->Release();
  delete[] m_pCounts;
}

long CPlavexFilterHistogram::GetFilterCode() const { return kCode; }
const char* CPlavexFilterHistogram::GetFilterDescription() const { return "Histogram Filter"; }

// Counts made so far stay. Tiles locked while disabled keep their flag clear, so they can still be
// counted later.
IPlavexError* CPlavexFilterHistogram::Enable(bool enable, bool /*notify*/) {
  m_bEnabled = enable;
  return nullptr;
}

IPlavexError* CPlavexFilterHistogram::GenerateTile(IPlavexTile*, const IPlavexDataSource**, long) {
  return PLAVEX_NEW(kCode, 0, zrerr::kNotAvailable);
}

IPlavexError* CPlavexFilterHistogram::ProcessTile(IPlavexTile*, CProcessInfo*) { return nullptr; }

// ---------------------------------------------------------------------------
// Source and counting state

IPlavexError* CPlavexFilterHistogram::GetSource() const {
  // The source is looked up only while none is held. The former state is cleared first, since its
  // flags and offsets would not fit another source.
  if (m_pSource) return nullptr;
  m_vecTileFlags.clear();
  m_bInitialized = false;
  m_nTileColumns = 1;
  // A native depth of 0 makes GetHistogram() return 0, so old counts are not handed out for a new
  // source.
  m_nTileSize = m_nColorSpace = m_nNativeBits = 0;
  m_nWidth = m_nHeight = 0;
  m_nFirstTileColumn = m_nFirstTileRow = 0;
  const IPlavexDataDestination* self = this;
  // Zero or several sources leave m_pSource null without an error, so callers have to test the
  // pointer themselves.
  if (PlavexGetDataSourceCount(self) == 1) m_pSource = PlavexGetDataSource(self, 0);
  return nullptr;
}

// Expects the old counters to be freed already, as the pointer is overwritten. The new ones are
// not cleared here; Initialize() does that. The nothrow form turns a lack of memory into an error
// object instead of an exception.
IPlavexError* CPlavexFilterHistogram::AllocateHistogram(unsigned long count) const {
  m_pCounts = new (std::nothrow) unsigned long[count];
  if (!m_pCounts) {
    m_nCountEntries = 0;
    return PLAVEX_NEW(kCode, 0, zrerr::kOutOfMemory);
  }
  m_nCountEntries = count;
  return nullptr;
}

IPlavexError* CPlavexFilterHistogram::FreeHistogram() const {
  delete[] m_pCounts;
  m_pCounts = nullptr;
  m_nCountEntries = 0;
  return nullptr;
}

// Sets up banks, area and tile flags from the source's present format. m_bInitialized is set last,
// so after a failure the next call starts over. All counts are cleared, so it must not run between
// tiles that belong to one result.
IPlavexError* CPlavexFilterHistogram::Initialize() const {
  IPlavexError* err = GetSource();
  if (err) return PLAVEX_ADD(kCode, err);
  if (!m_pSource) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  long w = 0, h = 0, ts = 0, cs = 0;
  if ((err = m_pSource->GetSize(&w, &h)) != nullptr) return PLAVEX_ADD(kCode, err);
  if ((err = m_pSource->GetTileSize(&ts)) != nullptr) return PLAVEX_ADD(kCode, err);
  if ((err = m_pSource->GetColorSpace(&cs)) != nullptr) return PLAVEX_ADD(kCode, err);
  if (ts <= 0 || w < 0 || h < 0) return PLAVEX_NEW(kCode, 0, zrerr::kBadArgument);
  m_nWidth = w;
  m_nHeight = h;
  m_nTileSize = ts;
  m_nColorSpace = cs;
  long bits = 8, channels = 1, first = 0;
  switch (KindOf(cs)) {
    case kGrey16: bits = 16; break;
    // Bank 0 counts the mean of the three samples, banks 1 to 3 the samples themselves.
    case kRGB8: channels = 4; break;
    case kRGB16: bits = 16; channels = 4; break;
    case kCMYK8: channels = 5; break;
    // Without a combined bank the numbering starts at 1, so that channel 1 is the first sample
    // here just as it is for RGB.
    case kThree8: channels = 3; first = 1; break;
    case kThree16: bits = 16; channels = 3; first = 1; break;
    default: break;
  }
  // One bank holds 2^bits counters: 8-bit RGB needs 4 * 256 = 1024 entries, 16-bit RGB 4 * 65536 =
  // 262144.
  const unsigned long entries = static_cast<unsigned long>(channels) << bits;
  if (m_pCounts && m_nCountEntries != entries) FreeHistogram();
  if (!m_pCounts && (err = AllocateHistogram(entries)) != nullptr) return PLAVEX_ADD(kCode, err);
  std::memset(m_pCounts, 0, entries * sizeof(unsigned long));
  m_nNativeBits = bits;
  m_nChannels = channels;
  m_nFirstChannel = first;

  // Works on a copy: m_crop keeps what the caller set, so it is clamped afresh for a source of
  // another size.
  PlavexRect a = m_crop;
  // Four zeros stand for the whole image, not for an empty crop.
  if (a.left == 0 && a.top == 0 && a.right == 0 && a.bottom == 0) {
    a.right = w;
    a.bottom = h;
  } else {
    // Swapping comes before clamping. On an image 100 wide, left 120 and right -10 become -10 and
    // 120, then 0 and 100.
    if (a.left > a.right) std::swap(a.left, a.right);
    if (a.top > a.bottom) std::swap(a.top, a.bottom);
    auto clamp = [](long v, long hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    a.left = clamp(a.left, w);
    a.right = clamp(a.right, w);
    a.top = clamp(a.top, h);
    a.bottom = clamp(a.bottom, h);
  }
  m_area = a;
  long columns = 0, rows = 0;
  if (a.right > a.left && a.bottom > a.top) {
    // An empty area has no tiles: it is complete at once.
    m_nFirstTileColumn = a.left / ts;
    m_nFirstTileRow = a.top / ts;
    // Rounding up includes a partly covered last tile: with tile size 256 and an area from 300 to
    // 700, the first column is 1 and (700 + 255) / 256 - 1 = 2 columns are needed.
    columns = (a.right + ts - 1) / ts - m_nFirstTileColumn;
    rows = (a.bottom + ts - 1) / ts - m_nFirstTileRow;
  } else {
    m_nFirstTileColumn = m_nFirstTileRow = 0;
  }
  m_nTileColumns = columns;
  // Flags lie row by row, starting at the first tile the area touches, not at the image's first
  // tile.
  m_vecTileFlags.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
  m_bInitialized = true;
  return nullptr;
}

// An empty list of flags counts as complete, which is the case for an empty area once Initialize()
// has run.
bool CPlavexFilterHistogram::IsComplete() const {
  if (!m_pSource || !m_bInitialized) return false;
  for (unsigned char f : m_vecTileFlags)
    if (!f) return false;
  return true;
}

// Relies on DoHistogram() for two things it does not check: that Initialize() has run and that the
// tile has not been counted yet.
void CPlavexFilterHistogram::CountRows(const BYTE* data, const PlavexRect& tileRect, long rowBytes) const {
  // Tiles at the edge of the crop are counted only for the pixels inside it.
  CPlavexRect clip = CPlavexRect(tileRect).Intersect(m_area);
  if (clip.IsEmpty()) return;
  const Kind kind = KindOf(m_nColorSpace);
  if (kind == kNone) return;
  const long bpp = (GetBitsPerPixel(m_nColorSpace) + 7) / 8;
  const unsigned long bank = 1ul << m_nNativeBits;
  // Which banks exist depends on the kind; each case below touches only those that Initialize()
  // reserved for it.
  unsigned long* b0 = m_pCounts;
  unsigned long* b1 = m_pCounts + bank;
  unsigned long* b2 = m_pCounts + 2 * bank;
  unsigned long* b3 = m_pCounts + 3 * bank;
  unsigned long* b4 = m_pCounts + 4 * bank;
  const long n = clip.Width();
  for (long y = clip.top; y < clip.bottom; ++y) {
    const BYTE* p = data + (y - tileRect.top) * rowBytes + (clip.left - tileRect.left) * bpp;
    switch (kind) {
      case kGrey8:
        for (long i = 0; i < n; ++i, p += bpp) ++b0[p[0]];
        break;
      case kGrey16:
        for (long i = 0; i < n; ++i, p += bpp) ++b0[Sample16(p, 0)];
        break;
      case kRGB8:
        for (long i = 0; i < n; ++i, p += bpp) {
          // The mean is cut to a whole number: 10, 20 and 31 count under 61 / 3 = 20. The largest,
          // 765 / 3 = 255, is still inside the bank.
          ++b0[(p[0] + p[1] + p[2]) / 3];
          ++b1[p[0]];
          ++b2[p[1]];
          ++b3[p[2]];
        }
        break;
      case kRGB16:
        for (long i = 0; i < n; ++i, p += bpp) {
          const unsigned long s0 = Sample16(p, 0), s1 = Sample16(p, 1), s2 = Sample16(p, 2);
          ++b0[(s0 + s1 + s2) / 3];
          ++b1[s0];
          ++b2[s1];
          ++b3[s2];
        }
        break;
      case kCMYK8:
        for (long i = 0; i < n; ++i, p += bpp) {
          ++b0[(p[0] + p[1] + 2 * p[2]) / 4];
          ++b1[p[0]];
          ++b2[p[1]];
          ++b3[p[2]];
          ++b4[p[3]];
        }
        break;
      case kThree8:
        for (long i = 0; i < n; ++i, p += bpp) {
          ++b0[p[0]];
          ++b1[p[1]];
          ++b2[p[2]];
        }
        break;
      case kThree16:
        for (long i = 0; i < n; ++i, p += bpp) {
          ++b0[Sample16(p, 0)];
          ++b1[Sample16(p, 1)];
          ++b2[Sample16(p, 2)];
        }
        break;
      default:
        return;
    }
  }
}

// Must run while the tile is locked, since it reads the pixels at data. A disabled filter, a tile
// outside the area and a tile already counted end without error and without a message.
IPlavexError* CPlavexFilterHistogram::DoHistogram(void* data, const PlavexRect& tileRect, long rowBytes) const {
  if (!m_bEnabled) return nullptr;
  IPlavexError* err = nullptr;
  if (!m_bInitialized && (err = Initialize()) != nullptr) return PLAVEX_ADD(kCode, err);
  const long column = tileRect.left / m_nTileSize - m_nFirstTileColumn;
  const long index = (tileRect.top / m_nTileSize - m_nFirstTileRow) * m_nTileColumns + column;
  // The column is tested by itself because the index alone can hide an overrun: with 2 columns,
  // column 2 of row 0 has index 2, which is the first tile of row 1.
  if (column < 0 || column >= m_nTileColumns || index < 0 ||
      static_cast<size_t>(index) >= m_vecTileFlags.size() || m_vecTileFlags[index])
    return nullptr;
  // Set before the messages go out, so that a watcher that locks this tile again does not count it
  // twice.
  m_vecTileFlags[index] = 1;
  const_cast<CQuiroChrono&>(m_chrono).Increment();
  CountRows(static_cast<const BYTE*>(data), tileRect, rowBytes);

  CPlavexFilterHistogram* self = const_cast<CPlavexFilterHistogram*>(this);
  // Taken once, so that watchers and destinations hear the same answer even if a watcher changes
  // the counting state.
  const bool complete = IsComplete();
  err = self->NotifyWatchers(complete ? kWatchComplete : kWatchIncomplete, nullptr);
  if (err) return PLAVEX_ADD(kCode, err);
  return PLAVEX_ADD(kCode, SendNotification(complete ? kNotifyComplete : kNotifyIncomplete, self));
}

// Locking is what counts the tile, through DoHistogram(); the data itself is not used. Index 3
// with 2 columns and first column 1 is column 3 % 2 + 1 = 2, in the second row of the area.
IPlavexError* CPlavexFilterHistogram::CalculateTile(unsigned long index) const {
  // An empty area has no columns, and the remainder below would divide by zero.
  if (m_nTileColumns <= 0) return nullptr;
  const long column = static_cast<long>(index % static_cast<unsigned long>(m_nTileColumns)) + m_nFirstTileColumn;
  const long row = static_cast<long>(index / static_cast<unsigned long>(m_nTileColumns)) + m_nFirstTileRow;
  void* data = nullptr;
  IPlavexError* err = LockTile(&data, column, row, nullptr);
  if (err) return PLAVEX_ADD(kCode, err);
  return PLAVEX_ADD(kCode, UnlockTile(column, row));
}

// The crop is compared as given, before any swapping or clamping. A new one only drops the flags:
// the old counts stay in memory until the next Initialize() clears them, and IsComplete() is false
// until then.
IPlavexError* CPlavexFilterHistogram::SetCrop(const PlavexRect& crop) {
  IPlavexError* err = GetSource();
  if (err) return PLAVEX_ADD(kCode, err);
  if (CPlavexRect(crop) == m_crop) return nullptr;
  m_crop = crop;
  m_vecTileFlags.clear();
  m_bInitialized = false;
  return nullptr;
}

// Returns the depth really used, or 0 if there is nothing to give: asking for 16 bits on 8-bit
// data returns 8. out must have room for 2 to the power of that depth. No tile is counted here, so
// the numbers may cover only part of the area.
long CPlavexFilterHistogram::GetHistogram(long channel, unsigned long* out, long bits) const {
  if (m_nNativeBits == 0 || !m_pCounts || !out || bits < 1) return 0;
  // Valid channels are 0 for grey, 0 to 3 for RGB, 0 to 4 for CMYK and 1 to 3 for the three-sample
  // kinds.
  if (channel < m_nFirstChannel || channel > m_nFirstChannel + m_nChannels - 1) return 0;
  if (bits > m_nNativeBits) bits = m_nNativeBits;
  const unsigned long* bank = m_pCounts + (static_cast<unsigned long>(channel - m_nFirstChannel) << m_nNativeBits);
  // Neighbouring values are added up: from 16 bits to 8 the group is 256, and out[1] is the sum of
  // entries 256 to 511.
  const unsigned long group = 1ul << (m_nNativeBits - bits);
  const unsigned long entries = 1ul << bits;
  for (unsigned long i = 0; i < entries; ++i) {
    unsigned long sum = 0;
    for (unsigned long k = 0; k < group; ++k) sum += bank[i * group + k];
    out[i] = sum;
  }
  return bits;
}

// The limit is tested between tiles, so the last tile may run past it, and with 0 milliseconds no
// tile is counted.
IPlavexError* CPlavexFilterHistogram::SpendTime(unsigned long milliseconds) {
  IPlavexError* err = GetSource();
  if (err) return PLAVEX_ADD(kCode, err);
  if (!m_pSource) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  // A disabled filter counts nothing, so there is nothing to spend time on.
  if (!m_bEnabled) return nullptr;
  const DWORD start = GetTickCount();
  if (!m_bInitialized && (err = Initialize()) != nullptr) return PLAVEX_ADD(kCode, err);
  size_t next = 0;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
  // 32 milliseconds.
  while (static_cast<DWORD>(GetTickCount() - start) < milliseconds) {
    while (next < m_vecTileFlags.size() && m_vecTileFlags[next]) ++next;
    if (next >= m_vecTileFlags.size()) break;
    if ((err = CalculateTile(static_cast<unsigned long>(next))) != nullptr) return PLAVEX_ADD(kCode, err);
    // A tile the lock did not count (the source changed meanwhile) ends the
    // pass rather than being tried again and again.
    if (!m_bInitialized || next >= m_vecTileFlags.size() || !m_vecTileFlags[next]) break;
  }
  return nullptr;
}

IPlavexError* CPlavexFilterHistogram::ForceCompletion() {
  IPlavexError* err = GetSource();
  if (err) return PLAVEX_ADD(kCode, err);
  if (!m_pSource) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  if (!m_bEnabled) return nullptr;
  if (!m_bInitialized && (err = Initialize()) != nullptr) return PLAVEX_ADD(kCode, err);
  for (size_t i = m_vecTileFlags.size(); i-- > 0 && !err;) {
    // The size is tested again because the messages sent for a tile may lead to the flags being
    // cleared or laid out anew.
    if (i < m_vecTileFlags.size() && !m_vecTileFlags[i]) err = CalculateTile(static_cast<unsigned long>(i));
  }
  return PLAVEX_ADD(kCode, err);
}

// ---------------------------------------------------------------------------
// Forwarders

#define ZR_FORWARD(call)                                              \
  do {                                                                \
    IPlavexError* err = GetSource();                                  \
    if (err) return PLAVEX_ADD(kCode, err);                           \
    if (!m_pSource) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);  \
    return PLAVEX_ADD(kCode, m_pSource->call);                        \
  } while (0)

// The macro returns from the method itself: with kNoSource when GetSource() leaves no source,
// otherwise with the source's own answer. Nothing is counted on these paths.
IPlavexError* CPlavexFilterHistogram::GetWidth(long* v) const { ZR_FORWARD(GetWidth(v)); }
IPlavexError* CPlavexFilterHistogram::GetHeight(long* v) const { ZR_FORWARD(GetHeight(v)); }
IPlavexError* CPlavexFilterHistogram::GetColorSpace(long* v) const { ZR_FORWARD(GetColorSpace(v)); }
IPlavexError* CPlavexFilterHistogram::GetResolution(double* v) const { ZR_FORWARD(GetResolution(v)); }
IPlavexError* CPlavexFilterHistogram::GetFlip(bool* v) const { ZR_FORWARD(GetFlip(v)); }
IPlavexError* CPlavexFilterHistogram::GetRotation(double* v) const { ZR_FORWARD(GetRotation(v)); }
IPlavexError* CPlavexFilterHistogram::GetTileSize(long* v) const { ZR_FORWARD(GetTileSize(v)); }
IPlavexError* CPlavexFilterHistogram::GetPalette(PlavexPalette* v) const { ZR_FORWARD(GetPalette(v)); }
IPlavexError* CPlavexFilterHistogram::TileExists(const IPlavexTileID& id, bool* e) const {
  ZR_FORWARD(TileExists(id, e));
}
IPlavexError* CPlavexFilterHistogram::TileExists(long c, long r, bool* e) const { ZR_FORWARD(TileExists(c, r, e)); }
IPlavexError* CPlavexFilterHistogram::GetTile(const IPlavexTileID& id, IPlavexTile** t) const {
  ZR_FORWARD(GetTile(id, t));
}
IPlavexError* CPlavexFilterHistogram::GetTile(long c, long r, IPlavexTile** t) const { ZR_FORWARD(GetTile(c, r, t)); }
IPlavexError* CPlavexFilterHistogram::UnlockTile(const IPlavexTileGrid* g, long c, long r) const {
  ZR_FORWARD(UnlockTile(g, c, r));
}
IPlavexError* CPlavexFilterHistogram::UnlockTile(const IPlavexTileID& id) const { ZR_FORWARD(UnlockTile(id)); }
IPlavexError* CPlavexFilterHistogram::UnlockTile(long c, long r) const { ZR_FORWARD(UnlockTile(c, r)); }
IPlavexError* CPlavexFilterHistogram::MapRect(IPlavexTileGrid** g, const PlavexRect& rect) const {
  ZR_FORWARD(MapRect(g, rect));
}

#undef ZR_FORWARD

// The counting locks: a tile whose count fails is unlocked again, so that a
// failed LockTile never leaves a lock behind.
IPlavexError* CPlavexFilterHistogram::LockTile(void** data, long column, long row, BITMAPINFOHEADER** header) const {
  IPlavexError* err = GetSource();
  if (err) return PLAVEX_ADD(kCode, err);
  if (!m_pSource) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  // The tile is fetched for its row bytes and rectangle, which this form of LockTile() does not
  // return. Row bytes are read before the lock, so a failure there leaves nothing to undo.
  IPlavexTile* tile = nullptr;
  if ((err = m_pSource->GetTile(column, row, &tile)) != nullptr) return PLAVEX_ADD(kCode, err);
  long rowBytes = 0;
  if ((err = tile->GetRowBytes(&rowBytes)) != nullptr) return PLAVEX_ADD(kCode, err);
  if ((err = m_pSource->LockTile(data, column, row, header)) != nullptr) return PLAVEX_ADD(kCode, err);
  PlavexRect rect;
  err = tile->GetRect(&rect);
  if (!err) err = DoHistogram(*data, rect, rowBytes);
  if (err) {
    IPlavexError* unlock = m_pSource->UnlockTile(column, row);
    // The first error is the one reported; a second one from unlocking is only released.
    if (unlock) unlock->Release();
  }
  return PLAVEX_ADD(kCode, err);
}

IPlavexError* CPlavexFilterHistogram::LockTile(void** data, const IPlavexTileID& id, BITMAPINFOHEADER** header) const {
  IPlavexError* err = GetSource();
  if (err) return PLAVEX_ADD(kCode, err);
  if (!m_pSource) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  IPlavexTile* tile = nullptr;
  if ((err = m_pSource->GetTile(id, &tile)) != nullptr) return PLAVEX_ADD(kCode, err);
  long rowBytes = 0;
  if ((err = tile->GetRowBytes(&rowBytes)) != nullptr) return PLAVEX_ADD(kCode, err);
  if ((err = m_pSource->LockTile(data, id, header)) != nullptr) return PLAVEX_ADD(kCode, err);
  PlavexRect rect;
  err = tile->GetRect(&rect);
  if (!err) err = DoHistogram(*data, rect, rowBytes);
  if (err) {
    // Unlocks by the same id as the lock above.
    IPlavexError* unlock = m_pSource->UnlockTile(id);
    if (unlock) unlock->Release();
  }
  return PLAVEX_ADD(kCode, err);
}

IPlavexError* CPlavexFilterHistogram::LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect,
                                               long* rowBytes, const IPlavexTileGrid* grid, long column, long row,
                                               BITMAPINFOHEADER** header) const {
  IPlavexError* err = GetSource();
  if (err) return PLAVEX_ADD(kCode, err);
  if (!m_pSource) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  // Held in locals because the caller may pass null for any of the three, while the count needs
  // the rectangle and the row bytes.
  PlavexRect rect, clip;
  long rb = 0;
  if ((err = m_pSource->LockTile(data, &rect, &clip, &rb, grid, column, row, header)) != nullptr)
    return PLAVEX_ADD(kCode, err);
  if (tileRect) *tileRect = rect;
  if (clipRect) *clipRect = clip;
  if (rowBytes) *rowBytes = rb;
  // Passes the full tile rectangle, not the clip: the flag stands for the whole tile, so pixels
  // left out now would not be counted later.
  err = DoHistogram(*data, rect, rb);
  if (err) {
    IPlavexError* unlock = m_pSource->UnlockTile(grid, column, row);
    if (unlock) unlock->Release();
  }
  return PLAVEX_ADD(kCode, err);
}

// ---------------------------------------------------------------------------
// Notifications and connections

IPlavexError* CPlavexFilterHistogram::PlavexNotify(const IPlavexDataSource* /*source*/, long code, void* data) {
  // These changes can alter the counts or the tile layout, so the state is dropped before the
  // message goes on and destinations may lock tiles in answer. Other codes are forwarded and leave
  // the counts alone.
  switch (code) {
    case IPlavexDataDestination::kNotifyData:
    case IPlavexDataDestination::kNotifySize:
    case IPlavexDataDestination::kNotifyColorSpace:
    case IPlavexDataDestination::kNotifyTransform:
    case IPlavexDataDestination::kNotifyAll:
      Forget();
      break;
    default:
      break;
  }
  return PLAVEX_ADD(kCode, PlavexSendDataNotification(AsSource(), code, data));
}

IPlavexError* CPlavexFilterHistogram::SourceChanged(const IPlavexDataSource* source, bool added) {
  IPlavexError* err = added ? CPlavexFilterBase::PlavexAddedDataSource(source)
                            : CPlavexFilterBase::PlavexRemovedDataSource(source);
  Forget();
  return PLAVEX_ADD(kCode, err);
}

IPlavexError* CPlavexFilterHistogram::PlavexAddedDataSource(const IPlavexDataSource* source) {
  return SourceChanged(source, true);
}

IPlavexError* CPlavexFilterHistogram::PlavexRemovedDataSource(const IPlavexDataSource* source) {
  return SourceChanged(source, false);
}

// ---------------------------------------------------------------------------
// Eager processing: one process, number 1.

IPlavexError* CPlavexFilterHistogram::BeginProcess(long* id, const IPlavexDataSource** sources, long count,
                                                   IPlavexImage* destination) {
  // The held grid marks a running process; a second one is refused until it is released.
  if (m_pProcessGrid) return PLAVEX_NEW(kCode, 0, zrerr::kNoObject);
  if (!sources || count <= 0 || !sources[0]) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  m_vecTileFlags.clear();
  m_bInitialized = false;
  // Setting the pointer directly makes GetSource() keep it, so the locks of the process read this
  // source rather than the connected one.
  m_pSource = sources[0];
  m_pProcessDestination = destination;
  // A process covers the whole image; a crop set earlier is discarded and does not come back
  // afterwards.
  m_crop = PlavexRect{0, 0, 0, 0};
  IPlavexError* err = Initialize();
  if (err) return PLAVEX_ADD(kCode, err);
  // Without a destination the process only counts. With one, size and format are set before
  // ExecuteProcess() delivers the first pixels.
  if (destination) {
    double resolution = 0.0, rotation = 0.0;
    bool flip = false;
    PlavexPalette palette;
    std::memset(&palette, 0, sizeof palette);
    if ((err = m_pSource->GetResolution(&resolution)) != nullptr) return PLAVEX_ADD(kCode, err);
    if ((err = m_pSource->GetTransform(&flip, &rotation)) != nullptr) return PLAVEX_ADD(kCode, err);
    if ((err = m_pSource->GetPalette(&palette)) != nullptr) return PLAVEX_ADD(kCode, err);
    if ((err = destination->SetSize(m_nWidth, m_nHeight)) != nullptr) return PLAVEX_ADD(kCode, err);
    if ((err = destination->SetColorSpace(m_nColorSpace)) != nullptr) return PLAVEX_ADD(kCode, err);
    if ((err = destination->SetResolution(resolution)) != nullptr) return PLAVEX_ADD(kCode, err);
    if ((err = destination->SetTransform(flip, rotation, false)) != nullptr) return PLAVEX_ADD(kCode, err);
    if ((err = destination->SetPalette(palette.count > 0 ? &palette : nullptr)) != nullptr)
      return PLAVEX_ADD(kCode, err);
  }
  if ((err = m_pSource->MapRect(&m_pProcessGrid, m_area)) != nullptr) {
    m_pProcessGrid = nullptr;
    return PLAVEX_ADD(kCode, err);
  }
  m_nProcessColumn = m_nProcessRow = 0;
  if (id) *id = 1;
  return nullptr;
}

// Handles one tile per call. done and total both 0 without an error mean that nothing is left or
// no process is running.
IPlavexError* CPlavexFilterHistogram::ExecuteProcess(long id, long* done, long* total) {
  if (id != 1) return PLAVEX_NEW(kCode, 0, zrerr::kNotFound);
  if (done) *done = 0;
  if (total) *total = 0;
  if (!m_pProcessGrid) return nullptr;
  const long columns = m_pProcessGrid->GetColumns(), rows = m_pProcessGrid->GetRows();
  if (m_nProcessColumn >= columns) {
    m_nProcessColumn = 0;
    ++m_nProcessRow;
  }
  if (m_nProcessRow >= rows) {
    m_pProcessGrid->Release();
    m_pProcessGrid = nullptr;
    return nullptr;
  }
  void* data = nullptr;
  PlavexRect tileRect, clip;
  long rowBytes = 0;
  // The filter's own LockTile() does the counting on the way; while disabled, the tile is still
  // copied but not counted.
  IPlavexError* err =
      LockTile(&data, &tileRect, &clip, &rowBytes, m_pProcessGrid, m_nProcessColumn, m_nProcessRow, nullptr);
  if (err) return PLAVEX_ADD(kCode, err);
  if (m_pProcessDestination) {
    // The tile's pixels, whatever the destination's tiling.
    err = m_pProcessDestination->SetData(data, rowBytes, tileRect);
  }
  // Unlocked even if SetData() failed. On an error the position does not move, so the next call
  // takes the same tile again.
  IPlavexError* unlock = UnlockTile(m_pProcessGrid, m_nProcessColumn, m_nProcessRow);
  if (unlock) err = IPlavexError::AddWorker(err, kCode, __LINE__, unlock);
  if (err) return PLAVEX_ADD(kCode, err);
  ++m_nProcessColumn;
  // In a grid of 3 columns and 2 rows the last tile gives 3 * 1 + 3 = 6, equal to total.
  if (done) *done = columns * m_nProcessRow + m_nProcessColumn;
  if (total) *total = rows * columns;
  return nullptr;
}

IPlavexError* CPlavexFilterHistogram::Process(const IPlavexDataSource** sources, long count,
                                              IPlavexImage* destination) {
  long id = 0;
  IPlavexError* err = BeginProcess(&id, sources, count, destination);
  if (err) return PLAVEX_ADD(kCode, err);
  // total starts at 1 only to let the loop begin. The loop ends after the last tile, on an error,
  // or when total comes back as 0.
  long done = 0, total = 1;
  while (!err && total != 0 && done < total) err = ExecuteProcess(id, &done, &total);
  // Needed after a failed tile as well, to release the grid and let go of the borrowed source.
  IPlavexError* end = EndProcess(id);
  if (end) err = IPlavexError::AddWorker(err, kCode, __LINE__, end);
  return PLAVEX_ADD(kCode, err);
}

IPlavexError* CPlavexFilterHistogram::GetProcessInfo(long id, const IPlavexDataSource*** sources, long* count,
                                                     IPlavexImage** destination) {
  if (id != 1) return PLAVEX_NEW(kCode, 0, zrerr::kNotFound);
  // Points into the filter itself, as an array of one; the entry turns null once EndProcess() has
  // run.
  if (sources) *sources = const_cast<const IPlavexDataSource**>(&m_pSource);
  if (count) *count = 1;
  if (destination) *destination = m_pProcessDestination;
  return nullptr;
}

IPlavexError* CPlavexFilterHistogram::EndProcess(long id) {
  if (id != 1) return PLAVEX_NEW(kCode, 0, zrerr::kNotFound);
  if (m_pProcessGrid) m_pProcessGrid->Release();
  m_pProcessGrid = nullptr;
  // The next GetSource() then looks up the connected source again. It also zeroes the native
  // depth, so the counts of the process have to be read before any call that goes through
  // GetSource().
  m_pSource = nullptr;
  m_pProcessDestination = nullptr;
  return nullptr;
}
