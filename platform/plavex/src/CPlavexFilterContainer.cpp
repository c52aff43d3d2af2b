/*
 * Presents an ordered chain of filters as a single source: data calls go to the last filter, or
 * straight to the input when the container is empty or disabled. The input is connected to the
 * container itself and, through Wire, to the first filter as well; the last filter is connected
 * back to the container so that its notifications can be passed on. A change edits m_filters or
 * m_input first and then rebuilds the links with Rewire. The graph calls PlavexAddedDataSource and
 * PlavexRemovedDataSource during this work, so both must ignore the chain's own links.
 */
#include "CPlavexFilterContainer.h"

#include <algorithm>

#include "CPlavexManager.h"
#include "plavex/PlavexGraph.h"

// Macros rather than functions, so that __LINE__ gives the line of the failing statement.
#define CNT_ERR(code) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, 0, (code))
#define CNT_WRAP(err) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, (err))

// Forwards a data-source call to the target, wrapping its error.
#define CNT_FORWARD(call)                                      \
  const IPlavexDataSource* target = Target();                  \
  if (!target) return CNT_ERR(kPlavexErrNoSource);             \
  if (IPlavexError* e = target->call) return CNT_WRAP(e);      \
  return nullptr

CPlavexFilterContainer::CPlavexFilterContainer(CPlavexManager* manager, long id)
    : m_manager(manager), m_id(id) {
  // Paired with RemoveChild in the destructor, so the manager must outlive the container.
  m_manager->AddChild();
  // When a middle filter is destroyed, its connection tells only the next filter, not the
  // container; watching all sources closes that gap.
  CPlavexGraph::Instance().AddSourceWatcher(this);
}

CPlavexFilterContainer::~CPlavexFilterContainer() {
  // After this no destruction callback can arrive. Unwire runs while this class's overrides can
  // still answer the graph's calls.
  CPlavexGraph::Instance().RemoveSourceWatcher(this);
  Unwire();
  m_manager->RemoveChild();
}

// The container must have been created with new and is gone after this call. Its filters and input
// are left alive.
void CPlavexFilterContainer::Release() { delete this; }

IPlavexManager* CPlavexFilterContainer::GetManager() const { return m_manager; }

// Picks the source that answers data calls. With filters enabled this is the last one even if no
// input is set; otherwise a missing input gives null.
const IPlavexDataSource* CPlavexFilterContainer::Target() const {
  if (m_enabled && !m_filters.empty()) return m_filters.back();
  return m_input;
}

bool CPlavexFilterContainer::IsMember(const IPlavexDataSource* source) const {
  for (IPlavexFilter* f : m_filters)
    if (static_cast<const IPlavexDataSource*>(f) == source) return true;
  return false;
}

const IPlavexDataSource* CPlavexFilterContainer::Predecessor(size_t i) const {
  return i == 0 ? m_input : m_filters[i - 1];
}

// Linking.

void CPlavexFilterContainer::Unwire() {
  // Works from m_links, not m_filters, so that links of a filter just erased from the chain are
  // still undone.
  for (auto it = m_links.rbegin(); it != m_links.rend(); ++it) {
    // Links to a member that was destroyed are gone from the graph already;
    // disconnecting them only reports that.
    if (IPlavexError* e = PlavexDataDisconnect(it->first, it->second)) e->Release();
  }
  m_links.clear();
}

// Records each link as it is made. On failure the links made so far stay in m_links, where the
// next Unwire finds them.
IPlavexError* CPlavexFilterContainer::Wire() {
  try {
    // n filters need at most n + 1 links: 3 filters give input to first, two in between and last
    // to container, so 4. Reserving first keeps emplace_back from throwing after a connection is
    // made, which would leave it unrecorded.
    m_links.reserve(m_filters.size() + 1);
  } catch (...) {
    return CNT_ERR(kPlavexErrNoMemory);
  }
  IPlavexDataSource* prev = m_input;
  for (IPlavexFilter* f : m_filters) {
    IPlavexDataDestination* d = f;
    // Without an input the first filter gets no source, but the links after it are still made.
    if (prev) {
      if (IPlavexError* e = PlavexDataConnect(prev, d)) return CNT_WRAP(e);
      m_links.emplace_back(prev, d);
    }
    prev = f;
  }
  if (!m_filters.empty()) {
    IPlavexDataSource* last = m_filters.back();
    // The graph answers this with PlavexAddedDataSource for the last filter, which is ignored
    // there because it is a member.
    if (IPlavexError* e = PlavexDataConnect(last, static_cast<IPlavexDataDestination*>(this)))
      return CNT_WRAP(e);
    m_links.emplace_back(last, static_cast<IPlavexDataDestination*>(this));
  }
  return nullptr;
}

