/*
 * Moves a tile's pixels between three states (no buffer, a buffer in memory, a slot in the cache
 * file) and tracks which pixels are invalid. The Pin functions bring the buffer in and count a
 * lock; the last Unlock puts the tile on the store's list, from which the store picks tiles for
 * WriteOut. Buffer, slot, lock count and pending zeros change under the store's mutex. The current
 * buffer and a slot never exist together: WriteOut trades the one for the other and ReadBack
 * reverses it. The invalid rectangles are separate, and locking does not change them.
 */
#include "CPlavexTile.h"

#include <cstring>
#include <new>

#include "CPlavexTileStore.h"

#define TILE_ERR(code) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, 0, (code))

namespace {

// Removes cut from a set of disjoint rectangles, which stay disjoint.
void Subtract(std::vector<CPlavexRect>* parts, const PlavexRect& cut) {
  // The result is built apart and swapped in at the end, so an exception leaves parts as it was.
  // PinForWrite and ValidateRect rely on that in their handlers.
  std::vector<CPlavexRect> out;
  out.reserve(parts->size() + 4);
  for (const CPlavexRect& a : *parts) {
    CPlavexRect i = a.Intersect(cut);
    if (i.IsEmpty()) {
      out.push_back(a);
      continue;
    }
    // The strips above and below take the full width, those at the sides only the height of the
    // cut, so none overlap. Cutting (20,30,60,70) out of (0,0,100,100) leaves (0,0,100,30),
    // (0,70,100,100), (0,30,20,70) and (60,30,100,70).
    if (a.top < i.top) out.emplace_back(a.left, a.top, a.right, i.top);
    if (i.bottom < a.bottom) out.emplace_back(a.left, i.bottom, a.right, a.bottom);
    if (a.left < i.left) out.emplace_back(a.left, i.top, i.left, i.bottom);
    if (i.right < a.right) out.emplace_back(i.right, i.top, a.right, i.bottom);
  }
  parts->swap(out);
}

}  // namespace

CPlavexTile::CPlavexTile(IPlavexImage* image, CPlavexTileStore* store, long column, long row, long tileSize)
    : m_image(image), m_store(store), m_column(column), m_row(row), m_tileSize(tileSize) {
  std::memset(&m_header, 0, sizeof m_header);
  m_store->AddTile();
}

CPlavexTile::~CPlavexTile() {
  {
    std::lock_guard<std::mutex> lock(m_store->Mutex());
    // The store's list holds plain pointers, so the tile must leave it before it dies, or Enforce
    // would call WriteOut on a dead tile.
    m_store->Delist(&m_position, &m_listed);
    ForgetSlot();
    FreeBuffer(m_data, m_dataBytes);
    for (auto& p : m_pinned) FreeBuffer(p.first, p.second);
  }
  m_store->RemoveTile();
}

void CPlavexTile::FreeBuffer(uint8_t* data, size_t bytes) { m_store->FreeBuffer(data, bytes); }

void CPlavexTile::ForgetSlot() {
  // Without a slot there is nothing to return; this makes repeated calls harmless and keeps the
  // spilled total right.
  if (m_spillOffset < 0) return;
  m_store->FreeSlot(m_spillOffset, m_spillBytes);
  m_store->AddSpilledBytes(-static_cast<long long>(m_spillBytes));
  m_spillOffset = -1;
  m_spillBytes = 0;
}

void CPlavexTile::DropBuffer() {
  ForgetSlot();
  if (!m_data) return;
  if (m_locks > 0) {
    try {
      m_pinned.emplace_back(m_data, m_dataBytes);
    } catch (...) {
      // Cannot keep it for the holders: keep it as the buffer instead, so
      // that no pointer handed out dangles.
      return;
    }
  } else {
    m_store->Delist(&m_position, &m_listed);
    FreeBuffer(m_data, m_dataBytes);
  }
  m_data = nullptr;
  m_dataBytes = 0;
  m_unwritten.clear();
  m_marginPending = false;
}

