// An ordered chain of filters made by IPlavexManager::CreateContainer.
//
// The container links its input to its first filter, each filter to the
// next, and its last filter to itself; as a data source it presents its last
// filter, or its input when it holds no filter. Notifications of the last
// filter (or of the input, when empty) are passed on to the container's own
// destinations. The input is the container's one source: connecting a source
// to the container (PlavexDataConnect) or SetInput (0, source) makes it the
// input, replacing the previous one.
//
// Ownership: the container does not own its filters. A filter that is
// destroyed while in the container leaves it, and its neighbours are linked
// to each other. Release unlinks everything and frees the container.
#pragma once
#include "plavex/IPlavexFilter.h"

class PLAVEX_API IPlavexFilterContainer : public IPlavexFilter {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('c', 'n', 't', 'r') };

  virtual void Release() = 0;
  // Inserts filter before the filter at position; -1 (or the count) appends.
  // A filter may stand in a container only once.
  virtual IPlavexError* AppendFilter(IPlavexFilter* filter, long position) = 0;
  // Index of the first filter at or after startIndex whose GetFilterCode is
  // filterCode; -1 when there is none.
  virtual IPlavexError* FindFilter(long filterCode, long startIndex, long* index) const = 0;
  // Index of filter; -1 when it is not in the container.
  virtual IPlavexError* GetFilterIndex(const IPlavexFilter* filter, long* index) const = 0;
  // Takes the filter at index out of the chain (it is not destroyed).
  virtual IPlavexError* RemoveFilter(long index) = 0;
  // Input number index (only 0): disconnects the current input and connects
  // source in its place; null leaves the container without input.
  virtual IPlavexError* SetInput(long index, IPlavexDataSource* source) = 0;
  virtual long GetFilterCount() const = 0;
  // The filter at index, or null.
  virtual IPlavexFilter* GetFilter(long index) const = 0;
  // The input, or null.
  virtual IPlavexDataSource* GetInput() const = 0;

  // Appends at the end.
  IPlavexError* AppendFilter(IPlavexFilter* filter) { return AppendFilter(filter, -1); }

 protected:
  ~IPlavexFilterContainer() override {}
};
