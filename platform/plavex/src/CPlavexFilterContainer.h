// The framework's filter container: an ordered chain of filters between one
// input and the container's own destinations.
#pragma once
#include <utility>
#include <vector>
#include "CPlavexGraph.h"
#include "plavex/IPlavexFilterContainer.h"

class CPlavexManager;

// Acts as one filter to the outside while holding several. The manager, the input and the filters
// are plain pointers that the container does not delete. The watcher base is private, so only the
// container's own code can hand it to the graph.
class CPlavexFilterContainer final : public IPlavexFilterContainer, private IPlavexSourceWatcher {
 public:
  // Registers with the manager and, as a watcher, with the graph; the destructor undoes both.
  CPlavexFilterContainer(CPlavexManager* manager, long id);

  // Data source: the last filter, or the input when there is none (or the
  // container is disabled).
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
  IPlavexError* LockTile(void** data, const IPlavexTileID& id,
                         BITMAPINFOHEADER** header) const override;
  IPlavexError* LockTile(void** data, long column, long row,
                         BITMAPINFOHEADER** header) const override;
  IPlavexError* UnlockTile(const IPlavexTileGrid* grid, long column, long row) const override;
  IPlavexError* UnlockTile(const IPlavexTileID& id) const override;
  IPlavexError* UnlockTile(long column, long row) const override;
  IPlavexError* GetPixel(long x, long y, PlavexPixel* pixel) const override;
  IPlavexError* MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const override;

  // Destination side: the input arrives here; the last filter's
  // notifications are passed on.
  IPlavexError* PlavexNotify(const IPlavexDataSource* source, long code, void* data) override;
  // Called once the graph has stored the connection. A further source replaces the present input,
  // so connecting one directly has the same effect as SetInput.
  IPlavexError* PlavexAddedDataSource(const IPlavexDataSource* source) override;
  IPlavexError* PlavexRemovedDataSource(const IPlavexDataSource* source) override;

  // With notify false the destinations are not told that another source now answers their calls.
  IPlavexError* Enable(bool enable, bool notify) override;
  bool IsEnabled() const override { return m_enabled; }
  IPlavexManager* GetManager() const override;
  long GetFilterID() const override { return m_id; }
  long GetFilterCode() const override { return kFilterCode; }
  const char* GetFilterDescription() const override { return "Filter container"; }
  // The mapping calls ignore sources and count, because each filter is given its predecessor in
  // the chain instead.
  IPlavexError* FilterPoint(double* x, double* y, const IPlavexDataSource** sources,
                            long count) const override;
  IPlavexError* FilterPoint(long* x, long* y, const IPlavexDataSource** sources,
                            long count) const override;
  IPlavexError* FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources,
                           long count) const override;
  IPlavexError* FilterRect(PlavexRect* rect, const IPlavexDataSource** sources,
                           long count) const override;
  IPlavexError* DefilterPoint(double* x, double* y, const IPlavexDataSource** sources,
                              long count) const override;
  IPlavexError* DefilterPoint(long* x, long* y, const IPlavexDataSource** sources,
                              long count) const override;
  IPlavexError* DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources,
                             long count) const override;
  IPlavexError* DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources,
                             long count) const override;

  void Release() override;
  using IPlavexFilterContainer::AppendFilter;
  // Position -1 means the end. The filter is not taken over: neither RemoveFilter nor Release
  // deletes it.
  IPlavexError* AppendFilter(IPlavexFilter* filter, long position) override;
  IPlavexError* FindFilter(long filterCode, long startIndex, long* index) const override;
  IPlavexError* GetFilterIndex(const IPlavexFilter* filter, long* index) const override;
  // Later filters move down by one, so indexes obtained earlier no longer fit them: after removing
  // 1, the former 2 is 1.
  IPlavexError* RemoveFilter(long index) override;
  // There is a single input, so index must be 0. A null source removes the input.
  IPlavexError* SetInput(long index, IPlavexDataSource* source) override;
  long GetFilterCount() const override { return (long)m_filters.size(); }
  // Null for an index outside 0 to count - 1.
  IPlavexFilter* GetFilter(long index) const override;
  IPlavexDataSource* GetInput() const override { return m_input; }

 private:
  // Private, so a container cannot live on the stack or be deleted from outside; Release is the
  // way to end it.
  ~CPlavexFilterContainer() override;

  const IPlavexDataSource* Target() const;
  // Tells the chain's own link to the container apart from a new input, and keeps a filter from
  // being added twice.
  bool IsMember(const IPlavexDataSource* source) const;
  // Source list of member i for its mapping calls: its predecessor.
  const IPlavexDataSource* Predecessor(size_t i) const;
  // Reports no failure; errors from single disconnects are released.
  void Unwire();
  IPlavexError* Wire();
  // Needed after each change to m_filters or m_input, as the links do not follow by themselves.
  // All links are remade, not just those next to the change.
  IPlavexError* Rewire();
  void OnSourceDestroyed(const IPlavexDataSource* source) override;
  // Hands call a filter, a source list and its length. Defined in the .cpp, so these templates can
  // be used only there.
  template <typename F>
  IPlavexError* MapForward(F call) const;
  template <typename F>
  IPlavexError* MapBackward(F call) const;

  CPlavexManager* m_manager;
  long m_id;
  // Decides what Target returns, which notifications pass and whether points are mapped, but not
  // how the filters are linked.
  bool m_enabled = true;
  // Also connected straight to the container. That connection is not in m_links, so Unwire leaves
  // it in place.
  IPlavexDataSource* m_input = nullptr;
  // The order is the data path: element 0 reads the input and the last element is shown. Entries
  // are unique and not null, which AppendFilter checks.
  std::vector<IPlavexFilter*> m_filters;
  // Connections the container made: input to first, filter to filter,
  // last to the container.
  std::vector<std::pair<IPlavexDataSource*, IPlavexDataDestination*>> m_links;
};
