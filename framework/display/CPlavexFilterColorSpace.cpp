/*
 * Converts between grey and RGB and between 8 and 16 bits with plain integer arithmetic, one row
 * at a time. DoColorSpaceFiltering is the single rule that turns a source format and the two
 * settings into an output format; the reported colour space, the notifications, the pass-through
 * decision and ProcessTile all use it. Pass-through depends on the source's format, so connecting
 * or removing a source only marks a check as pending. The data-source operations settle that check
 * through CheckPending before they hand over to the base class.
 */
#include "framework/display/CPlavexFilterColorSpace.h"

#include <cstring>

#include "framework/display/DisplaySourceRows.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

// Used both as the filter code and as the source id in error trails.
const long kCode = PLAVEX_FOURCC('C', 'S', 'p', 'c');

// The formats ConvertRow can read and write; ProcessTile tests input and output against it.
bool IsHandled(long cs) {
  return cs == plavex::kCsGrey8 || cs == plavex::kCsGrey16 || cs == plavex::kCsRgb8 || cs == plavex::kCsRgb16;
}

}  // namespace

CPlavexFilterColorSpace::CPlavexFilterColorSpace(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1), m_bCheckPending(false), m_eSpace(kSpaceAsSource), m_eDepth(kDepthAsSource) {
  // Both settings start as "as source", so there is nothing to convert.
  m_bPassThrough = true;
}

CPlavexFilterColorSpace::~CPlavexFilterColorSpace() {}

long CPlavexFilterColorSpace::GetFilterCode() const { return kCode; }
const char* CPlavexFilterColorSpace::GetFilterDescription() const { return "No-CMS ColorSpace Filter"; }

CPlavexFilterColorSpace::eOutputColorSpace CPlavexFilterColorSpace::GetOutputColorSpace() const { return m_eSpace; }
CPlavexFilterColorSpace::eOutputBitDepth CPlavexFilterColorSpace::GetOutputBitDepth() const { return m_eDepth; }

// Each setting left "as source" is taken from the given format, the other stays as set: grey with
// the source's depth turns kCsRgb16 into kCsGrey16. When both are set the argument has no
// influence. The result is 0 if no grey or RGB pairing fits.
long CPlavexFilterColorSpace::DoColorSpaceFiltering(long colorSpace) const {
  long space = m_eSpace, depth = m_eDepth;
  if (space == kSpaceAsSource || depth == kDepthAsSource) {
    long s = 0, d = 0;
    switch (colorSpace) {
      case plavex::kCsGrey8: s = kSpaceGrey; d = kDepth8; break;
      case plavex::kCsGrey16: s = kSpaceGrey; d = kDepth16; break;
      case plavex::kCsRgb8: s = kSpaceRGB; d = kDepth8; break;
      case plavex::kCsRgb16: s = kSpaceRGB; d = kDepth16; break;
      default: break;
    }
    if (space == kSpaceAsSource) space = s;
    if (depth == kDepthAsSource) depth = d;
  }
  if (space == kSpaceGrey && depth == kDepth8) return plavex::kCsGrey8;
  if (space == kSpaceGrey && depth == kDepth16) return plavex::kCsGrey16;
  if (space == kSpaceRGB && depth == kDepth8) return plavex::kCsRgb8;
  if (space == kSpaceRGB && depth == kDepth16) return plavex::kCsRgb16;
  return 0;
}

IPlavexError* CPlavexFilterColorSpace::CheckSourceColorSpace() const {
  // With no source the check stays pending and is tried again at the next operation.
  if (m_nSources <= 0 || !m_ppSources[0]) return nullptr;
  long cs = 0;
  IPlavexError* err = m_ppSources[0]->GetColorSpace(&cs);
  if (err) return PLAVEX_ADD(kCode, err);
  const uint32_t kind = plavex::ColorSpaceKind(static_cast<uint32_t>(cs));
  // For any other kind of source neither flag is touched, so the check remains pending and is
  // repeated.
  if (kind == plavex::kKindGrey || kind == plavex::kKindRgb) {
    // The state is the filter's own bookkeeping; the object is never const.
    const_cast<CPlavexFilterColorSpace*>(this)->m_bPassThrough = (cs == DoColorSpaceFiltering(cs));
    m_bCheckPending = false;
  }
  return nullptr;
}

