// A data source that forwards every operation to an inner source and counts
// the calls, so that tests can see which requests reach it.
#pragma once
#include <map>
#include <string>

#include "plavex/Plavex.h"

namespace zrtest {

// Only operations overridden here have counts. GetSize and GetRowBytes, for example, are not, so
// Count finds nothing under those names.
class SpySource : public IPlavexDataSource {
 public:
  // inner is kept as a plain pointer and called without a null test: it must be non-null and
  // outlive the spy, which never releases it.
  explicit SpySource(const IPlavexDataSource* inner) : m_inner(inner) {}

  IPlavexError* GetWidth(long* width) const override;
  IPlavexError* GetHeight(long* height) const override;
  IPlavexError* GetColorSpace(long* colorSpace) const override;
  IPlavexError* GetResolution(double* resolution) const override;
  IPlavexError* GetFlip(bool* flip) const override;
  IPlavexError* GetRotation(double* rotation) const override;
  IPlavexError* GetTileSize(long* tileSize) const override;
  IPlavexError* GetPalette(PlavexPalette* palette) const override;
  IPlavexError* TileExists(const IPlavexTileID& id, bool* exists) const override;
  IPlavexError* TileExists(long column, long row, bool* exists) const override;
  IPlavexError* GetTile(const IPlavexTileID& id, IPlavexTile** tile) const override;
  IPlavexError* GetTile(long column, long row, IPlavexTile** tile) const override;
  IPlavexError* LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect, long* rowBytes,
                         const IPlavexTileGrid* grid, long column, long row,
                         BITMAPINFOHEADER** header) const override;
  IPlavexError* LockTile(void** data, const IPlavexTileID& id, BITMAPINFOHEADER** header) const override;
  IPlavexError* LockTile(void** data, long column, long row, BITMAPINFOHEADER** header) const override;
  IPlavexError* UnlockTile(const IPlavexTileGrid* grid, long column, long row) const override;
  IPlavexError* UnlockTile(const IPlavexTileID& id) const override;
  IPlavexError* UnlockTile(long column, long row) const override;
  IPlavexError* MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const override;

  // Calls per operation name ("GetWidth", "LockTile(grid)", ...).
  long Count(const std::string& name) const;
  // All calls since construction or the last Reset.
  long Total() const;
  // Starts a fresh count, so that set-up calls can be left out of what a test measures.
  void Reset() { m_calls.clear(); }

 private:
  // operator[] creates a missing entry with 0, so the first call gives 1.
  void Hit(const char* name) const { ++m_calls[name]; }

  const IPlavexDataSource* m_inner;
  // mutable because the counted operations are const in the interface.
  mutable std::map<std::string, long> m_calls;
};

}  // namespace zrtest
