// What the output classes of a session (profiles, output description,
// embedded images, main-image decoder) read of the open session: the
// objects that belong to the file and the session's settings. The session
// fills one before each command; the head image and the decode-pending
// flag stay the session's own fields and are updated through the pointers.
#pragma once
#include <cstdint>
#include "plavex/PlavexColorSpace.h"

class CZrflDevelopmentLink;
class CZrImageFile;
class CZrImageInfo;
class IPlavexImage;
class IPlavexManager;
class IZrnHostProgress;

struct ZrflSessionView {
  enum : uint32_t {
    kPathBytes = 260,
  };

  IPlavexManager* manager = nullptr;
  CZrImageFile* frontEnd = nullptr;
  CZrImageInfo* store = nullptr;
  // The session's head image field: created, replaced and destroyed here.
  IPlavexImage** head = nullptr;
  // The session's saved head image: the compact camera's mosaic, which the
  // raw source in the head image reads; destroyed after the head image.
  IPlavexImage** savedHead = nullptr;
  // The session as the compact raw source's progress object.
  IZrnHostProgress* hostProgress = nullptr;
  // The session's decode-pending field.
  bool* decodePending = nullptr;
  // The session's De-Bayer method (0 none, 3 standard, 4 high quality,
  // 5 half size); a failed De-Bayer pass clears it.
  int32_t* debayerMethod = nullptr;
  // The session's link to its development pipeline (raw files and files
  // with development settings); null for the other files.
  CZrflDevelopmentLink* development = nullptr;

  int32_t handle = 0;
  uint32_t colourSpace = 0;   // of the head image, read at open
  uint32_t cameraModel = 0;   // CameraModelCode of the file
  uint32_t decodeScale = 1;   // 1, 2, 4 or 8
  int32_t outputMode = 2;     // 1 to 3
  int32_t debayerQuality = 4;
  int32_t cmsMode = 0;        // colour-management mode 0 to 5
  int32_t renderingIntent = 0;
  int32_t bytesOverride = 0;  // 0 native, 1 or 2
  int32_t requestWidth = 0, requestHeight = 0;  // requested decode size, 0 none
  int32_t nativeWidth = 0, nativeHeight = 0;    // native output size
  int32_t outputOrientation = 0;                // command 273's code, 0 none
  int32_t infoFlag = 1;
  bool fileMirror = false;
  double fileRotation = 0.0;
  bool flipState = false;     // orientation of developed output
  int32_t rotationState = 0;
  bool settingsPresent = false;      // the file carries development settings
  double settingsResolution = 300.0; // their size settings' resolution
  bool exposurePresent = false;      // the settings carried an exposure part
  int32_t exposureColourMode = 0;    // its colour-mode field
  bool largeMemory = false;          // the library's large-memory flag
  double wbRed = 1.0, wbBlue = 1.0;  // white-balance multipliers of the session
  // Profile paths (NUL-terminated, at most 259 characters).
  const char* sourceProfile = "";
  const char* imageProfile = "";
  const char* outputProfile = "";

  bool IsBodyMosaic() const { return plavex::IsBodyMosaic(colourSpace); }
  bool IsMosaic() const { return plavex::IsMosaic(colourSpace); }
  bool IsCompactCamera() const { return cameraModel == 513 || cameraModel == 514; }
  bool IsCompactMosaic() const { return colourSpace == plavex::kCsCompactMosaic; }
};
