#include "framework/CIntermediateCache.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

const long kSrc = CPlavexFilterBase::kErrorSource;

}  // namespace

typedef CPlavexFilterBase::CIntermediateCache CCache;

CCache::CIntermediateCache(CPlavexFilterBase* owner, CProcessInfo* info)
    : m_pOwner(owner), m_pInfo(info), m_pImage(nullptr) {}

CCache::~CIntermediateCache() {
  if (m_pImage) m_pImage->Destroy();
}

void CCache::Destroy() { delete this; }

IPlavexError* CCache::CreateImage() {
  if (m_pImage) return nullptr;
  IPlavexManager* manager = m_pOwner ? m_pOwner->GetManager() : nullptr;
  if (!manager) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  return PLAVEX_ADD(kSrc, manager->CreateImage(&m_pImage, IPlavexImage::kUsageCache));
}

IPlavexError* CCache::Wrapped(IPlavexImage** image) const {
  *image = m_pImage;
  if (!m_pImage) return PLAVEX_NEW(kSrc, 0, zrerr::kNoSource);
  return nullptr;
}

IPlavexError* CCache::Invalidate() {
  IPlavexImage* image;
  IPlavexError* err = Wrapped(&image);
  if (err) return PLAVEX_ADD(kSrc, err);
  long width = 0, height = 0;
  if ((err = image->GetSize(&width, &height)) != nullptr) return PLAVEX_ADD(kSrc, err);
  PlavexRect whole = {0, 0, width, height};
  return PLAVEX_ADD(kSrc, InvalidateRect(whole));
}

IPlavexError* CCache::InvalidateRect(const PlavexRect& rect) {
  IPlavexImage* image;
  IPlavexError* err = Wrapped(&image);
  if (err) return PLAVEX_ADD(kSrc, err);
  return InvalidateTiles(image, rect);
}

