// One open file: its byte stream, the image-file front end with the format
// reader, the metadata store, the head image the main image is decoded
// into, the host information table and the host-visible properties.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "filelib/properties/CZrPropertyTable.h"
#include "filelib/CZrflDevelopmentLink.h"
#include "filelib/CZrflEmbeddedImages.h"
#include "filelib/CZrflMainImageDecoder.h"
#include "filelib/CZrflSessionProfiles.h"
#include "filelib/ZrflSessionView.h"
#include "filelib/core/ZrInfoTypes.h"
#include "filelib/core/ZrflResult.h"
#include "develop/rawfacade/IZrnHostProgress.h"
#include "plavex/PlavexError.h"
#include "plavex/PlavexColorSpace.h"

class CDeBayerBase;
class CZrExposureAdjustment;
class CZrHostInfoTable;
class CZrSizeRes;
class CZrWBAdjustment;
class CZrImageFile;
class CZrImageInfo;
class IPlavexImage;
class IPlavexManager;
class IZrByteStream;

class CZrflSession : public IZrnHostProgress {
 public:
  enum : uint32_t {
    kPathBytes = 260,
  };

  CZrflSession();
  virtual ~CZrflSession();
  CZrflSession(const CZrflSession&) = delete;
  CZrflSession& operator=(const CZrflSession&) = delete;

  // Open the file (a path of at most 259 characters) or the host's memory
  // block, parse it and set the session up; the caller destroys the
  // session on a non-zero result.
  ZrflResult OpenPath(IPlavexManager* manager, const char* path);
  ZrflResult OpenMemory(IPlavexManager* manager, void* data, uint32_t size);

  // Takes over a metadata store (when the session has none yet).
  void AttachStore(CZrImageInfo* store);
  // Makes the host information table for the store (1 without memory).
  ZrflResult CreateHostInfoTable();
  // The property table of the store's keys; 4 without a store.
  ZrflResult BuildPropertyTable();

  // Commands.
  ZrflResult ListPropertyIds(uint32_t* block);
  ZrflResult GetProperty(uint32_t* block);
  ZrflResult GetHostTableSize(uint32_t* block);
  ZrflResult GetHostTableCell(uint32_t* block);
  // Work of command 4 before the session is destroyed: the dummy source
  // profile, the host information table and the temporary profiles go.
  void PrepareClose();

  // Command 5: the file kind in word 2.
  ZrflResult GetFileKind(uint32_t* block);
  // Commands 23 and 279: words 2 sub-code, 3 the sub-record.
  ZrflResult GetSettings(uint32_t* block);
  ZrflResult SetSettings(uint32_t* block, IPlavexManager* manager);
  // Command 273: words 3 width, 4 height, 5 bytes per sample, 7 orientation.
  ZrflResult SetOutputGeometry(uint32_t* block, IPlavexManager* manager);
  // Commands 17 and 49: the output image prepared and described, or the
  // main image described without building the output.
  ZrflResult PrepareOutputImage(IPlavexManager* manager, uint32_t* block);
  ZrflResult GetImageInfo(IPlavexManager* manager, uint32_t* block);
  // Command 18: the buffer size, or the main image decoded into the host's
  // buffer; a non-zero answer of the host's callback is returned unchanged.
  int32_t DecodeImage(IPlavexManager* manager, uint32_t* block, bool largeMemory);
  // The main image decoded into the head image and, for a camera body's
  // mosaic, developed by the De-Bayer pass of the method the output calls
  // for (quality 4: high quality; else half size when the requested size is
  // below half the full size, otherwise standard); the progress goes to the
  // host's callback. Returns a result code or the callback's answer.
  int32_t PrepareMainImage(IPlavexManager* manager, ZrflProgressCallback callback, uint32_t user);
  // The host's progress callback for the decode's stages: (step divided by
  // the progress divisor, total); 1 when the host asks to stop, else 0.
  long ReportProgress(long step, long total) override;
  // The sensitivity key of the picture for the high-quality filter's tuning.
  int32_t GetIsoForDeBayer() const;
  // Configures a De-Bayer filter for the decoded mosaic from the metadata;
  // 0 when refused.
  uint32_t SetupRawDevelopment(CDeBayerBase* filter, bool withColourTables);
  int32_t GetDeBayerMethod() const { return m_debayerMethod; }
  // Commands 37, 33, 289 and 34: the embedded images.
  ZrflResult CountSubImages(IPlavexManager* manager, uint32_t* block);
  ZrflResult GetSubImageInfo(IPlavexManager* manager, uint32_t* block);
  ZrflResult SetSubImageGeometry(uint32_t* block);
  ZrflResult DecodeSubImage(IPlavexManager* manager, uint32_t* block);
  // Reads the development-settings record the file may carry.
  ZrflResult LoadDevelopmentSettings(IPlavexManager* manager);
  // Combines an orientation code (TIFF Orientation 1 to 8) with the
  // session's flip and rotation state (fromSessionState) or with the file's
  // mirror flag and rotation; the angle comes back in whole degrees.
  ZrflResult ComposeOrientation(IPlavexManager* manager, int32_t code, int32_t* angle, bool* flip,
                                bool fromSessionState) const;