IPlavexError* CPlavexFilterColorSpace::CheckPending() const {
  // Costs one flag test once the check is settled.
  if (!m_bCheckPending) return nullptr;
  return CheckSourceColorSpace();
}

IPlavexError* CPlavexFilterColorSpace::SetOutputColorSpace(eOutputColorSpace space, eOutputBitDepth depth,
                                                           bool notify) {
  // Setting the same values again neither marks the filter dirty nor notifies.
  if (space == m_eSpace && depth == m_eDepth) return nullptr;
  const bool hasSource = m_nSources > 0 && m_ppSources[0];
  const bool send = notify && m_bEnabled;
  // Without a source both formats stay 0, and the notification is still sent with them.
  IPlavexDataDestination::ChangeColorSpace change = {0, 0};
  IPlavexError* err = nullptr;
  // The old output format must be read before the settings change, since GetColorSpace derives it
  // from them.
  if (send && hasSource && (err = GetColorSpace(&change.oldColorSpace)) != nullptr) return PLAVEX_ADD(kCode, err);

  m_eSpace = space;
  m_eDepth = depth;
  m_bDirty = true;
  // First decided from the settings alone. A source is then asked only if a conversion is wanted,
  // and the filter still passes through when its format already is the wanted one.
  m_bPassThrough = BothAsSource();
  if (!m_bPassThrough && hasSource) {
    long cs = 0;
    if ((err = m_ppSources[0]->GetColorSpace(&cs)) != nullptr) return PLAVEX_ADD(kCode, err);
    // A source in a format that cannot be converted leaves pass-through off.
    if (IsHandled(cs)) m_bPassThrough = (cs == DoColorSpaceFiltering(cs));
  }
  if (!send) return nullptr;
  // Asked again after settings and pass-through are both up to date, so this is the format
  // downstream will really see.
  if (hasSource && (err = GetColorSpace(&change.newColorSpace)) != nullptr) return PLAVEX_ADD(kCode, err);
  return PLAVEX_ADD(kCode, SendNotification(IPlavexDataDestination::kNotifyColorSpace, &change));
}

IPlavexError* CPlavexFilterColorSpace::PlavexAddedDataSource(const IPlavexDataSource* source) {
  IPlavexError* err = CPlavexFilterBase::PlavexAddedDataSource(source);
  // The new source's format is not asked for here. If the settings call for a conversion,
  // pass-through is off until the pending check compares formats; otherwise no check is needed.
  m_bPassThrough = BothAsSource();
  m_bCheckPending = !m_bPassThrough;
  return PLAVEX_ADD(kCode, err);
}

IPlavexError* CPlavexFilterColorSpace::PlavexRemovedDataSource(const IPlavexDataSource* source) {
  IPlavexError* err = CPlavexFilterBase::PlavexRemovedDataSource(source);
  // The result of an earlier check belonged to the old set of sources, so it is dropped and
  // decided anew.
  m_bPassThrough = BothAsSource();
  m_bCheckPending = !m_bPassThrough;
  return PLAVEX_ADD(kCode, err);
}

IPlavexError* CPlavexFilterColorSpace::FilterUpdateAll(const IPlavexDataSource* source) {
  m_bPassThrough = BothAsSource();
  m_bCheckPending = !m_bPassThrough;
  if (m_bCheckPending) {
    // Checked at once instead of waiting for the next operation, so that pass-through is right
    // before the base class handles the update.
    IPlavexError* err = CheckSourceColorSpace();
    if (err) return PLAVEX_ADD(kCode, err);
  }
  return PLAVEX_ADD(kCode, CPlavexFilterBase::FilterUpdateAll(source));
}

