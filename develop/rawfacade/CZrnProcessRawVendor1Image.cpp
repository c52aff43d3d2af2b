// The facade's image operations: every one goes to the raw source, which
// converts while it is stale; without one they answer 11000 (the manager,
// id, usage and data size have neutral answers), and a palette is never
// taken.
#include "develop/rawfacade/CZrnProcessRawVendor1.h"

#include "framework/base/ZrErrorCodes.h"

// Makes a fresh error with the converter's source tag, for a refusal that the facade decides
// itself instead of passing on from the raw source.
#define FERR(code) PLAVEX_NEW(CProcessRawVendor1::kErrorSource, 0, (code))
// Expands to two statements, the last without its semicolon, so it has to be the whole body of a
// method: under an unbraced if, the return would run unconditionally. The call's arguments are
// evaluated after the null test, and an error from the source gets the converter's tag through
// PLAVEX_ADD.
#define FORWARD(call)                  \
  if (!m_source) return NoRawSource(); \
  return PLAVEX_ADD(CProcessRawVendor1::kErrorSource, m_source->call)

// Without a source the out parameter is not written, because NoRawSource() never receives it;
// callers must look at the returned error before they read the value.
IPlavexError* CZrnProcessRawVendor1::GetWidth(long* width) const { FORWARD(GetWidth(width)); }
IPlavexError* CZrnProcessRawVendor1::GetHeight(long* height) const { FORWARD(GetHeight(height)); }
IPlavexError* CZrnProcessRawVendor1::GetColorSpace(long* colorSpace) const { FORWARD(GetColorSpace(colorSpace)); }
IPlavexError* CZrnProcessRawVendor1::GetResolution(double* resolution) const { FORWARD(GetResolution(resolution)); }
IPlavexError* CZrnProcessRawVendor1::GetFlip(bool* flip) const { FORWARD(GetFlip(flip)); }
IPlavexError* CZrnProcessRawVendor1::GetRotation(double* rotation) const { FORWARD(GetRotation(rotation)); }
IPlavexError* CZrnProcessRawVendor1::GetTileSize(long* tileSize) const { FORWARD(GetTileSize(tileSize)); }
IPlavexError* CZrnProcessRawVendor1::GetPalette(PlavexPalette* palette) const { FORWARD(GetPalette(palette)); }
// The overloads stay apart down to the source: the id is handed over as it is, not turned into a
// column and row here.
IPlavexError* CZrnProcessRawVendor1::TileExists(const IPlavexTileID& id, bool* exists) const {
  FORWARD(TileExists(id, exists));
}
IPlavexError* CZrnProcessRawVendor1::TileExists(long column, long row, bool* exists) const {
  FORWARD(TileExists(column, row, exists));
}
IPlavexError* CZrnProcessRawVendor1::GetTile(const IPlavexTileID& id, IPlavexTile** tile) const {
  FORWARD(GetTile(id, tile));
}
IPlavexError* CZrnProcessRawVendor1::GetTile(long column, long row, IPlavexTile** tile) const {
  FORWARD(GetTile(column, row, tile));
}
// The facade records no lock. The matching UnlockTile goes to whatever m_source is at that moment,
// so the source must not be exchanged between the two calls.
IPlavexError* CZrnProcessRawVendor1::LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect,
                                              long* rowBytes, const IPlavexTileGrid* grid, long column, long row,
                                              BITMAPINFOHEADER** header) const {
  FORWARD(LockTile(data, tileRect, clipRect, rowBytes, grid, column, row, header));
}
IPlavexError* CZrnProcessRawVendor1::LockTile(void** data, const IPlavexTileID& id,
                                              BITMAPINFOHEADER** header) const {
  FORWARD(LockTile(data, id, header));
}
IPlavexError* CZrnProcessRawVendor1::LockTile(void** data, long column, long row,
                                              BITMAPINFOHEADER** header) const {
  FORWARD(LockTile(data, column, row, header));
}
IPlavexError* CZrnProcessRawVendor1::UnlockTile(const IPlavexTileGrid* grid, long column, long row) const {
  FORWARD(UnlockTile(grid, column, row));
}
IPlavexError* CZrnProcessRawVendor1::UnlockTile(const IPlavexTileID& id) const { FORWARD(UnlockTile(id)); }
IPlavexError* CZrnProcessRawVendor1::UnlockTile(long column, long row) const { FORWARD(UnlockTile(column, row)); }
IPlavexError* CZrnProcessRawVendor1::MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const {
  FORWARD(MapRect(grid, rect));
}

