// The process's graph of sources and destinations, keyed by the exact
// interface pointers, in connection order.
#pragma once
#include <mutex>
#include <set>
#include <vector>
#include "plavex/IPlavexDataDestination.h"
#include "plavex/IPlavexDataSource.h"

// Told when a data source is destroyed, after its connections are gone.
// Filter containers use it to drop members that are destroyed.
class IPlavexSourceWatcher {
 public:
  virtual void OnSourceDestroyed(const IPlavexDataSource* source) = 0;

 protected:
  ~IPlavexSourceWatcher() {}
};

class CPlavexGraph {
 public:
  static CPlavexGraph& Instance();

  IPlavexError* Connect(IPlavexDataSource* source, IPlavexDataDestination* destination);
  IPlavexError* Disconnect(IPlavexDataSource* source, IPlavexDataDestination* destination);
  IPlavexError* Notify(const IPlavexDataSource* source, long code, void* data);
  std::vector<const IPlavexDataSource*> Sources(const IPlavexDataDestination* destination);
  std::vector<IPlavexDataDestination*> Destinations(const IPlavexDataSource* source);
  bool IsConnected(const IPlavexDataSource* source, const IPlavexDataDestination* destination);

  // Called from the interface destructors: forget every connection of the
  // object and tell the other sides.
  void DropSource(IPlavexDataSource* dying);
  void DropDestination(IPlavexDataDestination* dying);

  void AddSourceWatcher(IPlavexSourceWatcher* watcher);
  void RemoveSourceWatcher(IPlavexSourceWatcher* watcher);

 private:
  struct Edge {
    IPlavexDataSource* source;
    IPlavexDataDestination* destination;
  };

  CPlavexGraph() {}
  bool FindLocked(const IPlavexDataSource* s, const IPlavexDataDestination* d) const;
  bool RemoveLocked(const IPlavexDataSource* s, const IPlavexDataDestination* d);

  std::mutex m_mutex;
  std::vector<Edge> m_edges;
  std::set<const void*> m_dying;
  std::vector<IPlavexSourceWatcher*> m_watchers;
};