IPlavexError* CPlavexFilterColorSpace::FilterColorSpace(const IPlavexDataSource* /*source*/,
                                                        IPlavexDataDestination::ChangeColorSpace* change) {
  if (!change) return PLAVEX_NEW(kCode, 0, zrerr::kBadArgument);
  m_bPassThrough = BothAsSource();
  // Translates the source's change into the change seen at the output. With the output fixed to
  // kCsGrey8, a source going from RGB 8 to RGB 16 gives kCsGrey8 on both sides.
  IPlavexDataDestination::ChangeColorSpace out = {DoColorSpaceFiltering(change->oldColorSpace),
                                                  DoColorSpaceFiltering(change->newColorSpace)};
  const bool hasSource = m_nSources > 0 && m_ppSources[0];
  // Decided from the format in the notification, without asking the source again.
  if (!BothAsSource() && hasSource) m_bPassThrough = (change->newColorSpace == out.newColorSpace);
  m_bDirty = true;
  if (out.oldColorSpace != out.newColorSpace)
    return PLAVEX_ADD(kCode, SendNotification(IPlavexDataDestination::kNotifyColorSpace, &out));
  // The output format is the same as before, but the pixels come from different data, so a data
  // change over the whole source is sent instead. Without a source its rectangle is empty.
  long w = 0, h = 0;
  if (hasSource) {
    IPlavexError* err = m_ppSources[0]->GetSize(&w, &h);
    if (err) return PLAVEX_ADD(kCode, err);
  }
  PlavexRect all = {0, 0, w, h};
  return PLAVEX_ADD(kCode, SendNotification(IPlavexDataDestination::kNotifyData, &all));
}

IPlavexError* CPlavexFilterColorSpace::GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                                             long* colorSpace) const {
  // With both settings fixed the answer needs no source at all, so it is available before one is
  // connected; the 0 passed on is ignored.
  if (m_eSpace != kSpaceAsSource && m_eDepth != kDepthAsSource) {
    *colorSpace = DoColorSpaceFiltering(0);
    return nullptr;
  }
  const IPlavexDataSource* first = nullptr;
  IPlavexError* err = (sources && count != 0) ? GetFirstSource(sources, count, &first) : GetFirstSource(&first);
  if (err) return PLAVEX_ADD(kCode, err);
  long cs = 0;
  if ((err = first->GetColorSpace(&cs)) != nullptr) return PLAVEX_ADD(kCode, err);
  *colorSpace = DoColorSpaceFiltering(cs);
  return nullptr;
}

// Data-source operations: settle a pending check first, then as the base.
#define ZR_CHECKED(call)                          \
  do {                                            \
    IPlavexError* err = CheckPending();           \
    if (err) return PLAVEX_ADD(kCode, err);       \
    return CPlavexFilterBase::call;               \
  } while (0)