IPlavexError* CPlavexFilterContainer::Rewire() {
  Unwire();
  return Wire();
}

// Called from DropSource after the source's outgoing connections are removed. The member is erased
// before Rewire so that no new link to it is tried. A destroyed input does not match here; it is
// handled in PlavexRemovedDataSource.
void CPlavexFilterContainer::OnSourceDestroyed(const IPlavexDataSource* source) {
  auto it = std::find_if(m_filters.begin(), m_filters.end(), [source](IPlavexFilter* f) {
    return static_cast<const IPlavexDataSource*>(f) == source;
  });
  if (it == m_filters.end()) return;
  m_filters.erase(it);
  if (IPlavexError* e = Rewire()) e->Release();
}

// Container operations.

IPlavexError* CPlavexFilterContainer::AppendFilter(IPlavexFilter* filter, long position) {
  // The container itself, or a filter already in the chain, would turn the data path into a loop.
  if (!filter || filter == this) return CNT_ERR(kPlavexErrParameter);
  if (IsMember(filter)) return CNT_ERR(kPlavexErrParameter);
  long count = (long)m_filters.size();
  if (position == -1) position = count;
  // A position equal to count appends, as -1 does: with 3 filters, 0 to 3 are valid and 4 is
  // refused.
  if (position < 0 || position > count) return CNT_ERR(kPlavexErrParameter);
  try {
    m_filters.insert(m_filters.begin() + position, filter);
  } catch (...) {
    return CNT_ERR(kPlavexErrNoMemory);
  }
  // The filter has to be in the list by now, since Wire builds the links from it.
  if (IPlavexError* e = Rewire()) {
    // The filter refused its neighbours: take it out again.
    m_filters.erase(m_filters.begin() + position);
    if (IPlavexError* undo = Rewire()) undo->Release();
    return CNT_WRAP(e);
  }
  return nullptr;
}

// To find the next match, call again with the found index plus 1. No match, or a start beyond the
// end, gives -1 and is not an error.
IPlavexError* CPlavexFilterContainer::FindFilter(long filterCode, long startIndex,
                                                 long* index) const {
  if (!index || startIndex < 0) return CNT_ERR(kPlavexErrParameter);
  *index = -1;
  for (long i = startIndex; i < (long)m_filters.size(); ++i) {
    if (m_filters[(size_t)i]->GetFilterCode() == filterCode) {
      *index = i;
      break;
    }
  }
  return nullptr;
}

// Compares pointers, not filter codes. A filter that is not a member gives -1 without an error.
IPlavexError* CPlavexFilterContainer::GetFilterIndex(const IPlavexFilter* filter,
                                                     long* index) const {
  if (!index) return CNT_ERR(kPlavexErrParameter);
  *index = -1;
  for (size_t i = 0; i < m_filters.size(); ++i) {
    if (m_filters[i] == filter) {
      *index = (long)i;
      break;
    }
  }
  return nullptr;
}

// The filter is not released, and it must still be alive because Unwire disconnects it. Unlike in
// AppendFilter, a failed Rewire does not put it back.
IPlavexError* CPlavexFilterContainer::RemoveFilter(long index) {
  if (index < 0 || index >= (long)m_filters.size()) return CNT_ERR(kPlavexErrParameter);
  m_filters.erase(m_filters.begin() + index);
  if (IPlavexError* e = Rewire()) return CNT_WRAP(e);
  return nullptr;
}

IPlavexFilter* CPlavexFilterContainer::GetFilter(long index) const {
  if (index < 0 || index >= (long)m_filters.size()) return nullptr;
  return m_filters[(size_t)index];
}

