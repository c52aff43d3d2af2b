// The raw source's image operations: its own geometry, and the converted
// image's tiles and data behind a conversion that runs while it is stale.
#include "develop/compactraw/CProcessRawVendor1.h"

#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

// Answers image requests for a picture that is computed on demand. Width and height come from the
// current source by arithmetic, without a conversion. Tile and pixel requests pass through Output
// and Prepared, which run Process while the inputs are stale, and then go to m_output. These
// methods are const yet may start a whole conversion, so a simple query can be slow or return a
// conversion error. Setters that would alter the converted picture refuse.
#define RERR(code) PLAVEX_NEW(kErrorSource, 0, (code))
#define RADD(err) PLAVEX_ADD(kErrorSource, (err))

// The size follows the source in use, so switching to the alternate can change it; GetOutputSize
// relies on this.
IPlavexError* CProcessRawVendor1::GetWidth(long* width) const {
  const IPlavexImage* source = CurrentSource();
  if (!width) return RERR(zrerr::kBadArgument);
  if (!source) return RERR(zrerr::kNotAvailable);
  long w = 0, h = 0;
  IPlavexError* err = source->GetSize(&w, &h);
  if (err) return RADD(err);
  // A source that shrank below the converted margins reports no size.
  if (!ConvertedSize(w, h, width, nullptr)) return RERR(zrerr::kNotAvailable);
  return nullptr;
}

// Must use the same source and the same ConvertedSize rule as GetWidth, or the two would describe
// different pictures.
IPlavexError* CProcessRawVendor1::GetHeight(long* height) const {
  const IPlavexImage* source = CurrentSource();
  if (!height) return RERR(zrerr::kBadArgument);
  if (!source) return RERR(zrerr::kNotAvailable);
  long w = 0, h = 0;
  IPlavexError* err = source->GetSize(&w, &h);
  if (err) return RADD(err);
  if (!ConvertedSize(w, h, nullptr, height)) return RERR(zrerr::kNotAvailable);
  return nullptr;
}

// The same colour space that ConvertedSize tests against the framework's limits.
IPlavexError* CProcessRawVendor1::GetColorSpace(long* colorSpace) const {
  if (!colorSpace) return RERR(zrerr::kBadArgument);
  *colorSpace = static_cast<long>(plavex::kCsRgb16);
  return nullptr;
}

// Reports 300 until SetResolution stores another value.
IPlavexError* CProcessRawVendor1::GetResolution(double* resolution) const {
  if (!resolution) return RERR(zrerr::kBadArgument);
  *resolution = m_resolution;
  return nullptr;
}

// Flip and rotation can be constants because SetTransform refuses any change.
IPlavexError* CProcessRawVendor1::GetFlip(bool* flip) const {
  if (!flip) return RERR(zrerr::kBadArgument);
  *flip = false;
  return nullptr;
}

IPlavexError* CProcessRawVendor1::GetRotation(double* rotation) const {
  if (!rotation) return RERR(zrerr::kBadArgument);
  *rotation = 0.0;
  return nullptr;
}

IPlavexError* CProcessRawVendor1::Prepared() const {
  // The conversion is the lazily computed content of this image.
  if (m_dirty) {
    // Process is not const, hence the cast. If it fails, its error is passed on and the request
    // goes no further.
    if (IPlavexError* err = const_cast<CProcessRawVendor1*>(this)->Process()) return RADD(err);
  }
  // A conversion that reports success but leaves no image still counts as unavailable, so callers
  // that get null here can use m_output.
  return m_output ? nullptr : RERR(zrerr::kNotAvailable);
}

IPlavexError* CProcessRawVendor1::Output(const IPlavexImage** image) const {
  // The image pointer is filled in even on failure and may then be null or an earlier result, so
  // the error has to be tested first.
  IPlavexError* err = Prepared();
  *image = m_output;
  return err;
}

// Tile operations: the conversion first, then the converted image.
#define FORWARD(call)                              \
  const IPlavexImage* out = nullptr;               \
  if (IPlavexError* err = Output(&out)) return err; \
  return RADD(out->call)