// The pending zeros must be filled while m_rect, m_colorSpace and m_rowBytes still describe the
// buffer, hence before the new values are stored. With equal row bytes and a non-empty rectangle
// the old buffer and its content stay.
void CPlavexTile::Reshape(const PlavexRect& rect, long colorSpace) {
  std::lock_guard<std::mutex> lock(m_store->Mutex());
  // What was never written reads as zeros under the new geometry too.
  FillPending();
  long rowBytes = IPlavexDataSource::GetAlignedRowBytes(m_tileSize, colorSpace);
  if (rowBytes != m_rowBytes || CPlavexRect(rect).IsEmpty()) DropBuffer();
  m_rect = rect;
  m_colorSpace = colorSpace;
  m_rowBytes = rowBytes;
  Invalidate();
}

bool CPlavexTile::WriteOut() {
  if (!m_data || m_locks > 0) return false;
  // The cache file holds defined bytes only.
  FillPending();
  const long long offset = m_store->TakeSlot(m_dataBytes);
  if (offset < 0) return false;
  if (!m_store->Write(offset, m_data, m_dataBytes)) {
    m_store->FreeSlot(offset, m_dataBytes);
    return false;
  }
  // Off the list before the buffer goes: a listed tile without a buffer would make WriteOut fail
  // and stop Enforce.
  m_store->Delist(&m_position, &m_listed);
  m_spillOffset = offset;
  m_spillBytes = m_dataBytes;
  m_store->AddSpilledBytes(static_cast<long long>(m_spillBytes));
  FreeBuffer(m_data, m_dataBytes);
  m_data = nullptr;
  m_dataBytes = 0;
  return true;
}

// On failure the slot is kept, so the pixels are not lost and a later Pin can try again. The slot
// is given up only once the data is in memory.
bool CPlavexTile::ReadBack(IPlavexError** err) {
  bool zeroed = false;
  uint8_t* data = m_store->NewBuffer(m_spillBytes, &zeroed);
  if (!data) {
    *err = TILE_ERR(kPlavexErrTileMemory);
    return false;
  }
  if (!m_store->Read(m_spillOffset, data, m_spillBytes)) {
    m_store->FreeBuffer(data, m_spillBytes);
    *err = TILE_ERR(kPlavexErrTileMemory);
    return false;
  }
  m_data = data;
  m_dataBytes = m_spillBytes;
  ForgetSlot();
  return true;
}

// Needs the store's lock. A null result adds no lock, so the caller must not call Unlock for it;
// with create false and no buffer or slot, err is left untouched.
uint8_t* CPlavexTile::Pin(bool create, IPlavexError** err) {
  if (!m_data && m_spillOffset >= 0 && !ReadBack(err)) return nullptr;
  if (!m_data) {
    if (!create) return nullptr;
    if (m_rowBytes <= 0 || m_rect.IsEmpty()) {
      *err = TILE_ERR(m_rowBytes <= 0 ? kPlavexErrColorSpace : kPlavexErrParameter);
      return nullptr;
    }
    // Tiles at the image's edge get m_tileSize full rows too. The size therefore depends on the
    // row bytes alone, which is why Reshape can keep a buffer when those are equal.
    size_t bytes = (size_t)m_rowBytes * (size_t)m_tileSize;
    bool zeroed = false;
    m_data = m_store->NewBuffer(bytes, &zeroed);
    if (!m_data) {
      *err = TILE_ERR(kPlavexErrTileMemory);
      return nullptr;
    }
    m_dataBytes = bytes;
    // Fresh memory is zeros already. Packed pixels share bytes across the
    // rectangle's edge: those buffers are zeroed at once.
    bool pending = !zeroed && IPlavexDataSource::GetBitsPerPixel(m_colorSpace) >= 8;
    if (pending) {
      try {
        m_unwritten.assign(1, m_rect);
      } catch (...) {
        // The list of unwritten parts could not be stored, so the buffer is zeroed at once below.
        pending = false;
      }
    }
    m_marginPending = pending;
    if (!pending && !zeroed) std::memset(m_data, 0, bytes);
  }
  // Off the list before Enforce runs, so that the store cannot move out the very buffer being
  // returned.
  m_store->Delist(&m_position, &m_listed);
  ++m_locks;
  // Room for the buffer just brought in: other tiles may go out.
  m_store->Enforce();
  return m_data;
}