// Goes through the graph: the new input is stored by PlavexAddedDataSource, which Connect calls.
// The old input is dropped before the new one is tried, so a refused source leaves the container
// without input.
IPlavexError* CPlavexFilterContainer::SetInput(long index, IPlavexDataSource* source) {
  if (index != 0) return CNT_ERR(kPlavexErrParameter);
  if (source == m_input) return nullptr;
  if (m_input) {
    if (IPlavexError* e = PlavexDataDisconnect(m_input, static_cast<IPlavexDataDestination*>(this)))
      return CNT_WRAP(e);
    // A disconnect that left the input in place (an input set while the
    // graph did not show it) is forgotten here.
    m_input = nullptr;
    if (IPlavexError* e = Rewire()) return CNT_WRAP(e);
  }
  if (source) {
    if (IPlavexError* e = PlavexDataConnect(source, static_cast<IPlavexDataDestination*>(this)))
      return CNT_WRAP(e);
  }
  return nullptr;
}

// Destination side.

IPlavexError* CPlavexFilterContainer::PlavexAddedDataSource(const IPlavexDataSource* source) {
  // The last filter's link to the container also arrives here; taking it for the input would feed
  // the chain its own output.
  if (!source || source == m_input || IsMember(source)) return nullptr;
  IPlavexDataSource* old = m_input;
  // The graph holds its sources as modifiable pointers; this is one of them.
  m_input = const_cast<IPlavexDataSource*>(source);
  if (old) {
    // m_input already names the new source, so the PlavexRemovedDataSource call caused by this
    // disconnect does not match and leaves it alone.
    if (IPlavexError* e = PlavexDataDisconnect(old, static_cast<IPlavexDataDestination*>(this)))
      e->Release();
  }
  if (IPlavexError* e = Rewire()) {
    // Returning the error makes Connect remove the new source's edge, so it must not stay as
    // input. The former input is not restored.
    m_input = nullptr;
    if (IPlavexError* undo = Rewire()) undo->Release();
    return CNT_WRAP(e);
  }
  return nullptr;
}

IPlavexError* CPlavexFilterContainer::PlavexRemovedDataSource(const IPlavexDataSource* source) {
  // Unwire also removes the last filter's link, and that call ends here. Without this test it
  // would clear the input and rewire in the middle of Unwire.
  if (!source || source != m_input) return nullptr;
  m_input = nullptr;
  if (IPlavexError* e = Rewire()) return CNT_WRAP(e);
  return nullptr;
}

// Relays what comes from the source that is currently shown, plus kNotifyAll from the input at any
// time. With two enabled filters, other codes from the input are dropped; once the container is
// disabled they pass, and the last filter's are dropped.
IPlavexError* CPlavexFilterContainer::PlavexNotify(const IPlavexDataSource* source, long code,
                                                   void* data) {
  bool fromLast = !m_filters.empty() && source == m_filters.back();
  bool fromInput = source && source == m_input;
  bool showsInput = m_filters.empty() || !m_enabled;
  bool relay = (fromLast && !showsInput) || (fromInput && showsInput) ||
               (fromInput && code == kNotifyAll);
  if (!relay) return nullptr;
  // The container itself lives on when what it shows is destroyed.
  if (code == kNotifyDestroy) {
    code = kNotifyAll;
    data = nullptr;
  }
  if (IPlavexError* e = PlavexSendDataNotification(this, code, data)) return CNT_WRAP(e);
  return nullptr;
}

// The filters stay linked whatever the flag says, so switching needs no Rewire and no filter can
// refuse it. The new state also stays when the notification fails.
IPlavexError* CPlavexFilterContainer::Enable(bool enable, bool notify) {
  if (enable == m_enabled) return nullptr;
  m_enabled = enable;
  if (notify) {
    if (IPlavexError* e = PlavexSendDataNotification(this, kNotifyAll, nullptr)) return CNT_WRAP(e);
  }
  return nullptr;
}

// Data source.

