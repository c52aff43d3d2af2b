// The development pipeline object: owns the settings of one image (its
// second base), reads the development-settings record the image carries
// into them, derives the output geometry and colour description, and on
// request builds the chain of filters, pushes every setting into it and
// hands its output out as an image source. Later changes (source, output
// options, output description, host adjustments) are applied to the chain
// that exists.
#pragma once
#include <cstdint>
#include <memory>

#include "develop/pipeline/CZLImageAttributes.h"
#include "develop/pipeline/IZrnFilterChain.h"

class CZrMeloFilterChain;

class CZrnFilterChain : public IZrnFilterChain, public CZLImageAttributes {
 public:
  enum { kPathBytes = 260 };

  // The first live object sets the shared state up.
  CZrnFilterChain();
  // Closes without keep; the last live object tears the shared state down.
  ~CZrnFilterChain() override;

  IPlavexError* Init(IPlavexManager* manager, IPlavexImage* source, IZrImageInfo* info) override;
  IPlavexError* SetSource(IPlavexImage* source) override;
  IPlavexError* SetOutputOptions(const ZrnOutputOptions* options) override;
  IPlavexError* GetInfo(ZrnOutputOptions* options) override;
  IPlavexError* SetSettings(const ZrnOutputInfo* info, bool store) override;
  IPlavexError* GetOutputInfo(ZrnOutputInfo* info) override;
  IPlavexError* CreatePipeline(IPlavexDataSource** output) override;
  IPlavexError* GetParameter(ZrnParameterRequest* request) override;
  IPlavexError* SetAdjustment(const ZrnAdjustmentRequest* request) override;
  IPlavexError* GetAdjustment(ZrnAdjustmentRequest* request) override;
  IPlavexError* ResetAdjustment(const ZrnAdjustmentRequest* request) override;
  IPlavexError* Close(bool keep) override;
  IPlavexError* Release() override;

  // The developed size of the stored image: a camera body's 12-bit mosaic
  // by its family, the stored size otherwise (also without the key 258).
  static IPlavexError* GetDevelopedImageSize(IZrImageInfo* info, int32_t* width, int32_t* height);
  // Whether the stored image is the camera's own raw data: BitsPerSample
  // exactly 12 (one sample per pixel). A missing key says no; a value that
  // is there but unreadable is an error.
  static IPlavexError* IsCameraRawData(const IZrImageInfo* info, bool* raw);

  // For tests and the session: what the object holds.
  CZrMeloFilterChain* GetPipeline() const { return m_pipeline.get(); }
  uint32_t GetGeometryStateCode() const { return m_geometryState; }
  uint32_t GetColourKind() const { return m_colourKind; }
  const char* GetDefaultOutputProfile() const { return m_defaultOutputProfile; }
  bool IsPrepared() const { return m_bPrepared; }
  double GetOutputScale() const { return m_outputScale; }
  uint8_t GetCameraSettingsFlag() const { return m_cameraSettings; }

 private:
  void Reset();
  IPlavexError* Prepare();
  IPlavexError* PrepareWhenNeeded();
  IPlavexError* LoadSettings();
  IPlavexError* StoreSettings();
  // Deletes the temporary copy of the embedded profile, when there is one.
  void DeleteProfileCopy();
  // Re-applies the settings named by the change bits to the pipeline.
  IPlavexError* Reapply(uint32_t changes, long line);
  // Checks of the adjustment operations.
  IPlavexError* CheckAdjustment(const ZrnAdjustmentRequest* request, bool prepare);
  void GiveOutputDescription();
  // Gives the dust record the context the host saved under key 0x80E0B,
  // when it has a map and the store a saved context; a saved context that
  // cannot be read or rebuilt is left out.
  void RestoreDustContext();

  IPlavexManager* m_pManager = nullptr;
  std::unique_ptr<CZrMeloFilterChain> m_pipeline;
  uint32_t m_pipelineKind = 2;
  uint32_t m_scaleQuality = 1;
  uint32_t m_cachingOff = 0;
  uint32_t m_pixelOrder = 1;
  uint32_t m_nativeSampleSize = 0;
  uint32_t m_colourKind = 0;
  char m_defaultOutputProfile[kPathBytes];
  uint8_t m_cameraSettings = 1;
  int32_t m_nativeWidth = 0, m_nativeHeight = 0;
  int32_t m_outputWidth = 0, m_outputHeight = 0;
  double m_outputScale = 1.0;
  bool m_bInitialised = false;
  bool m_bPrepared = false;
  uint32_t m_geometryState = 0;
  uint32_t m_storedOutputFormat = 0;
};
