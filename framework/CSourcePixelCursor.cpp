/*
 * Walks over the pixels of a tiled source while holding a few locked tiles, ordered from most to
 * least recently used. Moves that stay inside the front tile adjust the pixel pointer, the
 * position and the distances directly; others go through Locate, which maps the coordinates,
 * searches the held tiles and, if needed, gives up the oldest entry to lock a new tile. m_nX and
 * m_nY keep the position asked for, so a walk can pass beyond an image edge. A pixel pointer must
 * not be used after its tile has left the cursor.
 */
#include "framework/CSourcePixelCursor.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

#include <cstdint>
#include <new>

namespace {

// Errors of the cursor carry source identifier 0.
const long kSrc = zrsrc::kPixelCursor;

}  // namespace

// Nothing is read from the source here. A slot count below 1 becomes 1, because Locate needs a
// front slot to fill.
CSourcePixelCursor::CSourcePixelCursor(long reserved, const IPlavexDataSource* source, long slotCount)
    : m_nReserved(reserved),
      m_pSource(source),
      m_pEntries(nullptr),
      m_nLeft(0),
      m_nTop(0),
      m_nRight(0),
      m_nBottom(0),
      m_nSlotCount(slotCount > 0 ? slotCount : 1),
      m_nColorSpace(0),
      m_nRowBytes(0),
      m_nTileSize(0),
      m_bInitialized(false),
      m_nUsed(0),
      m_nX(-1),
      m_nY(-1),
      m_nWidth(0),
      m_nHeight(0),
      m_nEdgeModeX(kEdgeClamp),
      m_nEdgeModeY(kEdgeClamp),
      m_bRemappedX(false),
      m_bRemappedY(false),
      m_bValidateOnLeave(false) {
  // The reserved word is always 0.
  m_nReserved = 0;
}

CSourcePixelCursor::CSourcePixelCursor(const IPlavexDataSource* source, long slotCount)
    : CSourcePixelCursor(0, source, slotCount) {}

CSourcePixelCursor::~CSourcePixelCursor() { Release(); }

void CSourcePixelCursor::Release() {
  // LeaveTile divides by the tile size, hence the test for a positive one. Calling Release again
  // is harmless: the entries are null by then.
  if (m_pEntries && m_pSource && m_nTileSize > 0) {
    for (long i = m_nUsed - 1; i >= 0; --i) {
      IPlavexError* err = LeaveTile(m_pEntries[i]);
      if (err) err->Release();
    }
  }
  delete[] m_pEntries;
  m_pEntries = nullptr;
  m_nUsed = 0;
  m_bInitialized = false;
  m_pixel.SetPtr(nullptr);
}

IPlavexError* CSourcePixelCursor::LeaveTile(const CTileEntry& entry) {
  if (!entry.pTile) return nullptr;
  IPlavexError* err = nullptr;
  if (m_bValidateOnLeave) err = entry.pTile->SetValid(true);
  // The tile's indices are recovered from its corner: left 512 with tile size 256 is column 2. The
  // unlock runs even if SetValid failed, and both errors are chained.
  IPlavexError* unlockErr = m_pSource->UnlockTile(entry.left / m_nTileSize, entry.top / m_nTileSize);
  if (unlockErr) err = IPlavexError::AddWorker(err, kSrc, __LINE__, unlockErr);
  return err;
}

bool CSourcePixelCursor::MapCoordinate(long* v, long size, long mode) {
  if (*v >= 0 && *v < size) return false;
  if (mode > 0) {
    int64_t value = *v;
    int64_t n = mode;
    // Rounds the distance up to a multiple of n. With size 10 and n = 2, -3 moves by 4 to 1, and
    // 11 moves by 2 to 9, so parity is kept.
    if (value < 0)
      value += n * ((-value + n - 1) / n);
    else
      value -= n * ((value - size + 1 + n - 1) / n);
    *v = static_cast<long>(value);
    return true;
  }
  if (mode == kEdgeMirror) {
    // Repeated reflection without repeating the edge pixel is periodic with
    // period 2 (size - 1); an axis of one pixel maps everything to 0. An
    // empty axis has no inside position.
    if (size <= 0) return true;
    if (size == 1) {
      *v = 0;
      return true;
    }
    // For size 5 the period is 8: -1 becomes 7 and then 8 - 7 = 1, while 5 becomes 8 - 5 = 3.
    int64_t period = 2 * (static_cast<int64_t>(size) - 1);
    int64_t m = static_cast<int64_t>(*v) % period;
    if (m < 0) m += period;
    if (m >= size) m = period - m;
    *v = static_cast<long>(m);
    return true;
  }
  return false;
}