  // The delivered size of the main image from the store's width and height.
  ZrflResult GetNativeSize(int32_t* width, int32_t* height) const;
  uint32_t GetCameraModelCode() const;
  bool IsCompactCamera(uint32_t* code) const;
  // Overwrites the value of a present directory-0 key with data of the
  // key's present type and size.
  ZrflResult SetInfoValue(ZrInfoKey key, const void* data);

  int32_t GetHandle() const { return m_handle; }
  void SetHandle(int32_t handle) { m_handle = handle; }
  // Commands on this file that are under way: a host's progress callback
  // may call the entry again while one runs.
  void BeginUse() { ++m_uses; }
  void EndUse() { --m_uses; }
  bool IsInUse() const { return m_uses > 0; }
  CZrImageInfo* GetStore() const { return m_store; }
  CZrImageFile* GetFrontEnd() const { return m_frontEnd; }
  IPlavexImage* GetHeadImage() const { return m_head; }
  uint32_t GetColourSpace() const { return m_colourSpace; }
  int32_t GetNativeBytesPerSample() const { return m_nativeBytes; }
  void GetNativeOutputSize(int32_t* width, int32_t* height) const {
    *width = m_nativeWidth;
    *height = m_nativeHeight;
  }
  bool GetFileMirror() const { return m_fileMirror; }
  double GetFileRotation() const { return m_fileRotation; }
  CZrPropertyTable& GetProperties() { return m_properties; }
  bool HasDevelopmentSettings() const { return m_settingsPresent; }
  bool IsDecodePending() const { return m_decodePending; }
  void GetRequestedDecodeSize(int32_t* width, int32_t* height) const {
    *width = m_requestWidth;
    *height = m_requestHeight;
  }
  int32_t GetBytesOverride() const { return m_bytesOverride; }
  int32_t GetOutputOrientation() const { return m_outputOrientation; }
  uint32_t GetDecodeScale() const { return m_decodeScale; }
  int32_t GetColourManagementMode() const { return m_cmsMode; }
  int32_t GetRenderingIntent() const { return m_renderingIntent; }
  const char* GetOutputProfile() const { return m_outputProfile; }
  bool GetFlipState() const { return m_flipState; }
  int32_t GetRotationState() const { return m_rotationState; }
  // What the development settings said: the size settings, whether their
  // scale is the camera's default (lock), whether they crop the image, and
  // whether an exposure and a white-balance part came with them.
  const CZrSizeRes* GetSizeSettings() const { return m_sizeSettings.get(); }
  const CZrExposureAdjustment* GetExposureSettings() const { return m_exposure.get(); }
  const CZrWBAdjustment* GetWhiteBalanceSettings() const { return m_whiteBalance.get(); }
  bool GetLockFlag() const { return m_lockFlag; }
  bool GetCropFlag() const { return m_cropFlag; }
  bool HasExposurePart() const { return m_exposurePresent; }
  bool HasWhiteBalancePart() const { return m_whiteBalancePresent; }
  // The session's colour profiles (source, image, CMYK, grey).
  CZrflSessionProfiles& GetProfiles() { return m_profiles; }
  const CZrflSessionProfiles& GetProfiles() const { return m_profiles; }
  // What the session's output classes read of it; manager may be null.
  ZrflSessionView MakeView(IPlavexManager* manager);
  // The development pipeline of a raw file or a file with development
  // settings (no pipeline object for the other files).
  CZrflDevelopmentLink& GetDevelopment() { return m_development; }
  bool HasDevelopment() const { return m_development.Exists(); }

