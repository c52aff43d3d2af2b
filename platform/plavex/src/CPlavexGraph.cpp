/*
 * Keeps the list of connections between data sources and destinations and tells both ends when one
 * is made or removed. The operations read or change the list under m_mutex, release the lock and
 * only then call the objects, because handlers call back into the graph, as the filter container
 * does when it rewires. The list may therefore change during the calls, and it is looked up again
 * afterwards. Objects being destroyed stay in m_dying until their handlers have run, so that
 * nobody connects to them meanwhile.
 */
#include "CPlavexGraph.h"

#include <algorithm>

#include "plavex/PlavexGraph.h"

#define GRAPH_ERR(code) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, 0, (code))
#define GRAPH_WRAP(err) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, (err))

// The language sets up the local static once, even when several threads arrive together.
CPlavexGraph& CPlavexGraph::Instance() {
  // Never destroyed: objects destroyed by static destructors of other
  // modules still drop out of it.
  static CPlavexGraph* s_graph = new CPlavexGraph();
  return *s_graph;
}

// The caller must hold m_mutex, which a thread cannot take twice; IsConnected is the variant that
// locks for itself.
bool CPlavexGraph::FindLocked(const IPlavexDataSource* s, const IPlavexDataDestination* d) const {
  for (const Edge& e : m_edges)
    if (e.source == s && e.destination == d) return true;
  return false;
}

// The caller must hold m_mutex. Stopping at the first match is enough because Connect does not
// store a pair twice. False means the connection was already gone.
bool CPlavexGraph::RemoveLocked(const IPlavexDataSource* s, const IPlavexDataDestination* d) {
  for (auto it = m_edges.begin(); it != m_edges.end(); ++it) {
    if (it->source == s && it->destination == d) {
      m_edges.erase(it);
      return true;
    }
  }
  return false;
}

// Either end can refuse in the checks, before the edge is stored, or in the added calls, after
// which it is taken out again. The edge is stored before the added calls so that handlers already
// find it in the graph. A pair already connected succeeds without any calls.
IPlavexError* CPlavexGraph::Connect(IPlavexDataSource* source, IPlavexDataDestination* destination) {
  if (!source || !destination) return GRAPH_ERR(kPlavexErrParameter);
  {
    std::lock_guard<std::mutex> g(m_mutex);
    // Keeps a handler run by DropSource or DropDestination from reconnecting the object being
    // destroyed.
    if (m_dying.count(source) || m_dying.count(destination)) return GRAPH_ERR(kPlavexErrParameter);
    if (FindLocked(source, destination)) return nullptr;
  }
  if (IPlavexError* e = source->PlavexAddDataDestinationCheck(destination)) return GRAPH_WRAP(e);
  if (IPlavexError* e = destination->PlavexAddDataSourceCheck(source)) return GRAPH_WRAP(e);
  try {
    std::lock_guard<std::mutex> g(m_mutex);
    // The lock was free during the checks, so another thread or a handler may have made this
    // connection meanwhile.
    if (FindLocked(source, destination)) return nullptr;
    m_edges.push_back(Edge{source, destination});
  } catch (...) {
    return GRAPH_ERR(kPlavexErrNoMemory);
  }
  if (IPlavexError* e = source->PlavexAddedDataDestination(destination)) {
    std::lock_guard<std::mutex> g(m_mutex);
    // The destination has not been told of the connection yet, so removing the edge is all there
    // is to undo.
    RemoveLocked(source, destination);
    return GRAPH_WRAP(e);
  }
  if (IPlavexError* e = destination->PlavexAddedDataSource(source)) {
    {
      // The inner block releases the lock before the source is called below.
      std::lock_guard<std::mutex> g(m_mutex);
      RemoveLocked(source, destination);
    }
    if (IPlavexError* undo = source->PlavexRemovedDataDestination(destination)) undo->Release();
    return GRAPH_WRAP(e);
  }
  return nullptr;
}

IPlavexError* CPlavexGraph::Disconnect(IPlavexDataSource* source,
                                       IPlavexDataDestination* destination) {
  if (!source || !destination) return GRAPH_ERR(kPlavexErrParameter);
  {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!FindLocked(source, destination)) return GRAPH_ERR(kPlavexErrParameter);
  }
  // If either end refuses here, the connection stays.
  if (IPlavexError* e = source->PlavexRemoveDataDestinationCheck(destination)) return GRAPH_WRAP(e);
  if (IPlavexError* e = destination->PlavexRemoveDataSourceCheck(source)) return GRAPH_WRAP(e);
  {
    std::lock_guard<std::mutex> g(m_mutex);
    // Someone else removed the edge during the checks; calling the handlers here as well would
    // report one removal twice.
    if (!RemoveLocked(source, destination)) return nullptr;
  }
  // The edge is gone for good by now, so both ends are called even if the first fails, and their
  // errors are gathered into one.
  IPlavexError* err = nullptr;
  if (IPlavexError* e = source->PlavexRemovedDataDestination(destination))
    err = IPlavexError::AddWorker(err, PLAVEX_SOURCE_FRAMEWORK, __LINE__, e);
  if (IPlavexError* e = destination->PlavexRemovedDataSource(source))
    err = IPlavexError::AddWorker(err, PLAVEX_SOURCE_FRAMEWORK, __LINE__, e);
  return err;
}

