// The receiving side of the framework graph: an object that takes data from
// sources and is told about their changes.
#pragma once
#include "plavex/PlavexDefs.h"
#include "plavex/PlavexError.h"
#include "plavex/PlavexTypes.h"

class IPlavexDataSource;

class PLAVEX_API IPlavexDataDestination {
 public:
  // Change-notification codes (negative codes are filter-defined).
  enum {
    kNotifyData = 0,        // data: PlavexRect* of the changed pixels
    kNotifySize = 1,        // data: ChangeSize*
    kNotifyColorSpace = 2,  // data: ChangeColorSpace*
    kNotifyResolution = 3,  // data: ChangeResolution*
    kNotifyTransform = 4,   // data: ChangeTransform*
    kNotifyPalette = 5,     // data: ChangePalette*
    kNotifyDestroy = 6,     // the source is being destroyed; no data
    kNotifyAll = 7,         // everything changed; no data
  };

  // Change records that notifications carry.
  struct ChangeSize {
    long oldWidth;
    long oldHeight;
    long newWidth;
    long newHeight;
  };
  struct ChangeColorSpace {
    long oldColorSpace;
    long newColorSpace;
  };
  struct ChangeResolution {
    double oldResolution;
    double newResolution;
  };
  struct ChangeTransform {
    bool oldFlip;
    double oldRotation;
    bool newFlip;
    double newRotation;
    long oldWidth;
    long oldHeight;
    long newWidth;
    long newHeight;
  };
  struct ChangePalette {
    const PlavexPalette* oldPalette;
    const PlavexPalette* newPalette;
  };

  // Destroying a destination drops it from the graph: each of its sources is
  // told with PlavexRemovedDataDestination.
  virtual ~IPlavexDataDestination();
  // A source sends a change (PlavexSendDataNotification calls this).
  virtual IPlavexError* PlavexNotify(const IPlavexDataSource* source, long code, void* data) = 0;
  // Asked before a source is connected or disconnected; an error refuses.
  // The defaults accept.
  virtual IPlavexError* PlavexAddDataSourceCheck(const IPlavexDataSource* source);
  virtual IPlavexError* PlavexRemoveDataSourceCheck(const IPlavexDataSource* source);
  // Told after the connection was made or removed; the graph already shows
  // the change. The defaults do nothing.
  virtual IPlavexError* PlavexAddedDataSource(const IPlavexDataSource* source);
  virtual IPlavexError* PlavexRemovedDataSource(const IPlavexDataSource* source);
};
