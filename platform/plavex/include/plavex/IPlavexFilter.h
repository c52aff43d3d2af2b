// A filter node of the framework graph: a data source towards its
// destinations and a data destination towards its sources. The two sides are
// different interface pointers of the same object.
#pragma once
#include "plavex/IPlavexDataDestination.h"
#include "plavex/IPlavexDataSource.h"

class IPlavexManager;

class PLAVEX_API IPlavexFilter : public IPlavexDataSource, public IPlavexDataDestination {
 public:
  // A disabled filter shows its first source unchanged; with notify a change
  // sends code 7 downstream.
  virtual IPlavexError* Enable(bool enable, bool notify) = 0;
  virtual bool IsEnabled() const = 0;
  virtual IPlavexManager* GetManager() const = 0;
  virtual long GetFilterID() const = 0;
  // Four-character code of the filter (PLAVEX_FOURCC).
  virtual long GetFilterCode() const = 0;
  virtual const char* GetFilterDescription() const = 0;
  // Map a point or rectangle from source to output coordinates (Filter) or
  // back (Defilter), in place, for the given source list.
  virtual IPlavexError* FilterPoint(double* x, double* y, const IPlavexDataSource** sources,
                                    long count) const = 0;
  virtual IPlavexError* FilterPoint(long* x, long* y, const IPlavexDataSource** sources,
                                    long count) const = 0;
  virtual IPlavexError* FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources,
                                   long count) const = 0;
  virtual IPlavexError* FilterRect(PlavexRect* rect, const IPlavexDataSource** sources,
                                   long count) const = 0;
  virtual IPlavexError* DefilterPoint(double* x, double* y, const IPlavexDataSource** sources,
                                      long count) const = 0;
  virtual IPlavexError* DefilterPoint(long* x, long* y, const IPlavexDataSource** sources,
                                      long count) const = 0;
  virtual IPlavexError* DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources,
                                     long count) const = 0;
  virtual IPlavexError* DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources,
                                     long count) const = 0;
};