void CSourcePixelCursor::Place(const CTileEntry& entry, long mx, long my) {
  // A tile spanning 256 to 512 with mx = 300 gives 44 pixels to the left and 211 to the right. A
  // remapped axis keeps the zeros set by Locate, so every single step on it goes back through the
  // edge mapping.
  if (!m_bRemappedX) {
    m_nLeft = mx - entry.left;
    m_nRight = entry.right - mx - 1;
  }
  if (!m_bRemappedY) {
    m_nTop = my - entry.top;
    m_nBottom = entry.bottom - my - 1;
  }
  // The data pointer belongs to the tile's top left corner, so the offset is counted from there.
  m_pixel.SetPtr(entry.pData);
  m_pixel.Move(mx - entry.left, my - entry.top);
}

IPlavexError* CSourcePixelCursor::Locate(long x, long y) {
  IPlavexError* errs = nullptr;
  if (!m_pSource) return PLAVEX_NEW(kSrc, 0, zrerr::kNoSource);
  if (!m_bInitialized) {
    if (!m_pEntries) {
      m_pEntries = new (std::nothrow) CTileEntry[m_nSlotCount];
      if (!m_pEntries) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    }
    // Only fields still 0 are asked for. After a failure m_bInitialized stays false, and the next
    // Locate resumes with what is missing; after Release the geometry already read is kept.
    if (!errs && m_nColorSpace == 0)
      errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, m_pSource->GetColorSpace(&m_nColorSpace));
    if (!errs && m_nRowBytes == 0)
      errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, m_pSource->GetRowBytes(&m_nRowBytes));
    if (!errs && m_nTileSize == 0)
      errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, m_pSource->GetTileSize(&m_nTileSize));
    if (!errs && m_nWidth == 0)
      errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, m_pSource->GetWidth(&m_nWidth));
    if (!errs && m_nHeight == 0)
      errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, m_pSource->GetHeight(&m_nHeight));
    m_pixel = CPlavexFilterBase::CPixelPtr(nullptr, m_nColorSpace, m_nRowBytes);
  }

  long mx = x, my = y;
  m_bRemappedX = MapCoordinate(&mx, m_nWidth, m_nEdgeModeX);
  m_bRemappedY = MapCoordinate(&my, m_nHeight, m_nEdgeModeY);
  // Cleared before any exit below, so a failed Locate leaves no distance that would let a step
  // move the pointer.
  m_nLeft = m_nTop = m_nRight = m_nBottom = 0;
  if (errs) return errs;

  // Most recently used tiles stand in front; search from the oldest.
  for (long i = m_nUsed - 1; i >= 0; --i) {
    // Copied first, because the shift overwrites its slot: a hit on C in A, B, C gives C, A, B.
    CTileEntry entry = m_pEntries[i];
    if (!entry.pTile || mx < entry.left || mx >= entry.right || my < entry.top || my >= entry.bottom) continue;
    for (long j = i; j > 0; --j) m_pEntries[j] = m_pEntries[j - 1];
    m_pEntries[0] = entry;
    m_bInitialized = true;
    m_nX = x;
    m_nY = y;
    Place(entry, mx, my);
    return nullptr;
  }

  // The last entry is the least recently used. It leaves before the new tile is locked, so the
  // number of held tiles never exceeds the slot count.
  if (m_nUsed >= m_nSlotCount) {
    IPlavexError* err = LeaveTile(m_pEntries[m_nUsed - 1]);
    if (err) {
      m_pixel.SetPtr(nullptr);
      return IPlavexError::AddWorker(errs, kSrc, __LINE__, err);
    }
    --m_nUsed;
  }

  // The inverted rectangle fails the containment tests in MoveX, MoveY and MoveTo, so a move away
  // from an outside position always reaches Locate.
  CTileEntry entry = {nullptr, nullptr, m_nWidth, m_nHeight, 0, 0};
  // Tested after mapping too, since mode 0 leaves coordinates outside, and a multiple of n can
  // overshoot an axis shorter than n: size 1 with n = 2 takes 1 to -1.
  if (mx >= 0 && mx < m_nWidth && my >= 0 && my < m_nHeight) {
    if (m_nTileSize <= 0) {
      m_pixel.SetPtr(nullptr);
      return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
    }
    long column = mx / m_nTileSize;
    long row = my / m_nTileSize;
    IPlavexTile* tile = nullptr;
    PlavexRect rect;
    void* data = nullptr;
    IPlavexError* err = m_pSource->GetTile(column, row, &tile);
    if (!err) err = tile->GetRect(&rect);
    // Locking comes last, so a failure in the calls before it leaves no lock to undo.
    if (!err) err = m_pSource->LockTile(&data, column, row, nullptr);
    if (err) {
      m_pixel.SetPtr(nullptr);
      return IPlavexError::AddWorker(errs, kSrc, __LINE__, err);
    }
    entry.pTile = tile;
    entry.pData = static_cast<BYTE*>(data);
    entry.left = rect.left;
    entry.top = rect.top;
    entry.right = rect.right;
    entry.bottom = rect.bottom;
  }

  for (long j = m_nUsed; j > 0; --j) m_pEntries[j] = m_pEntries[j - 1];
  m_pEntries[0] = entry;
  ++m_nUsed;
  m_bInitialized = true;
  m_nX = x;
  m_nY = y;
  m_pixel.SetPtr(entry.pData);
  if (entry.pData) Place(entry, mx, my);
  return nullptr;
}

