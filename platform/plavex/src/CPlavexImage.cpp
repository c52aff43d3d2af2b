#include "CPlavexImage.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "CPlavexBits.h"
#include "CPlavexManager.h"
#include "CPlavexTile.h"
#include "CPlavexTileGrid.h"

#define IMG_ERR(code) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, 0, (code))
#define IMG_WRAP(err) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, (err))

namespace {

// Bits per pixel the images hold: packed 1, 2 and 4, or whole bytes up to 128 bits.
bool SupportedBits(long bpp) {
  return bpp == 1 || bpp == 2 || bpp == 4 || (bpp >= 8 && bpp <= 128 && bpp % 8 == 0);
}

// Rotation in [0, 360).
double NormalizeRotation(double r) {
  r = std::fmod(r, 360.0);
  if (r < 0.0) r += 360.0;
  if (r >= 360.0) r = 0.0;
  return r;
}

}  // namespace

CPlavexImage::CPlavexImage(CPlavexManager* manager, long id, long usage, long tileSize)
    : m_manager(manager), m_id(id), m_usage(usage), m_tileSize(tileSize) {
  std::memset(&m_palette, 0, sizeof m_palette);
  m_manager->AddChild();
  m_manager->Store()->AddImage();
}

CPlavexImage::~CPlavexImage() {
  for (auto& t : m_tiles) delete t.second;
  m_tiles.clear();
  m_manager->Store()->RemoveImage();
  m_manager->RemoveChild();
}

void CPlavexImage::Destroy() { delete this; }

IPlavexManager* CPlavexImage::GetManager() const { return m_manager; }

// Geometry getters.

IPlavexError* CPlavexImage::GetWidth(long* width) const {
  if (!width) return IMG_ERR(kPlavexErrParameter);
  *width = m_width;
  return nullptr;
}

IPlavexError* CPlavexImage::GetHeight(long* height) const {
  if (!height) return IMG_ERR(kPlavexErrParameter);
  *height = m_height;
  return nullptr;
}

IPlavexError* CPlavexImage::GetColorSpace(long* colorSpace) const {
  if (!colorSpace) return IMG_ERR(kPlavexErrParameter);
  *colorSpace = m_colorSpace;
  return nullptr;
}

IPlavexError* CPlavexImage::GetResolution(double* resolution) const {
  if (!resolution) return IMG_ERR(kPlavexErrParameter);
  *resolution = m_resolution;
  return nullptr;
}

IPlavexError* CPlavexImage::GetFlip(bool* flip) const {
  if (!flip) return IMG_ERR(kPlavexErrParameter);
  *flip = m_flip;
  return nullptr;
}

IPlavexError* CPlavexImage::GetRotation(double* rotation) const {
  if (!rotation) return IMG_ERR(kPlavexErrParameter);
  *rotation = m_rotation;
  return nullptr;
}

IPlavexError* CPlavexImage::GetTileSize(long* tileSize) const {
  if (!tileSize) return IMG_ERR(kPlavexErrParameter);
  *tileSize = m_tileSize;
  return nullptr;
}

IPlavexError* CPlavexImage::GetPalette(PlavexPalette* palette) const {
  if (!palette) return IMG_ERR(kPlavexErrParameter);
  *palette = m_palette;
  return nullptr;
}

// Tiles.

PlavexRect CPlavexImage::TileRect(long column, long row) const {
  long left = column * m_tileSize, top = row * m_tileSize;
  PlavexRect r;
  r.left = left;
  r.top = top;
  r.right = m_width - left > m_tileSize ? left + m_tileSize : m_width;
  r.bottom = m_height - top > m_tileSize ? top + m_tileSize : m_height;
  return r;
}

CPlavexTile* CPlavexImage::FindTile(long column, long row) const {
  auto it = m_tiles.find(std::make_pair(row, column));
  return it == m_tiles.end() ? nullptr : it->second;
}