IPlavexError* CPlavexFilterContainer::GetWidth(long* width) const { CNT_FORWARD(GetWidth(width)); }
// In these forwards a missing target gives kPlavexErrNoSource and leaves the output parameters as
// they were.
IPlavexError* CPlavexFilterContainer::GetHeight(long* height) const { CNT_FORWARD(GetHeight(height)); }
IPlavexError* CPlavexFilterContainer::GetColorSpace(long* colorSpace) const {
  CNT_FORWARD(GetColorSpace(colorSpace));
}
IPlavexError* CPlavexFilterContainer::GetResolution(double* resolution) const {
  CNT_FORWARD(GetResolution(resolution));
}
IPlavexError* CPlavexFilterContainer::GetFlip(bool* flip) const { CNT_FORWARD(GetFlip(flip)); }
IPlavexError* CPlavexFilterContainer::GetRotation(double* rotation) const {
  CNT_FORWARD(GetRotation(rotation));
}
IPlavexError* CPlavexFilterContainer::GetTileSize(long* tileSize) const {
  CNT_FORWARD(GetTileSize(tileSize));
}
IPlavexError* CPlavexFilterContainer::GetPalette(PlavexPalette* palette) const {
  CNT_FORWARD(GetPalette(palette));
}
IPlavexError* CPlavexFilterContainer::TileExists(const IPlavexTileID& id, bool* exists) const {
  CNT_FORWARD(TileExists(id, exists));
}
IPlavexError* CPlavexFilterContainer::TileExists(long column, long row, bool* exists) const {
  CNT_FORWARD(TileExists(column, row, exists));
}
IPlavexError* CPlavexFilterContainer::GetTile(const IPlavexTileID& id, IPlavexTile** tile) const {
  CNT_FORWARD(GetTile(id, tile));
}
IPlavexError* CPlavexFilterContainer::GetTile(long column, long row, IPlavexTile** tile) const {
  CNT_FORWARD(GetTile(column, row, tile));
}
// The target is chosen anew on each call, so a lock and its unlock reach the same source only
// while the chain, the input and the enabled state stay unchanged.
IPlavexError* CPlavexFilterContainer::LockTile(void** data, PlavexRect* tileRect,
                                               PlavexRect* clipRect, long* rowBytes,
                                               const IPlavexTileGrid* grid, long column, long row,
                                               BITMAPINFOHEADER** header) const {
  CNT_FORWARD(LockTile(data, tileRect, clipRect, rowBytes, grid, column, row, header));
}
IPlavexError* CPlavexFilterContainer::LockTile(void** data, const IPlavexTileID& id,
                                               BITMAPINFOHEADER** header) const {
  CNT_FORWARD(LockTile(data, id, header));
}
IPlavexError* CPlavexFilterContainer::LockTile(void** data, long column, long row,
                                               BITMAPINFOHEADER** header) const {
  CNT_FORWARD(LockTile(data, column, row, header));
}
IPlavexError* CPlavexFilterContainer::UnlockTile(const IPlavexTileGrid* grid, long column,
                                                 long row) const {
  CNT_FORWARD(UnlockTile(grid, column, row));
}
IPlavexError* CPlavexFilterContainer::UnlockTile(const IPlavexTileID& id) const {
  CNT_FORWARD(UnlockTile(id));
}
IPlavexError* CPlavexFilterContainer::UnlockTile(long column, long row) const {
  CNT_FORWARD(UnlockTile(column, row));
}
IPlavexError* CPlavexFilterContainer::GetPixel(long x, long y, PlavexPixel* pixel) const {
  CNT_FORWARD(GetPixel(x, y, pixel));
}
IPlavexError* CPlavexFilterContainer::MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const {
  CNT_FORWARD(MapRect(grid, rect));
}

// Point and rectangle mapping through the chain: forward from the input to
// the last filter, backward the other way. A disabled container maps
// nothing.

template <typename F>
IPlavexError* CPlavexFilterContainer::MapForward(F call) const {
  // Being disabled counts as success, with the values left as they are.
  if (!m_enabled) return nullptr;
  for (size_t i = 0; i < m_filters.size(); ++i) {
    // The list points at this local variable and is valid only during the call. The first filter
    // gets a null list and count 0 when there is no input.
    const IPlavexDataSource* src = Predecessor(i);
    if (IPlavexError* e = call(m_filters[i], src ? &src : nullptr, src ? 1L : 0L))
      return CNT_WRAP(e);
  }
  return nullptr;
}