IPlavexError* CSourcePixelCursor::IncX() {
  ++m_nX;
  // At the last pixel of a tile, or on a remapped axis, the distance is 0 and Locate takes over
  // with the unmapped position. With width 10 and clamping, stepping from 9 asks for 10 and reads
  // 9 again.
  if (m_nRight > 0) {
    ++m_nLeft;
    --m_nRight;
    m_pixel.IncX();
    return nullptr;
  }
  return PLAVEX_ADD(kSrc, Locate(m_nX, m_nY));
}

IPlavexError* CSourcePixelCursor::DecX() {
  --m_nX;
  if (m_nLeft > 0) {
    --m_nLeft;
    ++m_nRight;
    m_pixel.DecX();
    return nullptr;
  }
  return PLAVEX_ADD(kSrc, Locate(m_nX, m_nY));
}

IPlavexError* CSourcePixelCursor::IncY() {
  ++m_nY;
  if (m_nBottom > 0) {
    ++m_nTop;
    --m_nBottom;
    m_pixel.IncY();
    return nullptr;
  }
  return PLAVEX_ADD(kSrc, Locate(m_nX, m_nY));
}

IPlavexError* CSourcePixelCursor::DecY() {
  --m_nY;
  if (m_nTop > 0) {
    --m_nTop;
    ++m_nBottom;
    m_pixel.DecY();
    return nullptr;
  }
  return PLAVEX_ADD(kSrc, Locate(m_nX, m_nY));
}

IPlavexError* CSourcePixelCursor::MoveX(long dx) {
  long x = m_nX + dx;
  // The front rectangle is in mapped coordinates, so it can be compared with x only while this
  // axis is not remapped.
  if (!m_bRemappedX && m_nUsed > 0 && x >= m_pEntries[0].left && x < m_pEntries[0].right) {
    if (m_pixel.GetPtr()) {
      m_nLeft += dx;
      m_nRight -= dx;
      m_pixel.MoveX(dx);
    }
    m_nX = x;
    return nullptr;
  }
  return PLAVEX_ADD(kSrc, Locate(x, m_nY));
}

IPlavexError* CSourcePixelCursor::MoveY(long dy) {
  long y = m_nY + dy;
  if (!m_bRemappedY && m_nUsed > 0 && y >= m_pEntries[0].top && y < m_pEntries[0].bottom) {
    if (m_pixel.GetPtr()) {
      m_nTop += dy;
      m_nBottom -= dy;
      m_pixel.MoveY(dy);
    }
    m_nY = y;
    return nullptr;
  }
  return PLAVEX_ADD(kSrc, Locate(m_nX, y));
}

IPlavexError* CSourcePixelCursor::MoveTo(long x, long y) {
  if (!m_bRemappedX && !m_bRemappedY && m_nUsed > 0) {
    const CTileEntry& front = m_pEntries[0];
    if (x >= front.left && x < front.right && y >= front.top && y < front.bottom) {
      if (m_pixel.GetPtr()) {
        m_nLeft = x - front.left;
        m_nRight = front.right - x - 1;
        m_nTop = y - front.top;
        m_nBottom = front.bottom - y - 1;
        // The step is relative to the old position, which is the pixel's real place because
        // neither axis was remapped.
        m_pixel.Move(x - m_nX, y - m_nY);
      }
      m_nX = x;
      m_nY = y;
      return nullptr;
    }
  }
  return PLAVEX_ADD(kSrc, Locate(x, y));
}