void CPlavexTile::FillPending() {
  if (!m_data) return;
  const long bpp = IPlavexDataSource::GetBitsPerPixel(m_colorSpace);
  const long left = m_column * m_tileSize, top = m_row * m_tileSize;
  for (const CPlavexRect& r : m_unwritten) {
    // Whole bytes are certain here, as parts are pending only from 8 bits per pixel up. In column
    // 2 with tile size 256, left is 512; a part starting at 522 with 32 bits per pixel begins at
    // byte 40 of its row.
    const size_t from = (size_t)(r.left - left) * (size_t)bpp / 8, bytes = (size_t)r.Width() * (size_t)bpp / 8;
    for (long y = r.top; y < r.bottom; ++y) std::memset(m_data + (size_t)(y - top) * (size_t)m_rowBytes + from, 0, bytes);
  }
  m_unwritten.clear();
  if (m_marginPending) {
    const long height = m_rect.IsEmpty() ? 0 : m_rect.Height();
    const size_t used = m_rect.IsEmpty() ? 0 : ((size_t)m_rect.Width() * (size_t)bpp + 7) / 8;
    for (long y = 0; y < m_tileSize; ++y) {
      // Rows inside the rectangle are cleared from its right edge on, rows below it entirely. For
      // a rectangle of 100 by 60 at 32 bits per pixel, rows 0 to 59 are cleared from byte 400 and
      // the later ones from byte 0.
      const size_t from = y < height ? used : 0;
      if (from < (size_t)m_rowBytes) std::memset(m_data + (size_t)y * (size_t)m_rowBytes + from, 0, (size_t)m_rowBytes - from);
    }
    m_marginPending = false;
  }
}

uint8_t* CPlavexTile::PinForWrite(IPlavexError** err) {
  std::lock_guard<std::mutex> lock(m_store->Mutex());
  uint8_t* data = Pin(true, err);
  if (data) FillPending();
  return data;
}

// Counts part as written before the caller has written it, so the caller must fill all of it or
// leftover memory shows through. In a fresh tile (0,0,256,256), writing (0,0,256,128) leaves
// (0,128,256,256) pending.
uint8_t* CPlavexTile::PinForWrite(const PlavexRect& part, IPlavexError** err) {
  std::lock_guard<std::mutex> lock(m_store->Mutex());
  uint8_t* data = Pin(true, err);
  if (!data || m_unwritten.empty()) return data;
  try {
    Subtract(&m_unwritten, part);
  } catch (...) {
    // Out of memory for the bookkeeping: define every byte now.
    FillPending();
  }
  return data;
}

// Null has two meanings, told apart only by err: it is set on failure and untouched when there is
// no buffer. Callers should set it to null first.
const uint8_t* CPlavexTile::PinForRead(IPlavexError** err) {
  std::lock_guard<std::mutex> lock(m_store->Mutex());
  const uint8_t* data = Pin(false, err);
  if (data) FillPending();
  return data;
}

IPlavexError* CPlavexTile::Invalidate() {
  m_invalid.clear();
  if (!m_rect.IsEmpty()) m_invalid.push_back(m_rect);
  return nullptr;
}

IPlavexError* CPlavexTile::GetID(IPlavexTileID* id) const {
  if (!id) return TILE_ERR(kPlavexErrParameter);
  long width = 0;
  if (IPlavexError* e = m_image->GetWidth(&width)) return e;
  // Rounds up so that a partial last column counts: width 1000 with tile size 256 gives 1255 / 256
  // = 4. The ID thus depends on the image's current width.
  long columns = (width + m_tileSize - 1) / m_tileSize;
  *id = IPlavexTileID::FromCell(m_column, m_row, columns);
  return nullptr;
}

IPlavexError* CPlavexTile::GetRect(PlavexRect* rect) const {
  if (!rect) return TILE_ERR(kPlavexErrParameter);
  *rect = m_rect;
  return nullptr;
}

IPlavexError* CPlavexTile::GetRowBytes(long* rowBytes) const {
  if (!rowBytes) return TILE_ERR(kPlavexErrParameter);
  *rowBytes = m_rowBytes;
  return nullptr;
}

IPlavexError* CPlavexTile::GetImage(IPlavexImage** image) const {
  if (!image) return TILE_ERR(kPlavexErrParameter);
  *image = m_image;
  return nullptr;
}

