// The framework's graph of sources and destinations. Connections are kept
// by the framework, keyed by the exact interface pointers (a filter's source
// side and destination side are different pointers), in connection order.
//
// PlavexDataConnect: refuses null pointers and connections that exist
// already are left as they are (success, no calls). Otherwise it asks the
// source's PlavexAddDataDestinationCheck, then the destination's
// PlavexAddDataSourceCheck (an error of either refuses, nothing is
// connected), records the connection and tells the source
// (PlavexAddedDataDestination), then the destination (PlavexAddedDataSource).
// When a told side fails, the connection is taken back and the error
// returned.
//
// PlavexDataDisconnect: the connection must exist (else code 1014, no calls);
// the two Remove checks in the same order may refuse; then the connection is
// removed and both sides are told (PlavexRemovedDataDestination, then
// PlavexRemovedDataSource); their errors are returned collected.
//
// The graph may be used from several threads; its calls into objects are
// made without any framework lock held.
#pragma once
#include "plavex/IPlavexDataDestination.h"
#include "plavex/IPlavexDataSource.h"

PLAVEX_API IPlavexError* PlavexDataConnect(IPlavexDataSource* source,
                                           IPlavexDataDestination* destination);
PLAVEX_API IPlavexError* PlavexDataDisconnect(IPlavexDataSource* source,
                                              IPlavexDataDestination* destination);
// Calls PlavexNotify (source, code, data) of every destination of source in
// connection order; every destination is called, errors are collected.
PLAVEX_API IPlavexError* PlavexSendDataNotification(const IPlavexDataSource* source, long code,
                                                    void* data);
// Sources of a destination, in connection order.
PLAVEX_API long PlavexGetDataSourceCount(const IPlavexDataDestination* destination);
// The source at index, or null.
PLAVEX_API const IPlavexDataSource* PlavexGetDataSource(const IPlavexDataDestination* destination,
                                                        long index);
// Fills sources with up to count sources (1014 for a null array with a count
// above 0).
PLAVEX_API IPlavexError* PlavexGetDataSources(const IPlavexDataDestination* destination,
                                              const IPlavexDataSource** sources, long count);
// Destinations of a source, in connection order.
PLAVEX_API long PlavexGetDataDestinationCount(const IPlavexDataSource* source);
PLAVEX_API IPlavexDataDestination* PlavexGetDataDestination(const IPlavexDataSource* source,
                                                            long index);
PLAVEX_API IPlavexError* PlavexGetDataDestinations(const IPlavexDataSource* source,
                                                   IPlavexDataDestination** destinations,
                                                   long count);
// True when the connection exists.
PLAVEX_API bool PlavexIsConnected(const IPlavexDataSource* source,
                                  const IPlavexDataDestination* destination);