CPlavexTile* CPlavexImage::Tile(long column, long row, IPlavexError** err) const {
  if (!InRange(column, row)) {
    *err = IMG_ERR(kPlavexErrParameter);
    return nullptr;
  }
  if (CPlavexTile* t = FindTile(column, row)) return t;
  CPlavexTile* t = new (std::nothrow)
      CPlavexTile(const_cast<CPlavexImage*>(this), m_manager->Store(), column, row, m_tileSize);
  if (!t) {
    *err = IMG_ERR(kPlavexErrNoMemory);
    return nullptr;
  }
  t->Reshape(TileRect(column, row), m_colorSpace);
  try {
    m_tiles[std::make_pair(row, column)] = t;
  } catch (...) {
    delete t;
    *err = IMG_ERR(kPlavexErrNoMemory);
    return nullptr;
  }
  return t;
}

bool CPlavexImage::IdToCell(const IPlavexTileID& id, long* column, long* row) const {
  long columns = Columns();
  if (columns <= 0 || id.index < 0 || id.index / columns >= Rows()) return false;
  *column = id.index % columns;
  *row = id.index / columns;
  return true;
}

IPlavexError* CPlavexImage::GridToCell(const IPlavexTileGrid* grid, long column, long row,
                                       long* c, long* r) const {
  if (!grid || column < 0 || row < 0 || column >= grid->GetColumns() || row >= grid->GetRows())
    return IMG_ERR(kPlavexErrParameter);
  *c = grid->GetFirstColumn() + column;
  *r = grid->GetFirstRow() + row;
  if (!InRange(*c, *r)) return IMG_ERR(kPlavexErrParameter);
  // A grid of another source is accepted only when its cell is this
  // image's tile.
  if (grid->GetSource() != this) {
    PlavexRect cell;
    if (IPlavexError* e = grid->GetTileRect(column, row, &cell)) return IMG_WRAP(e);
    if (CPlavexRect(cell) != TileRect(*c, *r)) return IMG_ERR(kPlavexErrParameter);
  }
  return nullptr;
}

IPlavexError* CPlavexImage::TileExists(const IPlavexTileID& id, bool* exists) const {
  if (!exists) return IMG_ERR(kPlavexErrParameter);
  long c, r;
  *exists = IdToCell(id, &c, &r);
  return nullptr;
}

IPlavexError* CPlavexImage::TileExists(long column, long row, bool* exists) const {
  if (!exists) return IMG_ERR(kPlavexErrParameter);
  *exists = InRange(column, row);
  return nullptr;
}

IPlavexError* CPlavexImage::ForEachTile(const PlavexRect* rect, TileVisitor visit, void* context) const {
  if (!visit) return IMG_ERR(kPlavexErrParameter);
  const CPlavexRect area = rect ? CPlavexRect(*rect).Intersect(CPlavexRect(0, 0, m_width, m_height))
                                : CPlavexRect(0, 0, m_width, m_height);
  if (area.IsEmpty()) return nullptr;
  // The objects are few where the cells are many: walk the objects, not the
  // cells. The visitor may not make or destroy tiles of this image.
  for (const auto& t : m_tiles) {
    if (CPlavexRect(t.second->Rect()).Intersect(area).IsEmpty()) continue;
    if (IPlavexError* e = visit(t.second, context)) return e;
  }
  return nullptr;
}

IPlavexError* CPlavexImage::GetTile(const IPlavexTileID& id, IPlavexTile** tile) const {
  if (!tile) return IMG_ERR(kPlavexErrParameter);
  long c, r;
  if (!IdToCell(id, &c, &r)) return IMG_ERR(kPlavexErrParameter);
  return GetTile(c, r, tile);
}

IPlavexError* CPlavexImage::GetTile(long column, long row, IPlavexTile** tile) const {
  if (!tile) return IMG_ERR(kPlavexErrParameter);
  IPlavexError* err = nullptr;
  CPlavexTile* t = Tile(column, row, &err);
  if (!t) return err;
  *tile = t;
  return nullptr;
}