// Works on a copy of the destinations, since handlers may change the list. A destination added
// meanwhile is not reached, and a failing one does not stop the rest.
IPlavexError* CPlavexGraph::Notify(const IPlavexDataSource* source, long code, void* data) {
  if (!source) return GRAPH_ERR(kPlavexErrParameter);
  std::vector<IPlavexDataDestination*> targets;
  try {
    targets = Destinations(source);
  } catch (...) {
    return GRAPH_ERR(kPlavexErrNoMemory);
  }
  IPlavexError* err = nullptr;
  for (IPlavexDataDestination* d : targets) {
    // A destination disconnected by an earlier handler is skipped.
    if (!IsConnected(source, d)) continue;
    if (IPlavexError* e = d->PlavexNotify(source, code, data))
      err = IPlavexError::AddWorker(err, PLAVEX_SOURCE_FRAMEWORK, __LINE__, e);
  }
  return err;
}

// Gives the sources in the order they were connected, because edges are appended and erasing keeps
// the order. Copying can throw when memory runs out, so callers must catch.
std::vector<const IPlavexDataSource*> CPlavexGraph::Sources(const IPlavexDataDestination* d) {
  std::vector<const IPlavexDataSource*> out;
  std::lock_guard<std::mutex> g(m_mutex);
  for (const Edge& e : m_edges)
    if (e.destination == d) out.push_back(e.source);
  return out;
}

std::vector<IPlavexDataDestination*> CPlavexGraph::Destinations(const IPlavexDataSource* s) {
  std::vector<IPlavexDataDestination*> out;
  std::lock_guard<std::mutex> g(m_mutex);
  for (const Edge& e : m_edges)
    if (e.source == s) out.push_back(e.destination);
  return out;
}

bool CPlavexGraph::IsConnected(const IPlavexDataSource* s, const IPlavexDataDestination* d) {
  std::lock_guard<std::mutex> g(m_mutex);
  return FindLocked(s, d);
}

// Removes the source's edges first, then tells the former destinations and last the watchers.
// Their errors are released, since the destruction cannot be called off.
void CPlavexGraph::DropSource(IPlavexDataSource* dying) {
  std::vector<IPlavexDataDestination*> told;
  std::vector<IPlavexSourceWatcher*> watchers;
  try {
    std::lock_guard<std::mutex> g(m_mutex);
    for (auto it = m_edges.begin(); it != m_edges.end();) {
      if (it->source == dying) {
        // Noted before erasing, so that if push_back throws the edge is still there for the
        // clean-up below.
        told.push_back(it->destination);
        it = m_edges.erase(it);
      } else {
        ++it;
      }
    }
    m_dying.insert(dying);
    watchers = m_watchers;
  } catch (...) {
    // Out of memory while collecting: the connections are still removed
    // below so that nothing points at the dying object.
    std::lock_guard<std::mutex> g(m_mutex);
    m_edges.erase(std::remove_if(m_edges.begin(), m_edges.end(),
                                 [dying](const Edge& e) { return e.source == dying; }),
                  m_edges.end());
  }
  for (IPlavexDataDestination* d : told) {
    // This must precede the removal call: the filter container recognises the notification by
    // m_input, which PlavexRemovedDataSource clears.
    if (IPlavexError* e = d->PlavexNotify(dying, IPlavexDataDestination::kNotifyDestroy, nullptr))
      e->Release();
    if (IPlavexError* e = d->PlavexRemovedDataSource(dying)) e->Release();
  }
  // One handler may unregister another watcher, for instance by releasing a container, so each
  // entry of the copy is looked up again before it is called.
  for (IPlavexSourceWatcher* w : watchers) {
    bool still = false;
    {
      std::lock_guard<std::mutex> g(m_mutex);
      still = std::find(m_watchers.begin(), m_watchers.end(), w) != m_watchers.end();
    }
    if (still) w->OnSourceDestroyed(dying);
  }
  std::lock_guard<std::mutex> g(m_mutex);
  // Comes after all handlers. An entry left behind would refuse a later object created at the same
  // address.
  m_dying.erase(dying);
}