IPlavexError* CCache::LockAndGenerate(void** data, IPlavexTile* tile, BITMAPINFOHEADER** header) const {
  IPlavexImage* image;
  IPlavexError* err = Wrapped(&image);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (!tile) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  bool wholly = tile->IsInvalid();
  IPlavexTileID id;
  if ((err = tile->GetID(&id)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = image->LockTile(data, id, header)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if (!wholly && !tile->GetInvalidRect(nullptr)) return nullptr;
  // Generation fills the tile; the wrapper itself is never a const object.
  err = const_cast<CCache*>(this)->GenerateCacheTile(tile);
  if (!err) err = tile->SetValid(true);
  if (err) {
    err = PLAVEX_ADD(kSrc, err);
    IPlavexError* unlockErr = image->UnlockTile(id);
    if (unlockErr) err = IPlavexError::AddWorker(err, kSrc, __LINE__, unlockErr);
    return err;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Forwarded operations

#define ZR_CACHE_FORWARD(call)             \
  do {                                     \
    IPlavexImage* image;                   \
    IPlavexError* err = Wrapped(&image);   \
    if (err) return PLAVEX_ADD(kSrc, err); \
    return PLAVEX_ADD(kSrc, image->call);  \
  } while (0)

IPlavexError* CCache::GetWidth(long* width) const { ZR_CACHE_FORWARD(GetWidth(width)); }
IPlavexError* CCache::GetHeight(long* height) const { ZR_CACHE_FORWARD(GetHeight(height)); }
IPlavexError* CCache::GetColorSpace(long* colorSpace) const { ZR_CACHE_FORWARD(GetColorSpace(colorSpace)); }
IPlavexError* CCache::GetResolution(double* resolution) const { ZR_CACHE_FORWARD(GetResolution(resolution)); }
IPlavexError* CCache::GetFlip(bool* flip) const { ZR_CACHE_FORWARD(GetFlip(flip)); }
IPlavexError* CCache::GetRotation(double* rotation) const { ZR_CACHE_FORWARD(GetRotation(rotation)); }
IPlavexError* CCache::GetTileSize(long* tileSize) const { ZR_CACHE_FORWARD(GetTileSize(tileSize)); }
IPlavexError* CCache::GetPalette(PlavexPalette* palette) const { ZR_CACHE_FORWARD(GetPalette(palette)); }
IPlavexError* CCache::TileExists(const IPlavexTileID& id, bool* exists) const { ZR_CACHE_FORWARD(TileExists(id, exists)); }
IPlavexError* CCache::TileExists(long column, long row, bool* exists) const {
  ZR_CACHE_FORWARD(TileExists(column, row, exists));
}
IPlavexError* CCache::GetTile(const IPlavexTileID& id, IPlavexTile** tile) const { ZR_CACHE_FORWARD(GetTile(id, tile)); }
IPlavexError* CCache::GetTile(long column, long row, IPlavexTile** tile) const {
  ZR_CACHE_FORWARD(GetTile(column, row, tile));
}
IPlavexError* CCache::UnlockTile(const IPlavexTileGrid* grid, long column, long row) const {
  ZR_CACHE_FORWARD(UnlockTile(grid, column, row));
}
IPlavexError* CCache::UnlockTile(const IPlavexTileID& id) const { ZR_CACHE_FORWARD(UnlockTile(id)); }
IPlavexError* CCache::UnlockTile(long column, long row) const { ZR_CACHE_FORWARD(UnlockTile(column, row)); }
IPlavexError* CCache::MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const {
  ZR_CACHE_FORWARD(MapRect(grid, rect));
}
IPlavexError* CCache::ForEachTile(const PlavexRect* rect, TileVisitor visit, void* context) const {
  ZR_CACHE_FORWARD(ForEachTile(rect, visit, context));
}
IPlavexError* CCache::SetUsage(long usage) { ZR_CACHE_FORWARD(SetUsage(usage)); }
IPlavexError* CCache::SetSize(long width, long height) { ZR_CACHE_FORWARD(SetSize(width, height)); }
IPlavexError* CCache::SetColorSpace(long colorSpace) { ZR_CACHE_FORWARD(SetColorSpace(colorSpace)); }
IPlavexError* CCache::SetResolution(double resolution) { ZR_CACHE_FORWARD(SetResolution(resolution)); }
IPlavexError* CCache::SetTransform(bool flip, double rotation, bool relative) {
  ZR_CACHE_FORWARD(SetTransform(flip, rotation, relative));
}
IPlavexError* CCache::SetPalette(const PlavexPalette* palette) { ZR_CACHE_FORWARD(SetPalette(palette)); }
IPlavexError* CCache::GetDataSize(const PlavexRect& rect, long* rowBytes, long* size) const {
  ZR_CACHE_FORWARD(GetDataSize(rect, rowBytes, size));
}
IPlavexError* CCache::GetData(void* buffer, long rowBytes, const PlavexRect& rect) const {
  ZR_CACHE_FORWARD(GetData(buffer, rowBytes, rect));
}
IPlavexError* CCache::SetPixel(long x, long y, const PlavexPixel& pixel) { ZR_CACHE_FORWARD(SetPixel(x, y, pixel)); }
IPlavexError* CCache::SetData(const void* data, long rowBytes, const PlavexRect& rect) {
  ZR_CACHE_FORWARD(SetData(data, rowBytes, rect));
}
IPlavexError* CCache::SetData(const void* data, long rowBytes, bool flip, double rotation, const PlavexRect& rect) {
  ZR_CACHE_FORWARD(SetData(data, rowBytes, flip, rotation, rect));
}

#undef ZR_CACHE_FORWARD

IPlavexManager* CCache::GetManager() const { return m_pImage ? m_pImage->GetManager() : nullptr; }
long CCache::GetID() const { return m_pImage ? m_pImage->GetID() : 0; }
long CCache::GetUsage() const { return m_pImage ? m_pImage->GetUsage() : 0; }

// Locks first fetch the wrapped image's tile, then generate it when needed.

IPlavexError* CCache::LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect, long* rowBytes,
                               const IPlavexTileGrid* grid, long column, long row, BITMAPINFOHEADER** header) const {
  IPlavexTile* tile = nullptr;
  IPlavexError* err = GetGridCell(grid, column, row, &tile, tileRect, clipRect, rowBytes);
  if (err) return err;
  return PLAVEX_ADD(kSrc, LockAndGenerate(data, tile, header));
}

IPlavexError* CCache::LockTile(void** data, const IPlavexTileID& id, BITMAPINFOHEADER** header) const {
  IPlavexImage* image;
  IPlavexError* err = Wrapped(&image);
  if (err) return PLAVEX_ADD(kSrc, err);
  IPlavexTile* tile = nullptr;
  if ((err = image->GetTile(id, &tile)) != nullptr) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, LockAndGenerate(data, tile, header));
}

IPlavexError* CCache::LockTile(void** data, long column, long row, BITMAPINFOHEADER** header) const {
  IPlavexImage* image;
  IPlavexError* err = Wrapped(&image);
  if (err) return PLAVEX_ADD(kSrc, err);
  IPlavexTile* tile = nullptr;
  if ((err = image->GetTile(column, row, &tile)) != nullptr) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, LockAndGenerate(data, tile, header));
}