// The box can cover valid pixels too: (0,0,10,10) and (90,90,100,100) give (0,0,100,100). The
// return value, not the box, tells whether anything is invalid.
bool CPlavexTile::GetInvalidRect(PlavexRect* rect) const {
  CPlavexRect box;
  for (const CPlavexRect& r : m_invalid) box = box.Union(r);
  if (rect) *rect = box;
  return !m_invalid.empty();
}

IPlavexError* CPlavexTile::InvalidateRect(const PlavexRect& rect) {
  CPlavexRect part = m_rect.Intersect(rect);
  if (part.IsEmpty()) return nullptr;
  try {
    // Cutting the part out before adding it keeps the rectangles disjoint, which the area sum in
    // IsInvalid needs.
    Subtract(&m_invalid, part);
    m_invalid.push_back(part);
    // Merging may mark valid pixels invalid again, but never the reverse.
    if (m_invalid.size() > kMaxInvalidParts) {
      CPlavexRect box;
      for (const CPlavexRect& r : m_invalid) box = box.Union(r);
      m_invalid.assign(1, box);
    }
  } catch (...) {
    // Out of memory: invalidating the whole tile is always correct.
    m_invalid.clear();
    m_invalid.shrink_to_fit();
    return Invalidate();
  }
  return nullptr;
}

void CPlavexTile::ValidateRect(const PlavexRect& rect) {
  if (m_invalid.empty()) return;
  try {
    Subtract(&m_invalid, rect);
  } catch (...) {
    // Out of memory: the pixels stay marked invalid, which is safe.
  }
}

IPlavexError* CPlavexTile::Validate() {
  m_invalid.clear();
  return nullptr;
}

// True only when the whole tile is invalid. For 256 by 256 the areas must add up to 65536; with
// one pixel validated they give 65535 and the result is false, while IsValid is false as well.
bool CPlavexTile::IsInvalid() const {
  if (m_invalid.empty() || m_rect.IsEmpty()) return false;
  long long area = 0;
  for (const CPlavexRect& r : m_invalid) area += (long long)r.Width() * r.Height();
  return area >= (long long)m_rect.Width() * m_rect.Height();
}

IPlavexError* CPlavexTile::Lock(void** data, BITMAPINFOHEADER** header) {
  if (!data) return TILE_ERR(kPlavexErrParameter);
  IPlavexError* err = nullptr;
  uint8_t* p = PinForWrite(&err);
  if (!p) return err;
  *data = p;
  // The header is optional. It lives in the tile, so the pointer is good only as long as the tile,
  // and the next Lock that asks for a header rewrites it.
  if (header) {
    long bpp = IPlavexDataSource::GetBitsPerPixel(m_colorSpace);
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = m_tileSize;
    m_header.biHeight = -m_tileSize;  // rows run top-down
    m_header.biPlanes = 1;
    m_header.biBitCount = (WORD)bpp;
    m_header.biCompression = 0;
    m_header.biSizeImage = (DWORD)(m_rowBytes * m_tileSize);
    *header = &m_header;
  }
  return nullptr;
}

IPlavexError* CPlavexTile::Unlock() {
  std::lock_guard<std::mutex> lock(m_store->Mutex());
  if (m_locks <= 0) return TILE_ERR(kPlavexErrParameter);
  // Locks nest, and a replaced buffer may belong to any of the holders, so nothing is freed before
  // the count reaches zero.
  if (--m_locks == 0) {
    for (auto& p : m_pinned) FreeBuffer(p.first, p.second);
    m_pinned.clear();
    // Null when Reshape set the buffer aside during the lock; there is then nothing to list.
    if (m_data) {
      try {
        m_store->Enlist(this, &m_position);
        m_listed = true;
      } catch (...) {
        // Not listed: the buffer stays in memory.
      }
    }
    // Locked tiles cannot be moved out, so memory may have gone over the budget meanwhile. This
    // can write out the tile just unlocked, so its old pointers must not be used any more.
    m_store->Enforce();
  }
  return nullptr;
}

IPlavexError* CPlavexTile::SetValid(bool valid) {
  if (valid) return Validate();
  return Invalidate();
}

IPlavexError* CPlavexTile::GetColorSpace(long* colorSpace) const {
  if (!colorSpace) return TILE_ERR(kPlavexErrParameter);
  *colorSpace = m_colorSpace;
  return nullptr;
}
