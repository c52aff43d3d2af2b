// A filter for the framework tests: adds an offset to every byte of its
// first source's pixels and can cut its output smaller. It records its
// ProcessTile calls with the invalid rectangles they were asked to fill.
#pragma once
#include <vector>

#include "framework/CPlavexFilterBase.h"
#include "framework/CSourcePixelCursor.h"

class TestFilter : public CPlavexFilterBase {
 public:
  explicit TestFilter(IPlavexManager* manager) : CPlavexFilterBase(manager, 1) {}

  long GetFilterCode() const override { return PLAVEX_FOURCC('t', 's', 't', 'f'); }
  const char* GetFilterDescription() const override { return "Test Filter"; }

  // Pixel values change; an offset of 0 makes the filter pass-through when
  // autoPassThrough is set.
  IPlavexError* SetOffset(long offset, bool notify) {
    // The offset is stored and the filter marked dirty before any notification goes out, so a
    // receiver that reads back at once meets the new state.
    m_offset = offset;
    m_bDirty = true;
    if (autoPassThrough) m_bPassThrough = (offset == 0);
    if (notify && m_bEnabled && m_nSources > 0) {
      long w = 0, h = 0;
      IPlavexError* err = m_ppSources[0]->GetSize(&w, &h);
      if (err) return err;
      // Covers the source's full size; m_shrink is not subtracted here.
      PlavexRect all = {0, 0, w, h};
      return PlavexSendDataNotification(AsSource(), IPlavexDataDestination::kNotifyData, &all);
    }
    return nullptr;
  }
  // The output loses shrink columns on the right and rows at the bottom.
  IPlavexError* SetShrink(long shrink, bool notify) {
    long w = 0, h = 0;
    if (m_nSources > 0) {
      IPlavexError* err = m_ppSources[0]->GetSize(&w, &h);
      if (err) return err;
    }
    // Built before m_shrink is overwritten, because it carries the old size and then the new one.
    // For a 100 x 50 source, going from shrink 0 to 10 gives {100, 50, 90, 40}. With no source the
    // values mean nothing, but then no notification is sent.
    IPlavexDataDestination::ChangeSize change = {w - m_shrink, h - m_shrink, w - shrink, h - shrink};
    m_shrink = shrink;
    m_bDirty = true;
    if (notify && m_bEnabled && m_nSources > 0)
      return PlavexSendDataNotification(AsSource(), IPlavexDataDestination::kNotifySize, &change);
    return nullptr;
  }
  void SetPassThrough(bool on) { m_bPassThrough = on; }

  IPlavexImage* Cache() const { return m_pCache; }
  bool IsDirty() const { return m_bDirty; }
  void ClearDirty() { m_bDirty = false; }
  CQuiroChrono& Chrono() { return m_chrono; }
  using CPlavexFilterBase::CheckCache;
  using CPlavexFilterBase::InvalidateCache;
  using CPlavexFilterBase::NotifyWatchers;

  // One entry per ProcessTile call that found something invalid, in call order. withInfo tells
  // whether the sources came from a CProcessInfo or from the filter's own members.
  struct Call {
    PlavexRect invalid;
    PlavexRect tileRect;
    bool withInfo;
  };
  std::vector<Call> calls;
  long failCalls = 0;            // ProcessTile fails this many times (code 1014)
  bool autoPassThrough = false;
  bool zeroColorSpace = false;   // GetFilteredColorSpace reports 0

 protected:
  IPlavexError* GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                long* height) const override {
    IPlavexError* err = CPlavexFilterBase::GetFilteredSize(sources, count, width, height);
    if (err) return err;
    *width -= m_shrink;
    *height -= m_shrink;
    return nullptr;
  }
  IPlavexError* GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                      long* colorSpace) const override {
    if (zeroColorSpace) {
      *colorSpace = 0;
      return nullptr;
    }
    return CPlavexFilterBase::GetFilteredColorSpace(sources, count, colorSpace);
  }

  // Fills only the tile's invalid rectangle, reading the same coordinates from the first source.
  // Sources passed in info take the place of the filter's own. A tile with nothing invalid returns
  // early and leaves no record.
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override {
    const IPlavexDataSource* const* sources = m_ppSources;
    long count = m_nSources;
    if (info) {
      sources = info->GetSources();
      count = info->GetSourceCount();
    }
    PlavexRect area, tileRect;
    if (!tile->GetInvalidRect(&area)) return nullptr;
    IPlavexError* err = tile->GetRect(&tileRect);
    if (err) return err;
    // Recorded before the failure switch below, so calls made to fail are counted too.
    calls.push_back({area, tileRect, info != nullptr});
    if (failCalls > 0) {
      --failCalls;
      return PLAVEX_NEW(GetFilterCode(), 0, kPlavexErrParameter);
    }
    if (count <= 0) return PLAVEX_NEW(GetFilterCode(), 0, kPlavexErrNoSource);
    long colorSpace = 0, rowBytes = 0;
    if ((err = sources[0]->GetColorSpace(&colorSpace)) != nullptr) return err;
    if ((err = tile->GetRowBytes(&rowBytes)) != nullptr) return err;
    void* data = nullptr;
    if ((err = tile->Lock(&data, nullptr)) != nullptr) return err;
    {
      // The cursor keeps source tiles locked while it lives. The enclosing block ends its life
      // before the output tile is unlocked.
      CSourcePixelCursor cursor(0, sources[0], 4);
      long bytes = GetBitsPerPixel(colorSpace) / 8;
      for (long y = area.top; y < area.bottom && !err; ++y) {
        CPixelPtr out(data, colorSpace, rowBytes);
        // The area is in image coordinates, while the data starts at the tile's corner: with a
        // tile at left 256 and an area at left 260, writing starts in column 4.
        out.Move(area.left - tileRect.left, y - tileRect.top);
        for (long x = area.left; x < area.right && !err; ++x, out.IncX()) {
          err = cursor.MoveTo(x, y);
          if (err) break;
          const BYTE* in = cursor.GetPixelPtr();
          // Each byte is offset by itself and wraps without carry, so 250 plus 10 becomes 4, and
          // the two halves of a 16-bit channel change separately.
          for (long i = 0; i < bytes; ++i) out.GetPtr()[i] = static_cast<BYTE>(in[i] + m_offset);
        }
      }
    }
    // Runs after a failed loop as well, so the lock is always paired. Only one error can be
    // returned: the loop's error wins and the unlock error is released.
    IPlavexError* unlockErr = tile->Unlock();
    if (err) {
      if (unlockErr) unlockErr->Release();
      return err;
    }
    return unlockErr;
  }

 private:
  long m_offset = 0;
  long m_shrink = 0;
};