IPlavexError* CPlavexImage::LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect,
                                     long* rowBytes, const IPlavexTileGrid* grid, long column,
                                     long row, BITMAPINFOHEADER** header) const {
  if (!data) return IMG_ERR(kPlavexErrParameter);
  long c, r;
  if (IPlavexError* e = GridToCell(grid, column, row, &c, &r)) return e;
  PlavexRect clip;
  if (IPlavexError* e = grid->GetClipRect(column, row, &clip)) return IMG_WRAP(e);
  IPlavexError* err = nullptr;
  CPlavexTile* t = Tile(c, r, &err);
  if (!t) return err;
  if (IPlavexError* e = t->Lock(data, header)) return IMG_WRAP(e);
  if (tileRect) *tileRect = t->Rect();
  if (clipRect) *clipRect = clip;
  if (rowBytes) *rowBytes = t->RowBytes();
  return nullptr;
}

IPlavexError* CPlavexImage::LockTile(void** data, const IPlavexTileID& id,
                                     BITMAPINFOHEADER** header) const {
  if (!data) return IMG_ERR(kPlavexErrParameter);
  long c, r;
  if (!IdToCell(id, &c, &r)) return IMG_ERR(kPlavexErrParameter);
  return LockTile(data, c, r, header);
}

IPlavexError* CPlavexImage::LockTile(void** data, long column, long row,
                                     BITMAPINFOHEADER** header) const {
  if (!data) return IMG_ERR(kPlavexErrParameter);
  IPlavexError* err = nullptr;
  CPlavexTile* t = Tile(column, row, &err);
  if (!t) return err;
  if (IPlavexError* e = t->Lock(data, header)) return IMG_WRAP(e);
  return nullptr;
}

IPlavexError* CPlavexImage::UnlockTile(const IPlavexTileGrid* grid, long column, long row) const {
  long c, r;
  if (IPlavexError* e = GridToCell(grid, column, row, &c, &r)) return e;
  return UnlockTile(c, r);
}

IPlavexError* CPlavexImage::UnlockTile(const IPlavexTileID& id) const {
  long c, r;
  if (!IdToCell(id, &c, &r)) return IMG_ERR(kPlavexErrParameter);
  return UnlockTile(c, r);
}

IPlavexError* CPlavexImage::UnlockTile(long column, long row) const {
  CPlavexTile* t = InRange(column, row) ? FindTile(column, row) : nullptr;
  if (!t) return IMG_ERR(kPlavexErrParameter);
  if (IPlavexError* e = t->Unlock()) return IMG_WRAP(e);
  return nullptr;
}

IPlavexError* CPlavexImage::MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const {
  if (!grid) return IMG_ERR(kPlavexErrParameter);
  *grid = nullptr;
  if (rect.right < rect.left || rect.bottom < rect.top) return IMG_ERR(kPlavexErrParameter);
  CPlavexRect clip = CPlavexRect(0, 0, m_width, m_height).Intersect(rect);
  CPlavexTileGrid* g =
      new (std::nothrow) CPlavexTileGrid(this, clip, m_tileSize, m_width, m_height);
  if (!g) return IMG_ERR(kPlavexErrNoMemory);
  *grid = g;
  return nullptr;
}

// Pixels.

bool CPlavexImage::RectInside(const PlavexRect& rect) const {
  return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
         rect.right <= m_width && rect.bottom <= m_height;
}

IPlavexError* CPlavexImage::GetPixel(long x, long y, PlavexPixel* pixel) const {
  if (!pixel) return IMG_ERR(kPlavexErrParameter);
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return IMG_ERR(kPlavexErrParameter);
  long bpp = GetBitsPerPixel(m_colorSpace);
  if (!SupportedBits(bpp)) return IMG_ERR(kPlavexErrColorSpace);
  std::memset(pixel, 0, sizeof *pixel);
  pixel->colorSpace = m_colorSpace;
  long c = x / m_tileSize, r = y / m_tileSize;
  CPlavexTile* t = FindTile(c, r);
  IPlavexError* err = nullptr;
  const uint8_t* data = t ? t->PinForRead(&err) : nullptr;
  if (!data) return err;
  const uint8_t* line = data + (size_t)(y - r * m_tileSize) * (size_t)t->RowBytes();
  CPlavexBits::GetPixel(line, x - c * m_tileSize, bpp, pixel->data);
  return t->Unlock();
}

