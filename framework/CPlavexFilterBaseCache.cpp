// The filter's output cache: geometry that follows the settings, tiles
// generated on demand, invalidation of changed regions.
#include <new>

#include "framework/CPlavexFilterBase.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

// Keeps the cache image in step with the filter's settings and fills its tiles on demand.
// CheckCache rebuilds geometry and drops old content while the dirty flag is set. LockAndGenerate
// runs it first, then locks the tile and computes it through GenerateTile and ProcessTile if part
// of it is invalid. InvalidateCache goes the other way, turning a changed rectangle into invalid
// tile areas that the next lock recomputes.
const long kSrc = CPlavexFilterBase::kErrorSource;

}  // namespace

IPlavexError* CPlavexFilterBase::CheckCache() {
  if (!m_bDirty) return nullptr;
  IPlavexError* err;
  // The image is created on first use and stored at once, so a failure further down leaves it in
  // place and the next call goes on with it.
  if (!m_pCache) {
    if (!m_pManager) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
    IPlavexImage* image = nullptr;
    err = m_pManager->CreateImage(&image, m_nCacheUsage);
    if (err) return PLAVEX_ADD(kSrc, err);
    m_pCache = image;
  }

  long width = 0, height = 0, colorSpace = 0;
  double resolution = 0.0, rotation = 0.0;
  bool flip = false;
  PlavexPalette palette;
  palette.count = 0;
  if ((err = GetFilteredSize(m_ppSources, m_nSources, &width, &height)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = GetFilteredColorSpace(m_ppSources, m_nSources, &colorSpace)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = GetFilteredResolution(m_ppSources, m_nSources, &resolution)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = GetFilteredTransform(m_ppSources, m_nSources, &flip, &rotation)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  if ((err = GetFilteredPalette(m_ppSources, m_nSources, &palette)) != nullptr) return PLAVEX_ADD(kSrc, err);

  if ((err = m_pCache->SetSize(width, height)) != nullptr) return PLAVEX_ADD(kSrc, err);
  // A colour space of 0 is not passed on; the image then keeps the one it has.
  if (colorSpace != 0 && (err = m_pCache->SetColorSpace(colorSpace)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = m_pCache->SetResolution(resolution)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = m_pCache->SetTransform(flip, rotation, false)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = m_pCache->SetPalette(&palette)) != nullptr) return PLAVEX_ADD(kSrc, err);

  // Every tile the cache holds starts over. The walk visits the tile objects
  // the cache image holds, never every cell of a large image.
  err = m_pCache->ForEachTile(
      nullptr, [](IPlavexTile* tile, void*) { return tile->Invalidate(); }, nullptr);
  if (err) return PLAVEX_ADD(kSrc, err);
  // Cleared only after every step has worked. An earlier return leaves the flag set, so the next
  // call repeats the whole update.
  m_bDirty = false;
  return nullptr;
}

IPlavexError* CPlavexFilterBase::LockAndGenerate(void** data, IPlavexTile* tile, BITMAPINFOHEADER** header) {
  IPlavexError* err = CheckCache();
  if (err) return PLAVEX_ADD(kSrc, err);
  if (!tile || !m_pCache) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  bool wholly = tile->IsInvalid();
  IPlavexTileID id;
  if ((err = tile->GetID(&id)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = m_pCache->LockTile(data, id, header)) != nullptr) return PLAVEX_ADD(kSrc, err);
  // A tile that is only partly invalid is also generated here. The null source list makes
  // ProcessTile work from the filter's own sources.
  if (wholly || tile->GetInvalidRect(nullptr)) {
    err = GenerateTile(tile, nullptr, 0);
    if (err) {
      err = PLAVEX_ADD(kSrc, err);
      IPlavexError* unlockErr = m_pCache->UnlockTile(id);
      if (unlockErr) err = IPlavexError::AddWorker(err, kSrc, __LINE__, unlockErr);
      return err;
    }
  }
  try {
    // Counts one more lock on this tile index; a new map entry starts at 0, so the first lock
    // gives 1. If the entry can't be stored, the lock is given back, since the caller gets an
    // error and won't unlock.
    ++m_mapCacheLocks[id.index];
  } catch (const std::bad_alloc&) {
    IPlavexError* unlockErr = m_pCache->UnlockTile(id);
    if (unlockErr) unlockErr->Release();
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  return nullptr;
}

IPlavexError* CPlavexFilterBase::GenerateTile(IPlavexTile* tile, const IPlavexDataSource** sources, long count) {
  IPlavexError* err = ProcessTileWithSources(tile, sources, count);
  if (!err) err = tile->SetValid(true);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CPlavexFilterBase::ProcessTileWithSources(IPlavexTile* tile, const IPlavexDataSource** sources,
                                                        long count) {
  if (!tile) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  CProcessInfo* info = nullptr;
  // Without a source list info stays null, which tells ProcessTile to use the filter's sources.
  if (sources && count > 0) {
    try {
      info = new CProcessInfo(sources, count, nullptr);
    } catch (const std::bad_alloc&) {
      return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    }
  }
  IPlavexError* err = ProcessTile(tile, info);
  if (info) info->Destroy();
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CPlavexFilterBase::InvalidateCache(const PlavexRect& rect) {
  if (!m_pCache) return nullptr;
  IPlavexError* err;
  // While disabled the cache is not rebuilt, so rect is clamped to the size it last had.
  if (m_bEnabled) {
    if ((err = CheckCache()) != nullptr) return PLAVEX_ADD(kSrc, err);
    if (!m_pCache) return nullptr;
  }
  long width = 0, height = 0;
  if ((err = m_pCache->GetSize(&width, &height)) != nullptr) return PLAVEX_ADD(kSrc, err);
  // An empty image has no edge pixel to clamp to: width - 1 would be -1.
  if (width == 0 || height == 0) return nullptr;

  // A rectangle outside the image still invalidates the nearest edge pixels.
  PlavexRect r = rect;
  // Keeps r at least one pixel wide and high. With width 100, left 150 and right 200 become 99 and
  // 100, the last column; left -20 and right -5 become 0 and 1, the first.
  if (r.left < 0) r.left = 0;
  if (r.left > width - 1) r.left = width - 1;
  if (r.top < 0) r.top = 0;
  if (r.top > height - 1) r.top = height - 1;
  if (r.right <= r.left) r.right = r.left + 1;
  else if (r.right > width) r.right = width;
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  else if (r.bottom > height) r.bottom = height;

  return InvalidateTiles(m_pCache, r);
}

IPlavexError* CPlavexFilterBase::InvalidateTiles(IPlavexImage* image, const PlavexRect& rect) {
  // Only tiles the image holds can hold valid pixels: the walk visits those
  // under rect, whatever the number of cells rect covers. A tile inside rect
  // is invalidated whole, one it crosses over the part rect covers.
  IPlavexError* err = image->ForEachTile(
      &rect,
      [](IPlavexTile* tile, void* context) -> IPlavexError* {
        PlavexRect tileRect;
        if (IPlavexError* e = tile->GetRect(&tileRect)) return e;
        const CPlavexRect clip = CPlavexRect(tileRect).Intersect(*static_cast<const PlavexRect*>(context));
        // For rect {10, 0, 200, 64}, a tile {0, 0, 64, 64} is clipped to {10, 0, 64, 64} and loses
        // only that part, while a tile {64, 0, 128, 64} equals its clip and is invalidated whole.
        return clip == tileRect ? tile->Invalidate() : tile->InvalidateRect(clip);
      },
      const_cast<PlavexRect*>(&rect));
  return PLAVEX_ADD(kSrc, err);
}