// The macro qualifies the call with the base class name, so it runs the base version and not this
// override again. Each operation below is wrapped because any of them may be the first one after a
// change of sources, when pass-through has not been settled yet.
IPlavexError* CPlavexFilterColorSpace::GetWidth(long* v) const { ZR_CHECKED(GetWidth(v)); }
IPlavexError* CPlavexFilterColorSpace::GetHeight(long* v) const { ZR_CHECKED(GetHeight(v)); }
IPlavexError* CPlavexFilterColorSpace::GetColorSpace(long* v) const { ZR_CHECKED(GetColorSpace(v)); }
IPlavexError* CPlavexFilterColorSpace::GetResolution(double* v) const { ZR_CHECKED(GetResolution(v)); }
IPlavexError* CPlavexFilterColorSpace::GetFlip(bool* v) const { ZR_CHECKED(GetFlip(v)); }
IPlavexError* CPlavexFilterColorSpace::GetRotation(double* v) const { ZR_CHECKED(GetRotation(v)); }
IPlavexError* CPlavexFilterColorSpace::GetTileSize(long* v) const { ZR_CHECKED(GetTileSize(v)); }
IPlavexError* CPlavexFilterColorSpace::GetPalette(PlavexPalette* v) const { ZR_CHECKED(GetPalette(v)); }
IPlavexError* CPlavexFilterColorSpace::TileExists(const IPlavexTileID& id, bool* e) const {
  ZR_CHECKED(TileExists(id, e));
}
IPlavexError* CPlavexFilterColorSpace::TileExists(long c, long r, bool* e) const { ZR_CHECKED(TileExists(c, r, e)); }
IPlavexError* CPlavexFilterColorSpace::GetTile(const IPlavexTileID& id, IPlavexTile** t) const {
  ZR_CHECKED(GetTile(id, t));
}
IPlavexError* CPlavexFilterColorSpace::GetTile(long c, long r, IPlavexTile** t) const { ZR_CHECKED(GetTile(c, r, t)); }
IPlavexError* CPlavexFilterColorSpace::LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect,
                                                long* rowBytes, const IPlavexTileGrid* grid, long column, long row,
                                                BITMAPINFOHEADER** header) const {
  ZR_CHECKED(LockTile(data, tileRect, clipRect, rowBytes, grid, column, row, header));
}
IPlavexError* CPlavexFilterColorSpace::LockTile(void** data, const IPlavexTileID& id, BITMAPINFOHEADER** h) const {
  ZR_CHECKED(LockTile(data, id, h));
}
IPlavexError* CPlavexFilterColorSpace::LockTile(void** data, long c, long r, BITMAPINFOHEADER** h) const {
  ZR_CHECKED(LockTile(data, c, r, h));
}
IPlavexError* CPlavexFilterColorSpace::UnlockTile(const IPlavexTileGrid* g, long c, long r) const {
  ZR_CHECKED(UnlockTile(g, c, r));
}
IPlavexError* CPlavexFilterColorSpace::UnlockTile(const IPlavexTileID& id) const { ZR_CHECKED(UnlockTile(id)); }
IPlavexError* CPlavexFilterColorSpace::UnlockTile(long c, long r) const { ZR_CHECKED(UnlockTile(c, r)); }
IPlavexError* CPlavexFilterColorSpace::MapRect(IPlavexTileGrid** g, const PlavexRect& rect) const {
  ZR_CHECKED(MapRect(g, rect));
}

#undef ZR_CHECKED

namespace {

// i counts 16-bit values, not bytes. The copy through memcpy puts no alignment demand on p.
inline uint16_t Get16(const BYTE* p, long i) {
  uint16_t v;
  std::memcpy(&v, p + 2 * i, 2);
  return v;
}
// Keeps the low 16 bits of v; the values ConvertRow passes are at most 65535.
inline void Put16(BYTE* p, long i, uint32_t v) {
  uint16_t w = static_cast<uint16_t>(v);
  std::memcpy(p + 2 * i, &w, 2);
}

// One row of n pixels from format in to format out (both handled formats).
void ConvertRow(long in, long out, const BYTE* s, BYTE* d, long n) {
  // Equal formats are copied unchanged, so the branches below deal only with real conversions and
  // their last else can stand for the one remaining format.
  if (in == out) {
    std::memcpy(d, s, static_cast<size_t>(n) * (IPlavexDataSource::GetBitsPerPixel(in) / 8));
    return;
  }
  for (long i = 0; i < n; ++i) {
    uint32_t R, G, B, v;
    switch (in) {
      case plavex::kCsGrey8:
        v = s[i];
        // Multiplying by 257 repeats the byte in both halves, so the full range is reached: 255
        // becomes 65535 and 128 becomes 32896 (0x8080).
        if (out == plavex::kCsGrey16) Put16(d, i, v * 257);
        else if (out == plavex::kCsRgb8) d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = static_cast<BYTE>(v);
        else { Put16(d, 3 * i, v * 257); Put16(d, 3 * i + 1, v * 257); Put16(d, 3 * i + 2, v * 257); }
        break;
      case plavex::kCsGrey16:
        v = Get16(s, i);
        // Dropping the low byte exactly undoes the multiplication by 257: 0x8080 becomes 0x80
        // again.
        if (out == plavex::kCsGrey8) d[i] = static_cast<BYTE>(v >> 8);
        else if (out == plavex::kCsRgb8) d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = static_cast<BYTE>(v >> 8);
        else { Put16(d, 3 * i, v); Put16(d, 3 * i + 1, v); Put16(d, 3 * i + 2, v); }
        break;
      case plavex::kCsRgb8:
        R = s[3 * i]; G = s[3 * i + 1]; B = s[3 * i + 2];
        // Grey is (2R + 5G + B) / 8, rounded down. The weights add up to 8, so white stays 255;
        // (100, 200, 50) gives 1250 >> 3 = 156. For 16-bit output the weights are multiplied by
        // 257 before the shift, which keeps the fraction: the same pixel gives 321250 >> 3 =
        // 40156, where widening 156 would give 40092.
        if (out == plavex::kCsGrey8) d[i] = static_cast<BYTE>((2 * R + 5 * G + B) >> 3);
        else if (out == plavex::kCsGrey16) Put16(d, i, (514 * R + 1285 * G + 257 * B) >> 3);
        else { Put16(d, 3 * i, R * 257); Put16(d, 3 * i + 1, G * 257); Put16(d, 3 * i + 2, B * 257); }
        break;
      default:  // plavex::kCsRgb16
        R = Get16(s, 3 * i); G = Get16(s, 3 * i + 1); B = Get16(s, 3 * i + 2);
        // The shift by 11 joins the division by the weights' sum (3 bits) with the step from 16 to
        // 8 bits. The largest sum, 8 * 65535 = 524280, fits easily in 32 bits and gives 255.
        if (out == plavex::kCsGrey8) d[i] = static_cast<BYTE>((2 * R + 5 * G + B) >> 11);
        else if (out == plavex::kCsGrey16) Put16(d, i, (2 * R + 5 * G + B) >> 3);
        else { d[3 * i] = static_cast<BYTE>(R >> 8); d[3 * i + 1] = static_cast<BYTE>(G >> 8); d[3 * i + 2] = static_cast<BYTE>(B >> 8); }
        break;
    }
  }
}

}  // namespace