IPlavexError* CPlavexImage::SetPixel(long x, long y, const PlavexPixel& pixel) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return IMG_ERR(kPlavexErrParameter);
  long bpp = GetBitsPerPixel(m_colorSpace);
  if (!SupportedBits(bpp)) return IMG_ERR(kPlavexErrColorSpace);
  if (pixel.colorSpace != 0 && GetBitsPerPixel(pixel.colorSpace) != bpp)
    return IMG_ERR(kPlavexErrColorSpace);
  long c = x / m_tileSize, r = y / m_tileSize;
  IPlavexError* err = nullptr;
  CPlavexTile* t = Tile(c, r, &err);
  if (!t) return err;
  uint8_t* buf = t->PinForWrite(&err);
  if (!buf) return err;
  uint8_t* line = buf + (size_t)(y - r * m_tileSize) * (size_t)t->RowBytes();
  CPlavexBits::SetPixel(line, x - c * m_tileSize, bpp, pixel.data);
  t->ValidateRect(CPlavexRect(x, y, x + 1, y + 1));
  return t->Unlock();
}

IPlavexError* CPlavexImage::GetDataSize(const PlavexRect& rect, long* rowBytes, long* size) const {
  if (!rowBytes) return IMG_ERR(kPlavexErrParameter);
  if (!RectInside(rect)) return IMG_ERR(kPlavexErrParameter);
  long bpp = GetBitsPerPixel(m_colorSpace);
  if (!SupportedBits(bpp)) return IMG_ERR(kPlavexErrColorSpace);
  long rb = GetAlignedRowBytes(rect.right - rect.left, m_colorSpace);
  long long total = (long long)rb * (rect.bottom - rect.top);
  if (total > LONG_MAX) return IMG_ERR(kPlavexErrParameter);
  *rowBytes = rb;
  if (size) *size = (long)total;
  return nullptr;
}

IPlavexError* CPlavexImage::GetData(void* buffer, long rowBytes, const PlavexRect& rect) const {
  if (!RectInside(rect)) return IMG_ERR(kPlavexErrParameter);
  long bpp = GetBitsPerPixel(m_colorSpace);
  if (!SupportedBits(bpp)) return IMG_ERR(kPlavexErrColorSpace);
  CPlavexRect area(rect);
  if (area.IsEmpty()) return nullptr;
  long long rowBits = (long long)area.Width() * bpp;
  long need = (long)((rowBits + 7) / 8);
  if (!buffer || rowBytes < need) return IMG_ERR(kPlavexErrParameter);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  std::vector<uint8_t> zeros;
  try {
    zeros.assign((size_t)GetAlignedRowBytes(m_tileSize, m_colorSpace), 0);
  } catch (...) {
    return IMG_ERR(kPlavexErrNoMemory);
  }
  if (bpp < 8) {
    // Packed rows: the unused bits of each row's last byte read as 0.
    for (long y = 0; y < area.Height(); ++y) std::memset(out + (size_t)y * rowBytes, 0, (size_t)need);
  }
  long c0 = area.left / m_tileSize, c1 = (area.right - 1) / m_tileSize;
  long r0 = area.top / m_tileSize, r1 = (area.bottom - 1) / m_tileSize;
  for (long r = r0; r <= r1; ++r) {
    for (long c = c0; c <= c1; ++c) {
      CPlavexRect part = CPlavexRect(TileRect(c, r)).Intersect(area);
      CPlavexTile* t = FindTile(c, r);
      IPlavexError* err = nullptr;
      const uint8_t* base = t ? t->PinForRead(&err) : nullptr;
      if (err) return err;
      long tileRowBytes = t ? t->RowBytes() : 0;
      for (long y = part.top; y < part.bottom; ++y) {
        const uint8_t* src = base ? base + (size_t)(y - r * m_tileSize) * (size_t)tileRowBytes
                                  : zeros.data();
        uint8_t* dst = out + (size_t)(y - area.top) * (size_t)rowBytes;
        CPlavexBits::Copy(dst, (long long)(part.left - area.left) * bpp, src,
                          (long long)(part.left - c * m_tileSize) * bpp,
                          (long long)part.Width() * bpp);
      }
      if (base && (err = t->Unlock())) return err;
    }
  }
  return nullptr;
}

