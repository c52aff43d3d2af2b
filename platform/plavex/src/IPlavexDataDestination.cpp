// Framework defaults of IPlavexDataDestination.
#include "plavex/IPlavexDataDestination.h"

#include "CPlavexGraph.h"

// Derived parts are already destroyed here, so a virtual call made on this pointer during the drop
// cannot reach a derived class's override.
IPlavexDataDestination::~IPlavexDataDestination() {
  CPlavexGraph::Instance().DropDestination(this);
}

// Null means no error: without an override, no source is refused.
IPlavexError* IPlavexDataDestination::PlavexAddDataSourceCheck(const IPlavexDataSource*) {
  return nullptr;
}
IPlavexError* IPlavexDataDestination::PlavexRemoveDataSourceCheck(const IPlavexDataSource*) {
  return nullptr;
}
IPlavexError* IPlavexDataDestination::PlavexAddedDataSource(const IPlavexDataSource*) {
  return nullptr;
}
IPlavexError* IPlavexDataDestination::PlavexRemovedDataSource(const IPlavexDataSource*) {
  return nullptr;
}
