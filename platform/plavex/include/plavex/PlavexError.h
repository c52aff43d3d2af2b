// The framework's error chain. Every fallible operation returns an
// IPlavexError pointer, null on success. An error keeps the domain and code of
// the original failure, an optional text, and a trail of (source id, line)
// locations that callers add as the error travels up.
//
// Ownership: the chain is owned by whoever holds the returned pointer; Add
// takes over the inner error it wraps; Release frees the whole chain
// (worker errors included).
#pragma once
#include "plavex/PlavexDefs.h"

class PLAVEX_API IPlavexError {
 public:
  // Common framework codes (domain 0).
  enum {
    kDomainFramework = 0,
    kDomainErrno = 1,
  };

  // Make a new error (domain, code) at (source, line). Domain 0 with code 0
  // gives no error: the chain is returned unchanged.
  static IPlavexError* Add(IPlavexError* chain, long source, long line, long domain, long code);
  // Make a new error with a text (domain 0, code 0 but still an error).
  static IPlavexError* Add(IPlavexError* chain, long source, long line, const char* text);
  // Make a new error (domain, code) carrying a text.
  static IPlavexError* Add(IPlavexError* chain, long source, long line, long domain, long code,
                           const char* text);
  // Wrap an inner error with the location (source, line). A null inner returns
  // the chain unchanged. With a null chain the inner error, now carrying the
  // location, is returned; otherwise the inner error is stored in the chain
  // as a further worker error and the chain is returned.
  static IPlavexError* Add(IPlavexError* chain, long source, long line, IPlavexError* inner);
  // Append inner to a chain that collects several errors (the chain's code
  // stays its first error's). A null chain makes inner the chain.
  static IPlavexError* AddWorker(IPlavexError* chain, long source, long line, IPlavexError* inner);

  // Frees the whole chain.
  virtual void Release() = 0;
  // Code and domain of the original (innermost) error.
  virtual long GetCode() const = 0;
  virtual long GetDomain() const = 0;
  // Text of the error, "" when it has none.
  virtual const char* GetText() const = 0;
  // Trail of locations, first the place where the error was made.
  virtual long GetTrailCount() const = 0;
  virtual bool GetTrail(long index, long* source, long* line) const = 0;
  // Further errors collected into this chain with AddWorker (or Add with a
  // chain); 0 when there are none.
  virtual long GetWorkerCount() const = 0;
  virtual const IPlavexError* GetWorker(long index) const = 0;

 protected:
  virtual ~IPlavexError() {}
};

// Shorthand used throughout the library: wrap a result with this file's
// source id and the current line.
#define PLAVEX_ADD(src, err) IPlavexError::Add(nullptr, (long)(src), (long)__LINE__, (err))
#define PLAVEX_NEW(src, domain, code) IPlavexError::Add(nullptr, (long)(src), (long)__LINE__, (long)(domain), (long)(code))

// Codes (domain 0) that the framework raises itself.
enum {
  kPlavexErrTileMemory = 2,      // a tile buffer could not be allocated
  kPlavexErrNoSource = 1003,     // no source connected
  kPlavexErrNoMemory = 1005,     // out of memory
  kPlavexErrNotSupported = 1007, // not supported by this object
  kPlavexErrColorSpace = 1010,   // colour space missing or not supported
  kPlavexErrParameter = 1014,    // parameter out of range, null pointer, unknown tile
};

// Source identifier of the framework's own errors.
#define PLAVEX_SOURCE_FRAMEWORK PLAVEX_FOURCC('p', 'l', 'v', 'x')