IPlavexError* CPlavexImage::CopyIn(const uint8_t* data, long rowBytes, const PlavexRect& rect) {
  long bpp = GetBitsPerPixel(m_colorSpace);
  CPlavexRect area(rect);
  long c0 = area.left / m_tileSize, c1 = (area.right - 1) / m_tileSize;
  long r0 = area.top / m_tileSize, r1 = (area.bottom - 1) / m_tileSize;
  for (long r = r0; r <= r1; ++r) {
    for (long c = c0; c <= c1; ++c) {
      IPlavexError* err = nullptr;
      CPlavexTile* t = Tile(c, r, &err);
      if (!t) return err;
      CPlavexRect part = CPlavexRect(t->Rect()).Intersect(area);
      uint8_t* base = t->PinForWrite(part, &err);
      if (!base) return err;
      for (long y = part.top; y < part.bottom; ++y) {
        uint8_t* dst = base + (size_t)(y - r * m_tileSize) * (size_t)t->RowBytes();
        const uint8_t* src = data + (size_t)(y - area.top) * (size_t)rowBytes;
        CPlavexBits::Copy(dst, (long long)(part.left - c * m_tileSize) * bpp, src,
                          (long long)(part.left - area.left) * bpp, (long long)part.Width() * bpp);
      }
      t->ValidateRect(part);
      if ((err = t->Unlock())) return err;
    }
  }
  return nullptr;
}

IPlavexError* CPlavexImage::SetData(const void* data, long rowBytes, const PlavexRect& rect) {
  if (!RectInside(rect)) return IMG_ERR(kPlavexErrParameter);
  long bpp = GetBitsPerPixel(m_colorSpace);
  if (!SupportedBits(bpp)) return IMG_ERR(kPlavexErrColorSpace);
  CPlavexRect area(rect);
  if (area.IsEmpty()) return nullptr;
  long need = (long)(((long long)area.Width() * bpp + 7) / 8);
  if (!data || rowBytes < need) return IMG_ERR(kPlavexErrParameter);
  return CopyIn(static_cast<const uint8_t*>(data), rowBytes, rect);
}

IPlavexError* CPlavexImage::SetData(const void* data, long rowBytes, bool flip, double rotation,
                                    const PlavexRect& rect) {
  if (!std::isfinite(rotation)) return IMG_ERR(kPlavexErrParameter);
  double rot = NormalizeRotation(rotation);
  long quarter = std::lround(rot / 90.0);
  if (std::fabs(rot - quarter * 90.0) > 1e-6) return IMG_ERR(kPlavexErrParameter);
  quarter %= 4;
  if (!flip && quarter == 0) return SetData(data, rowBytes, rect);
  if (!RectInside(rect)) return IMG_ERR(kPlavexErrParameter);
  long bpp = GetBitsPerPixel(m_colorSpace);
  if (!SupportedBits(bpp)) return IMG_ERR(kPlavexErrColorSpace);
  CPlavexRect area(rect);
  if (area.IsEmpty()) return nullptr;
  long w = area.Width(), h = area.Height();
  long bw = quarter % 2 ? h : w;  // the buffer's own width
  long need = (long)(((long long)bw * bpp + 7) / 8);
  if (!data || rowBytes < need) return IMG_ERR(kPlavexErrParameter);
  long tmpRowBytes = GetAlignedRowBytes(w, m_colorSpace);
  std::vector<uint8_t> tmp;
  try {
    tmp.assign((size_t)tmpRowBytes * (size_t)h, 0);
  } catch (...) {
    return IMG_ERR(kPlavexErrNoMemory);
  }
  const uint8_t* src = static_cast<const uint8_t*>(data);
  uint8_t value[PlavexPixel::kMaxBytes];
  for (long v = 0; v < h; ++v) {
    for (long u = 0; u < w; ++u) {
      // Where pixel (u, v) of rect stands in the buffer: mirror, then turn
      // clockwise by the given number of quarters.
      const long m = flip ? w - 1 - u : u;
      long x, y;
      switch (quarter) {
        case 1: x = h - 1 - v; y = m; break;
        case 2: x = w - 1 - m; y = h - 1 - v; break;
        case 3: x = v; y = w - 1 - m; break;
        default: x = m; y = v; break;
      }
      CPlavexBits::GetPixel(src + (size_t)y * (size_t)rowBytes, x, bpp, value);
      CPlavexBits::SetPixel(tmp.data() + (size_t)v * (size_t)tmpRowBytes, u, bpp, value);
    }
  }
  return CopyIn(tmp.data(), tmpRowBytes, rect);
}