IPlavexError* CPlavexFilterColorSpace::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource* const* sources = m_ppSources;
  long count = m_nSources;
  // Sources handed over with the call take precedence over the connected ones.
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  PlavexRect area;
  // No work left in the tile counts as success, even without a source.
  if (!zrdisplay::TileWork(tile, &area)) return nullptr;
  if (count <= 0 || !sources || !sources[0]) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  const IPlavexDataSource* source = sources[0];
  PlavexRect tileRect;
  IPlavexError* err = tile->GetRect(&tileRect);
  if (err) return PLAVEX_ADD(kCode, err);
  long in = 0;
  if ((err = source->GetColorSpace(&in)) != nullptr) return PLAVEX_ADD(kCode, err);
  // Derived from the source actually used here, which may be one from info and not the connected
  // one.
  const long out = DoColorSpaceFiltering(in);
  // Both formats are tested before the tile is locked, so these errors need no unlocking.
  // ConvertRow does no checking of its own: it would read an unknown input as 16-bit RGB.
  if (!IsHandled(in))
    return IPlavexError::Add(nullptr, kCode, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  if (!IsHandled(out))
    return IPlavexError::Add(nullptr, kCode, __LINE__, 0, zrerr::kColorSpace, "Bad destination data color space");
  long rowBytes = 0;
  if ((err = tile->GetRowBytes(&rowBytes)) != nullptr) return PLAVEX_ADD(kCode, err);
  void* data = nullptr;
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return PLAVEX_ADD(kCode, err);
  // Input and output pixels differ in size, for example 6 bytes in and 1 out from kCsRgb16 to
  // kCsGrey8, so both sizes are passed for stepping through the rows.
  err = zrdisplay::ForEachSourceRow(source, area, GetBitsPerPixel(in) / 8, static_cast<BYTE*>(data), tileRect,
                                    rowBytes, GetBitsPerPixel(out) / 8, kCode,
                                    [in, out](const BYTE* s, BYTE* d, long, long, long n) { ConvertRow(in, out, s, d, n); });
  // Unlocked whatever the outcome of the rows; an unlock error is recorded along with an earlier
  // one instead of replacing it.
  IPlavexError* unlock = tile->Unlock();
  if (unlock) err = IPlavexError::AddWorker(err, kCode, __LINE__, unlock);
  // A tile whose conversion failed is not marked valid.
  if (!err) err = tile->Validate();
  return PLAVEX_ADD(kCode, err);
}