// Starts at the last filter. The first error ends the walk, and what earlier calls wrote is not
// taken back.
template <typename F>
IPlavexError* CPlavexFilterContainer::MapBackward(F call) const {
  if (!m_enabled) return nullptr;
  // Comparing before decrementing suits the unsigned i: 3 filters give 2, 1, 0, and an empty chain
  // gives no pass.
  for (size_t i = m_filters.size(); i-- > 0;) {
    const IPlavexDataSource* src = Predecessor(i);
    if (IPlavexError* e = call(m_filters[i], src ? &src : nullptr, src ? 1L : 0L))
      return CNT_WRAP(e);
  }
  return nullptr;
}

// All filters are handed the same x and y, so what one writes is what the next one reads.
IPlavexError* CPlavexFilterContainer::FilterPoint(double* x, double* y, const IPlavexDataSource**,
                                                  long) const {
  // Tested before the walk, so null is an error even when the container is disabled or empty.
  if (!x || !y) return CNT_ERR(kPlavexErrParameter);
  return MapForward([=](IPlavexFilter* f, const IPlavexDataSource** s, long n) {
    return f->FilterPoint(x, y, s, n);
  });
}
// Uses the filters' long overloads, so values between filters are whole numbers and rounding in
// one carries on into the next.
IPlavexError* CPlavexFilterContainer::FilterPoint(long* x, long* y, const IPlavexDataSource**,
                                                  long) const {
  if (!x || !y) return CNT_ERR(kPlavexErrParameter);
  return MapForward([=](IPlavexFilter* f, const IPlavexDataSource** s, long n) {
    return f->FilterPoint(x, y, s, n);
  });
}
IPlavexError* CPlavexFilterContainer::FilterRect(PlavexDblRect* rect, const IPlavexDataSource**,
                                                 long) const {
  if (!rect) return CNT_ERR(kPlavexErrParameter);
  return MapForward([=](IPlavexFilter* f, const IPlavexDataSource** s, long n) {
    return f->FilterRect(rect, s, n);
  });
}
IPlavexError* CPlavexFilterContainer::FilterRect(PlavexRect* rect, const IPlavexDataSource**,
                                                 long) const {
  if (!rect) return CNT_ERR(kPlavexErrParameter);
  return MapForward([=](IPlavexFilter* f, const IPlavexDataSource** s, long n) {
    return f->FilterRect(rect, s, n);
  });
}
// With filters 0, 1 and 2, the point passes through 2, then 1, then 0.
IPlavexError* CPlavexFilterContainer::DefilterPoint(double* x, double* y,
                                                    const IPlavexDataSource**, long) const {
  if (!x || !y) return CNT_ERR(kPlavexErrParameter);
  return MapBackward([=](IPlavexFilter* f, const IPlavexDataSource** s, long n) {
    return f->DefilterPoint(x, y, s, n);
  });
}
IPlavexError* CPlavexFilterContainer::DefilterPoint(long* x, long* y, const IPlavexDataSource**,
                                                    long) const {
  if (!x || !y) return CNT_ERR(kPlavexErrParameter);
  return MapBackward([=](IPlavexFilter* f, const IPlavexDataSource** s, long n) {
    return f->DefilterPoint(x, y, s, n);
  });
}
IPlavexError* CPlavexFilterContainer::DefilterRect(PlavexDblRect* rect, const IPlavexDataSource**,
                                                   long) const {
  if (!rect) return CNT_ERR(kPlavexErrParameter);
  return MapBackward([=](IPlavexFilter* f, const IPlavexDataSource** s, long n) {
    return f->DefilterRect(rect, s, n);
  });
}
IPlavexError* CPlavexFilterContainer::DefilterRect(PlavexRect* rect, const IPlavexDataSource**,
                                                   long) const {
  if (!rect) return CNT_ERR(kPlavexErrParameter);
  // The lambda copies only the pointer, so the filters work on the caller's own rectangle.
  return MapBackward([=](IPlavexFilter* f, const IPlavexDataSource** s, long n) {
    return f->DefilterRect(rect, s, n);
  });
}