// Works like DropSource for the other end, but without watchers, which follow sources only.
void CPlavexGraph::DropDestination(IPlavexDataDestination* dying) {
  std::vector<IPlavexDataSource*> told;
  try {
    std::lock_guard<std::mutex> g(m_mutex);
    for (auto it = m_edges.begin(); it != m_edges.end();) {
      if (it->destination == dying) {
        told.push_back(it->source);
        it = m_edges.erase(it);
      } else {
        ++it;
      }
    }
    m_dying.insert(dying);
  } catch (...) {
    // The lock of the try block was released when the exception left it, so taking it again does
    // not block.
    std::lock_guard<std::mutex> g(m_mutex);
    m_edges.erase(std::remove_if(m_edges.begin(), m_edges.end(),
                                 [dying](const Edge& e) { return e.destination == dying; }),
                  m_edges.end());
  }
  for (IPlavexDataSource* s : told)
    if (IPlavexError* e = s->PlavexRemovedDataDestination(dying)) e->Release();
  std::lock_guard<std::mutex> g(m_mutex);
  m_dying.erase(dying);
}

void CPlavexGraph::AddSourceWatcher(IPlavexSourceWatcher* watcher) {
  std::lock_guard<std::mutex> g(m_mutex);
  m_watchers.push_back(watcher);
}

void CPlavexGraph::RemoveSourceWatcher(IPlavexSourceWatcher* watcher) {
  std::lock_guard<std::mutex> g(m_mutex);
  // Takes out all entries of this watcher; if there is none, nothing happens.
  m_watchers.erase(std::remove(m_watchers.begin(), m_watchers.end(), watcher), m_watchers.end());
}

// The exported functions.

IPlavexError* PlavexDataConnect(IPlavexDataSource* source, IPlavexDataDestination* destination) {
  return CPlavexGraph::Instance().Connect(source, destination);
}

IPlavexError* PlavexDataDisconnect(IPlavexDataSource* source, IPlavexDataDestination* destination) {
  return CPlavexGraph::Instance().Disconnect(source, destination);
}

IPlavexError* PlavexSendDataNotification(const IPlavexDataSource* source, long code, void* data) {
  return CPlavexGraph::Instance().Notify(source, code, data);
}

// Also gives 0 when copying the list fails, so 0 does not prove that there are no sources.
long PlavexGetDataSourceCount(const IPlavexDataDestination* destination) {
  try {
    return (long)CPlavexGraph::Instance().Sources(destination).size();
  } catch (...) {
    return 0;
  }
}

// Each call takes a new copy, so an index may mean another source, or none, once the graph has
// changed.
const IPlavexDataSource* PlavexGetDataSource(const IPlavexDataDestination* destination, long index) {
  try {
    std::vector<const IPlavexDataSource*> v = CPlavexGraph::Instance().Sources(destination);
    if (index < 0 || index >= (long)v.size()) return nullptr;
    return v[(size_t)index];
  } catch (...) {
    return nullptr;
  }
}

IPlavexError* PlavexGetDataSources(const IPlavexDataDestination* destination,
                                   const IPlavexDataSource** sources, long count) {
  if (count < 0 || (count > 0 && !sources)) return GRAPH_ERR(kPlavexErrParameter);
  try {
    std::vector<const IPlavexDataSource*> v = CPlavexGraph::Instance().Sources(destination);
    // count is the room in the array: with room for 5 and 2 sources, entries 0 and 1 are written
    // and the other 3 stay untouched. Too little room cuts the list short without an error.
    for (long i = 0; i < count && i < (long)v.size(); ++i) sources[i] = v[(size_t)i];
  } catch (...) {
    return GRAPH_ERR(kPlavexErrNoMemory);
  }
  return nullptr;
}

long PlavexGetDataDestinationCount(const IPlavexDataSource* source) {
  try {
    return (long)CPlavexGraph::Instance().Destinations(source).size();
  } catch (...) {
    return 0;
  }
}

// The lock is released before the pointer is returned, so the caller must see to it that the
// object stays alive.
IPlavexDataDestination* PlavexGetDataDestination(const IPlavexDataSource* source, long index) {
  try {
    std::vector<IPlavexDataDestination*> v = CPlavexGraph::Instance().Destinations(source);
    if (index < 0 || index >= (long)v.size()) return nullptr;
    return v[(size_t)index];
  } catch (...) {
    return nullptr;
  }
}

IPlavexError* PlavexGetDataDestinations(const IPlavexDataSource* source,
                                        IPlavexDataDestination** destinations, long count) {
  if (count < 0 || (count > 0 && !destinations)) return GRAPH_ERR(kPlavexErrParameter);
  try {
    std::vector<IPlavexDataDestination*> v = CPlavexGraph::Instance().Destinations(source);
    for (long i = 0; i < count && i < (long)v.size(); ++i) destinations[i] = v[(size_t)i];
  } catch (...) {
    return GRAPH_ERR(kPlavexErrNoMemory);
  }
  return nullptr;
}

// Answers for a direct connection, not a path: with A to B and B to C, A and C are not connected.
bool PlavexIsConnected(const IPlavexDataSource* source, const IPlavexDataDestination* destination) {
  return CPlavexGraph::Instance().IsConnected(source, destination);
}
