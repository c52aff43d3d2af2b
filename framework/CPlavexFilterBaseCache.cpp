// The filter's output cache: geometry that follows the settings, tiles
// generated on demand, invalidation of changed regions.
#include <new>

#include "framework/CPlavexFilterBase.h"

namespace {

const long kSrc = CPlavexFilterBase::kErrorSource;

}  // namespace

IPlavexError* CPlavexFilterBase::CheckCache() {
  if (!m_bDirty) return nullptr;
  IPlavexError* err;
  if (!m_pCache) {
    if (!m_pManager) return PLAVEX_NEW(kSrc, 0, kPlavexErrParameter);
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
  if (colorSpace != 0 && (err = m_pCache->SetColorSpace(colorSpace)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = m_pCache->SetResolution(resolution)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = m_pCache->SetTransform(flip, rotation, false)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = m_pCache->SetPalette(&palette)) != nullptr) return PLAVEX_ADD(kSrc, err);

  // Every tile that exists starts over.
  long tileSize = 0;
  if ((err = m_pCache->GetTileSize(&tileSize)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if (tileSize > 0) {
    long rows = (height + tileSize - 1) / tileSize;
    long columns = (width + tileSize - 1) / tileSize;
    for (long row = rows - 1; row >= 0; --row) {
      for (long column = columns - 1; column >= 0; --column) {
        bool exists = false;
        if ((err = m_pCache->TileExists(column, row, &exists)) != nullptr) return PLAVEX_ADD(kSrc, err);
        if (!exists) continue;
        IPlavexTile* tile = nullptr;
        if ((err = m_pCache->GetTile(column, row, &tile)) != nullptr) return PLAVEX_ADD(kSrc, err);
        if ((err = tile->Invalidate()) != nullptr) return PLAVEX_ADD(kSrc, err);
      }
    }
  }
  m_bDirty = false;
  return nullptr;
}

IPlavexError* CPlavexFilterBase::LockAndGenerate(void** data, IPlavexTile* tile, BITMAPINFOHEADER** header) {
  IPlavexError* err = CheckCache();
  if (err) return PLAVEX_ADD(kSrc, err);
  if (!tile || !m_pCache) return PLAVEX_NEW(kSrc, 0, kPlavexErrParameter);
  bool wholly = tile->IsInvalid();
  IPlavexTileID id;
  if ((err = tile->GetID(&id)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = m_pCache->LockTile(data, id, header)) != nullptr) return PLAVEX_ADD(kSrc, err);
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
    ++m_mapCacheLocks[id.index];
  } catch (const std::bad_alloc&) {
    IPlavexError* unlockErr = m_pCache->UnlockTile(id);
    if (unlockErr) unlockErr->Release();
    return PLAVEX_NEW(kSrc, 0, kPlavexErrNoMemory);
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
  if (!tile) return PLAVEX_NEW(kSrc, 0, kPlavexErrParameter);
  CProcessInfo* info = nullptr;
  if (sources && count > 0) {
    try {
      info = new CProcessInfo(sources, count, nullptr);
    } catch (const std::bad_alloc&) {
      return PLAVEX_NEW(kSrc, 0, kPlavexErrNoMemory);
    }
  }
  IPlavexError* err = ProcessTile(tile, info);
  if (info) info->Destroy();
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CPlavexFilterBase::InvalidateCache(const PlavexRect& rect) {
  if (!m_pCache) return nullptr;
  IPlavexError* err;
  if (m_bEnabled) {
    if ((err = CheckCache()) != nullptr) return PLAVEX_ADD(kSrc, err);
    if (!m_pCache) return nullptr;
  }
  long width = 0, height = 0;
  if ((err = m_pCache->GetSize(&width, &height)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if (width == 0 || height == 0) return nullptr;

  // A rectangle outside the image still invalidates the nearest edge pixels.
  PlavexRect r = rect;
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
  IPlavexTileGrid* grid = nullptr;
  IPlavexError* err = image->MapRect(&grid, rect);
  if (err) return PLAVEX_ADD(kSrc, err);
  long rows = grid->GetRows();
  long columns = grid->GetColumns();
  for (long row = 0; row < rows && !err; ++row) {
    for (long column = 0; column < columns && !err; ++column) {
      bool exists = false;
      if ((err = grid->TileExists(column, row, &exists)) != nullptr) break;
      if (!exists) continue;
      IPlavexTile* tile = nullptr;
      PlavexRect clip, tileRect;
      if ((err = grid->GetTile(column, row, &tile)) != nullptr) break;
      if ((err = grid->GetClipRect(column, row, &clip)) != nullptr) break;
      if ((err = grid->GetTileRect(column, row, &tileRect)) != nullptr) break;
      if (CPlavexRect(clip) == tileRect)
        err = tile->Invalidate();
      else
        err = tile->InvalidateRect(clip);
    }
  }
  grid->Release();
  return PLAVEX_ADD(kSrc, err);
}