// FORWARD declares a local and returns, so it must be the whole body of a method. The result of
// the call goes through RADD whether or not it is an error.
IPlavexError* CProcessRawVendor1::GetTileSize(long* tileSize) const { FORWARD(GetTileSize(tileSize)); }
IPlavexError* CProcessRawVendor1::GetPalette(PlavexPalette* palette) const { FORWARD(GetPalette(palette)); }
IPlavexError* CProcessRawVendor1::TileExists(const IPlavexTileID& id, bool* exists) const {
  FORWARD(TileExists(id, exists));
}
IPlavexError* CProcessRawVendor1::TileExists(long column, long row, bool* exists) const {
  FORWARD(TileExists(column, row, exists));
}
// Tile ids, columns and rows are those of the converted image, not of the mosaic.
IPlavexError* CProcessRawVendor1::GetTile(const IPlavexTileID& id, IPlavexTile** tile) const {
  FORWARD(GetTile(id, tile));
}
IPlavexError* CProcessRawVendor1::GetTile(long column, long row, IPlavexTile** tile) const {
  FORWARD(GetTile(column, row, tile));
}
IPlavexError* CProcessRawVendor1::LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect,
                                           long* rowBytes, const IPlavexTileGrid* grid, long column, long row,
                                           BITMAPINFOHEADER** header) const {
  FORWARD(LockTile(data, tileRect, clipRect, rowBytes, grid, column, row, header));
}
IPlavexError* CProcessRawVendor1::LockTile(void** data, const IPlavexTileID& id, BITMAPINFOHEADER** header) const {
  FORWARD(LockTile(data, id, header));
}
IPlavexError* CProcessRawVendor1::LockTile(void** data, long column, long row, BITMAPINFOHEADER** header) const {
  FORWARD(LockTile(data, column, row, header));
}
// Unlocking takes the same path as locking, so if an input changed in between, a conversion runs
// before the tile is released.
IPlavexError* CProcessRawVendor1::UnlockTile(const IPlavexTileGrid* grid, long column, long row) const {
  FORWARD(UnlockTile(grid, column, row));
}
IPlavexError* CProcessRawVendor1::UnlockTile(const IPlavexTileID& id) const { FORWARD(UnlockTile(id)); }
IPlavexError* CProcessRawVendor1::UnlockTile(long column, long row) const { FORWARD(UnlockTile(column, row)); }
IPlavexError* CProcessRawVendor1::MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const {
  FORWARD(MapRect(grid, rect));
}

// The object must come from new, and nothing may touch it after this call.
void CProcessRawVendor1::Destroy() { delete this; }

IPlavexManager* CProcessRawVendor1::GetManager() const { return m_manager; }

// No conversion is started for the id; it is 0 until there is a converted image.
long CProcessRawVendor1::GetID() const { return m_output ? m_output->GetID() : 0; }

long CProcessRawVendor1::GetUsage() const { return IPlavexImage::kUsagePlain; }

IPlavexError* CProcessRawVendor1::SetResolution(double resolution) {
  // Resolution is only a label here: it neither makes the conversion stale nor notifies anyone.
  m_resolution = resolution;
  return nullptr;
}

// Data of the converted image: without one (and nothing to convert) the
// size is 0.
IPlavexError* CProcessRawVendor1::GetDataSize(const PlavexRect& rect, long* rowBytes, long* size) const {
  // Unlike the forwarded calls, this one skips the conversion when there is no source, so an empty
  // object reports size 0 instead of an error.
  if (m_dirty && CurrentSource()) {
    if (IPlavexError* err = const_cast<CProcessRawVendor1*>(this)->Process()) return RADD(err);
  }
  if (!m_output) {
    if (rowBytes) *rowBytes = 0;
    if (size) *size = 0;
    return nullptr;
  }
  // When no source is bound but an earlier output remains, its size is reported.
  return RADD(m_output->GetDataSize(rect, rowBytes, size));
}

IPlavexError* CProcessRawVendor1::GetData(void* buffer, long rowBytes, const PlavexRect& rect) const {
  FORWARD(GetData(buffer, rowBytes, rect));
}

#undef FORWARD

IPlavexError* CProcessRawVendor1::ForEachTile(const PlavexRect* rect, TileVisitor visit, void* context) const {
  if (!visit) return RERR(zrerr::kBadArgument);
  // While the inputs are stale this visits the tiles of the previous conversion; with no converted
  // image it succeeds without calling visit.
  return m_output ? RADD(m_output->ForEachTile(rect, visit, context)) : nullptr;
}

// The converted image cannot be resized, re-coloured or written.
IPlavexError* CProcessRawVendor1::SetUsage(long) { return RERR(zrerr::kNotAvailable); }
// The size follows from the source and the fixed margins, so it changes only with the source.
IPlavexError* CProcessRawVendor1::SetSize(long, long) { return RERR(zrerr::kNotAvailable); }
IPlavexError* CProcessRawVendor1::SetColorSpace(long) { return RERR(zrerr::kNotAvailable); }
IPlavexError* CProcessRawVendor1::SetTransform(bool, double, bool) { return RERR(zrerr::kNotAvailable); }
IPlavexError* CProcessRawVendor1::SetPalette(const PlavexPalette*) { return RERR(zrerr::kNotAvailable); }
IPlavexError* CProcessRawVendor1::SetPixel(long, long, const PlavexPixel&) { return RERR(zrerr::kNotAvailable); }
IPlavexError* CProcessRawVendor1::SetData(const void*, long, const PlavexRect&) { return RERR(zrerr::kNotAvailable); }
IPlavexError* CProcessRawVendor1::SetData(const void*, long, bool, double, const PlavexRect&) {
  return RERR(zrerr::kNotAvailable);
}