// The object must have been created with new, and neither it nor its members may be touched after
// this call.
void CZrnProcessRawVendor1::Destroy() { delete this; }

// This getter and the next two return plain values and cannot report an error, hence the fallbacks
// null, 0 and kUsagePlain.
IPlavexManager* CZrnProcessRawVendor1::GetManager() const { return m_source ? m_source->GetManager() : nullptr; }
long CZrnProcessRawVendor1::GetID() const { return m_source ? m_source->GetID() : 0; }
// The braces turn the enumerator into a long, so both branches of the conditional have the same
// type.
long CZrnProcessRawVendor1::GetUsage() const { return m_source ? m_source->GetUsage() : long{IPlavexImage::kUsagePlain}; }

// The setters change the raw source, not the facade; a value set while there is no source is
// refused and not remembered for a later one.
IPlavexError* CZrnProcessRawVendor1::SetUsage(long usage) { FORWARD(SetUsage(usage)); }
IPlavexError* CZrnProcessRawVendor1::SetSize(long width, long height) { FORWARD(SetSize(width, height)); }
IPlavexError* CZrnProcessRawVendor1::SetColorSpace(long colorSpace) { FORWARD(SetColorSpace(colorSpace)); }
IPlavexError* CZrnProcessRawVendor1::SetResolution(double resolution) { FORWARD(SetResolution(resolution)); }
IPlavexError* CZrnProcessRawVendor1::SetTransform(bool flip, double rotation, bool relative) {
  FORWARD(SetTransform(flip, rotation, relative));
}
// Refused before anything is looked at: the answer is the same with or without a source and for a
// null palette.
IPlavexError* CZrnProcessRawVendor1::SetPalette(const PlavexPalette*) { return FERR(zrerr::kNotAvailable); }

// Written out instead of using FORWARD because a missing source counts as success here, with both
// sizes 0. Either pointer may be null in that case; with a source they are passed on unchecked.
IPlavexError* CZrnProcessRawVendor1::GetDataSize(const PlavexRect& rect, long* rowBytes, long* size) const {
  if (!m_source) {
    if (rowBytes) *rowBytes = 0;
    if (size) *size = 0;
    return nullptr;
  }
  return PLAVEX_ADD(CProcessRawVendor1::kErrorSource, m_source->GetDataSize(rect, rowBytes, size));
}
// Unlike GetDataSize this fails without a source, so a size of 0 obtained there does not mean that
// reading will succeed.
IPlavexError* CZrnProcessRawVendor1::GetData(void* buffer, long rowBytes, const PlavexRect& rect) const {
  FORWARD(GetData(buffer, rowBytes, rect));
}
IPlavexError* CZrnProcessRawVendor1::SetPixel(long x, long y, const PlavexPixel& pixel) { FORWARD(SetPixel(x, y, pixel)); }
IPlavexError* CZrnProcessRawVendor1::SetData(const void* data, long rowBytes, const PlavexRect& rect) {
  FORWARD(SetData(data, rowBytes, rect));
}
IPlavexError* CZrnProcessRawVendor1::SetData(const void* data, long rowBytes, bool flip, double rotation,
                                             const PlavexRect& rect) {
  FORWARD(SetData(data, rowBytes, flip, rotation, rect));
}
// The visitor and its context go through untouched, and a null rect is left for the source to
// interpret.
IPlavexError* CZrnProcessRawVendor1::ForEachTile(const PlavexRect* rect, TileVisitor visit, void* context) const {
  FORWARD(ForEachTile(rect, visit, context));
}
