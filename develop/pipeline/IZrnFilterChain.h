// The development pipeline as the command layer sees it: made by
// CreateFilterChain for a raw file or a file that carries development
// settings, prepared from the stored settings by Init, exchanging the
// output description, and building the developed image source on request.
// The thirteen operations keep their slot order. Every record starts with
// its own size, which must hold the value given.
#pragma once
#include <cstdint>

#include "plavex/Plavex.h"

class IZrImageInfo;

struct ZrnOutputOptions {
  enum : uint32_t { kSize = 20 };
  uint32_t size;
  uint32_t pipelineKind;  // 0 to 3; 0 no change
  uint32_t scaleQuality;  // 0 to 3; 0 no change
  uint32_t cachingOff;    // 0 or 1
  uint32_t pixelOrder;    // 0 to 2 (1 RGB, 2 BGR); 0 no change
};

struct ZrnOutputProfile {
  enum : uint32_t { kSize = 272, kPathBytes = 260 };
  uint32_t size;
  uint32_t renderingIntent;  // 1 to 4
  uint32_t colourKind;       // 1 colour, 2 grey, 3 CMYK
  char path[kPathBytes];
};

struct ZrnOutputInfo {
  enum : uint32_t { kSize = 40 };
  uint32_t size;
  uint32_t width;
  uint32_t height;
  uint32_t bytesPerSample;  // 0 no change
  uint32_t orientation;     // EXIF orientation 1 to 8
  int32_t cropLeft, cropTop, cropRight, cropBottom;  // filled by GetOutputInfo
  ZrnOutputProfile* profile;                         // or null
};

struct ZrnParameterRequest {
  enum : uint32_t { kSize = 20 };
  uint32_t size;
  uint32_t kind;  // 1 colour mode, 2 geometry state code, 3 exposure compensation
  uint32_t valueType;
  uint32_t valueSize;
  void* data;  // null asks for the type and size only
};

struct ZrnAdjustmentRequest {
  enum : uint32_t { kSize = 12 };
  uint32_t size;
  uint32_t kind;  // 2 white balance, 3 exposure, 4 camera-settings flag
  void* data;     // a block that starts with its own size
};

static_assert(sizeof(ZrnOutputOptions) == 20 && sizeof(ZrnOutputProfile) == 272 && sizeof(ZrnOutputInfo) == 40 &&
                  sizeof(ZrnParameterRequest) == 20 && sizeof(ZrnAdjustmentRequest) == 12,
              "the records are exchanged as blocks of 32-bit words");

class IZrnFilterChain {
 public:
  // The manager and the source must be given together; the store is
  // required.
  virtual IPlavexError* Init(IPlavexManager* manager, IPlavexImage* source, IZrImageInfo* info) = 0;
  virtual IPlavexError* SetSource(IPlavexImage* source) = 0;
  virtual IPlavexError* SetOutputOptions(const ZrnOutputOptions* options) = 0;
  virtual IPlavexError* GetInfo(ZrnOutputOptions* options) = 0;
  virtual IPlavexError* SetSettings(const ZrnOutputInfo* info, bool store) = 0;
  virtual IPlavexError* GetOutputInfo(ZrnOutputInfo* info) = 0;
  virtual IPlavexError* CreatePipeline(IPlavexDataSource** output) = 0;
  virtual IPlavexError* GetParameter(ZrnParameterRequest* request) = 0;
  virtual IPlavexError* SetAdjustment(const ZrnAdjustmentRequest* request) = 0;
  virtual IPlavexError* GetAdjustment(ZrnAdjustmentRequest* request) = 0;
  virtual IPlavexError* ResetAdjustment(const ZrnAdjustmentRequest* request) = 0;
  // Deletes the pipeline; without keep also the prepared state and the
  // temporary copy of the embedded profile.
  virtual IPlavexError* Close(bool keep) = 0;
  // Destroys the object; always null.
  virtual IPlavexError* Release() = 0;

 protected:
  ~IZrnFilterChain() {}
};

// A new pipeline object in *chain (1014 for a null argument, 1005 without
// memory).
IPlavexError* CreateFilterChain(IZrnFilterChain** chain);