 private:
  // Tests set up sessions over a bare store, without a head image.
  friend struct ZrflSessionTestAccess;

  ZrflResult OpenStream(IPlavexManager* manager, IZrByteStream* stream);
  ZrflResult PrepareDecode(IPlavexManager* manager);
  ZrflResult SetupAfterOpen(IPlavexManager* manager);
  // Creates and prepares the development pipeline of a mosaic or a file
  // with development settings, and takes its output size and profile.
  ZrflResult SetupDevelopment(IPlavexManager* manager);
  ZrflResult ReadInt(ZrInfoKey key, int32_t* value) const;
  ZrflResult SetDecodeOptions(const uint8_t* record, uint8_t* writable);
  ZrflResult SetColourOptions(const uint8_t* record);
  // Command 273 with a development pipeline: the requested size and output
  // orientation go to the pipeline.
  ZrflResult SendDevelopmentGeometry(const uint32_t* block);
  // The full size the decode scale is measured against: half the crop of
  // cropping development settings, else the native size.
  ZrflResult GetFullSize(int32_t* width, int32_t* height) const;
  // Drops the decoded main image so that the next output decodes again.
  void DiscardDecodedImage();
  // The De-Bayer method of the current output; a change drops an image
  // already decoded.
  ZrflResult ChooseDeBayerMethod(IPlavexManager* manager);
  bool IsBodyMosaic() const { return plavex::IsBodyMosaic(m_colourSpace); }
  bool IsMosaic() const { return IsBodyMosaic() || m_colourSpace == plavex::kCsCompactMosaic; }
  void DeleteDummyProfile();

  CZrPropertyTable m_properties;
  CZrflSessionProfiles m_profiles;
  CZrflEmbeddedImages m_embedded;
  // The output chain, the processed image and the progress reporting.
  CZrflMainImageDecoder m_decoder;
  CZrflDevelopmentLink m_development;
  std::unique_ptr<CZrSizeRes> m_sizeSettings;
  int32_t m_outputOrientation = 0;
  int32_t m_debayerQuality = 4;
  int32_t m_debayerMethod = 0;
  uint32_t m_decodeScale = 1;
  int32_t m_outputMode = 2;
  IPlavexImage* m_head = nullptr;
  // A compact camera's mosaic while its raw source is the head image.
  IPlavexImage* m_savedHead = nullptr;
  CZrImageInfo* m_store = nullptr;
  IZrByteStream* m_stream = nullptr;
  CZrImageFile* m_frontEnd = nullptr;
  int32_t m_renderingIntent = 0;
  char m_outputProfile[kPathBytes];
  int32_t m_cmsMode = 0;
  double m_wbRed = 1.0;
  double m_wbBlue = 1.0;
  int32_t m_requestWidth = 0;
  int32_t m_requestHeight = 0;
  int32_t m_bytesOverride = 0;
  int32_t m_nativeBytes = 0;
  uint32_t m_colourSpace = 0;
  int32_t m_nativeWidth = 0;
  int32_t m_nativeHeight = 0;
  bool m_fileMirror = false;
  double m_fileRotation = 0.0;
  int32_t m_handle = 0;
  int32_t m_uses = 0;
  bool m_decodePending = true;
  // False for a file without a main image (a voice memo).
  bool m_hasImage = true;
  bool m_exposurePresent = false;
  std::unique_ptr<CZrExposureAdjustment> m_exposure;
  bool m_whiteBalancePresent = false;
  std::unique_ptr<CZrWBAdjustment> m_whiteBalance;
  bool m_settingsPresent = false;
  bool m_lockFlag = false;
  bool m_cropFlag = false;
  bool m_flipState = false;
  int32_t m_rotationState = 0;
  std::unique_ptr<CZrHostInfoTable> m_hostTable;
};
