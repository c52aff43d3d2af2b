// The snapshot the settings step works from: views of the development
// settings that are present (the host's white-balance and exposure
// overrides in place of the stored ones), the image's metadata store, the
// pipeline's input image and what the camera recorded that the step needs
// again and again. It owns nothing: the views point into the aggregate it
// was taken of, which must outlive it.
#pragma once
#include <cstdint>

class CProcessRawVendor1;
class CZLImageAttributes;
class CZrCameraProfileFile;
class CZrDustRemoval;
class CZrExposureAdjustment;
class CZrFisheye;
class CZrLumevo;
class CZrLutGroup;
class CZrNoiseReduction;
class CZrRedEyeReduction;
class CZrSizeRes;
class CZrUSMList;
class CZrVignette;
class CZrWBAdjustment;
class IPlavexImage;
class IZrImageInfo;

class ImageProperties {
 public:
  enum { kPathBytes = 260 };

  ImageProperties();
  explicit ImageProperties(const CZLImageAttributes& attributes);
  ImageProperties(const ImageProperties&) = default;
  ImageProperties& operator=(const ImageProperties&) = default;
  virtual ~ImageProperties();

  void Reset();
  // Reads the camera's white-balance multipliers (maker-note key 0x8000C,
  // the first two of its doubles) under the pipeline mutex and the camera
  // model family; false when the multipliers cannot be read. A multiplier
  // that is not finite or not above 0 counts as 1.0.
  bool ReadCameraProperties();
  // Brings the records to what the camera supports: a white balance in
  // kelvin gets its multipliers; the compact models drop a white balance in
  // mode 4 and the camera's own tone curve and colour modes (false when it
  // changed something for them).
  bool AdjustForCamera();

  uint32_t m_usmListPresent;
  CZrUSMList* m_usmList;
  uint32_t m_curves1Present;
  CZrLutGroup* m_curves1;
  uint32_t m_curves2Present;
  CZrLutGroup* m_curves2;
  CZrSizeRes* m_sizeRes;
  uint32_t m_exposurePresent;
  CZrExposureAdjustment* m_exposure;
  uint32_t m_whiteBalancePresent;
  CZrWBAdjustment* m_whiteBalance;
  uint32_t m_noisePresent;
  CZrNoiseReduction* m_noise;
  uint32_t m_vignettePresent;
  CZrVignette* m_vignette;
  uint32_t m_redEyePresent;
  CZrRedEyeReduction* m_redEye;
  uint32_t m_dustPresent;
  CZrDustRemoval* m_dust;
  uint32_t m_lumevoPresent;
  CZrLumevo* m_lumevo;
  uint32_t m_fisheyePresent;
  CZrFisheye* m_fisheye;
  uint32_t m_flip;
  int32_t m_rotation;
  IPlavexImage* m_source;
  IZrImageInfo* m_info;
  uint16_t m_family;
  double m_cameraRed;
  double m_cameraBlue;
  uint8_t m_embeddedProfileCopied;
  char m_tempProfilePath[kPathBytes];
  uint8_t m_cameraRaw;
  uint8_t m_fromAggregate;
  uint32_t m_serial;
  // The aggregate's file of a camera profile with the camera's own curve;
  // null in a snapshot not taken of an aggregate.
  CZrCameraProfileFile* m_cameraProfile;
  uint8_t m_outputGeometry;
  // Read only by the settings step; no operation of the library sets them.
  uint32_t m_monochrome;
  uint8_t m_showLostHighlights;
  uint8_t m_showLostShadows;
  uint8_t m_useDefaultOutputProfile;
  // The compact cameras' raw source as its facade's own snapshot names it
  // (the converter the compact set-up tunes); null in every other snapshot.
  CProcessRawVendor1* m_compactSource;
};