// Settings.

IPlavexError* CPlavexImage::SetUsage(long usage) {
  if (usage < kUsagePlain || usage > kUsageHead) return IMG_ERR(kPlavexErrParameter);
  m_usage = usage;
  return nullptr;
}

void CPlavexImage::ReshapeTiles() {
  for (auto& t : m_tiles) {
    long r = t.first.first, c = t.first.second;
    PlavexRect rect = InRange(c, r) ? TileRect(c, r) : PlavexRect{0, 0, 0, 0};
    t.second->Reshape(rect, m_colorSpace);
  }
}

bool IPlavexImage::CanHold(long width, long height, long colorSpace) {
  if (width < 1 || height < 1 || width > IPlavexImage::kMaxSide ||
      height > IPlavexImage::kMaxSide)
    return false;
  if (colorSpace == 0) return true;
  long long rowBytes = ((long long)width * IPlavexDataSource::GetBitsPerPixel(colorSpace) + 31) / 32 * 4;
  return rowBytes * height <= (long long)INT32_MAX;
}

static bool SizeFits(long width, long height, long colorSpace) {
  return IPlavexImage::CanHold(width, height, colorSpace);
}

IPlavexError* CPlavexImage::SetSize(long width, long height) {
  if (!SizeFits(width, height, m_colorSpace)) return IMG_ERR(kPlavexErrParameter);
  m_width = width;
  m_height = height;
  ReshapeTiles();
  return nullptr;
}

IPlavexError* CPlavexImage::SetColorSpace(long colorSpace) {
  if (colorSpace != 0 && !SupportedBits(GetBitsPerPixel(colorSpace)))
    return IMG_ERR(kPlavexErrColorSpace);
  if (m_width > 0 && !SizeFits(m_width, m_height, colorSpace)) return IMG_ERR(kPlavexErrParameter);
  m_colorSpace = colorSpace;
  ReshapeTiles();
  return nullptr;
}

IPlavexError* CPlavexImage::SetResolution(double resolution) {
  if (!std::isfinite(resolution) || resolution < 0.0) return IMG_ERR(kPlavexErrParameter);
  m_resolution = resolution;
  return nullptr;
}

IPlavexError* CPlavexImage::SetTransform(bool flip, double rotation, bool relative) {
  if (!std::isfinite(rotation)) return IMG_ERR(kPlavexErrParameter);
  if (!relative) {
    m_flip = flip;
    m_rotation = NormalizeRotation(rotation);
  } else if (!flip) {
    m_rotation = NormalizeRotation(m_rotation + rotation);
  } else {
    m_flip = !m_flip;
    m_rotation = NormalizeRotation(rotation - m_rotation);
  }
  return nullptr;
}

IPlavexError* CPlavexImage::SetPalette(const PlavexPalette* palette) {
  if (!palette) {
    std::memset(&m_palette, 0, sizeof m_palette);
    return nullptr;
  }
  if (palette->count < 0 || palette->count > PlavexPalette::kMaxEntries)
    return IMG_ERR(kPlavexErrParameter);
  m_palette = *palette;
  return nullptr;
}
