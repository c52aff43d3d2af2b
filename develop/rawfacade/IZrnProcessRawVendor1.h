// The compact cameras' raw source as the file session holds it: an image
// (its operations are those of IPlavexImage, in their order) that is bound
// to the file, relays the conversion's progress to the host, develops with
// the settings stored in the file, and lets the host override white
// balance and exposure.
//
// Adjustment requests are the pipeline's records: kind 2 (white balance)
// points at {u32 12, u32 preset code, u32 colour temperature in kelvin},
// kind 3 (exposure) at {u32 16, u32 unused, double exposure compensation in
// EV}. Kinds 1 and 4 belong to the development pipeline alone and are
// refused here (1013).
#pragma once
#include <cstdint>

#include "develop/pipeline/IZrnFilterChain.h"
#include "plavex/Plavex.h"

class IZrEmbeddedImageFile;
class IZrImageInfo;
class IZrnHostProgress;

class IZrnProcessRawVendor1 : public IPlavexImage {
 public:
  enum : uint32_t {
    kKindWhiteBalance = 2,
    kKindExposure = 3,
    kWhiteBalanceDataBytes = 12,
    kExposureDataBytes = 16,
  };

  // Binds the file, its metadata store and the decoded mosaic (all three
  // required, 1014); the parameters go back to their defaults.
  virtual IPlavexError* SetSource(IZrEmbeddedImageFile* file, IZrImageInfo* info, IPlavexImage* mosaic) = 0;  // 40
  // The object the conversion's progress goes to (null: none).
  virtual void SetProgress(IZrnHostProgress* progress) = 0;  // 41
  virtual IZrnHostProgress* GetProgress() const = 0;         // 42
  // Applies the file's stored exposure and white balance, or the host's
  // overrides, to the conversion, and converts when they changed it.
  virtual IPlavexError* Develop() = 0;                                // 43
  virtual IPlavexError* SetAdjustment(const ZrnAdjustmentRequest* request) = 0;   // 44
  virtual IPlavexError* GetAdjustment(ZrnAdjustmentRequest* request) = 0;         // 45
  virtual IPlavexError* ResetAdjustment(const ZrnAdjustmentRequest* request) = 0;  // 46
};

// A new raw source on the manager (both arguments required, 1014; 1005
// without memory). On failure *out is null.
IPlavexError* CreateProcessRawVendor1(IPlavexManager* manager, IZrnProcessRawVendor1** out);
