// The settings commands of a session (5, 23, 279, 273) and the reading of
// the development-settings record a file may carry.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrImageProcSet.h"
#include "develop/CZrSizeRes.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/ZrDoubleRect.h"
#include "filelib/front/CZrImageFile.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/CZrflSession.h"
#include "filelib/core/MapPlavexError.h"
#include "filelib/ZrflOrientation.h"
#include "filelib/properties/ZrPropertyBytes.h"
#include "plavex/IPlavexImage.h"
#include "readers/base/IZrImageReader.h"
#include "zrwin/zrabi.h"
#include "plavex/PlavexColorSpace.h"

namespace {

// The first three values are the sub-codes the host puts in word 2 of commands 23 and 279. The
// last three are the record lengths its first word must state. In the 272-byte colour record, the
// length is at 0, the mode at 4, the profile path from 8 and the intent at 268.
enum : uint32_t {
  kSubDecodeOptions = 1,
  kSubColourOptions = 257,
  kSubRawFormat = 4096,
  kDecodeOptionsSize = 20,
  kColourOptionsSize = 272,
  kRawFormatSize = 8,
};

// Host file-kind codes of command 5.
enum : uint32_t {
  kHostTiff = 1,
  kHostBmp = 2,
  kHostOther = 3,
  kHostJpeg = 0x20,
  kHostQuickTime = 0x10000,
  kHostRaw = 0x100000,
};

// The presence of this record alone makes a TIFF count as raw in GetFileKind; its content is read
// by LoadDevelopmentSettings.
const ZrInfoKey kSettingsRecordKey = 0x80E01;
const ZrInfoKey kQualityKey = 0x80004;
// The camera whose mosaic is delivered at its default scale.
const uint32_t kDefaultScaleModel = 259;
const double kDefaultScale = 0.7492354740061162;
const int32_t kDefaultScaleWidth = 3008;
const int32_t kDefaultScaleHeight = 1960;

// The comparison is exact, so the rotation must already be reduced to 0 to 360 degrees; -90 or 450
// is not taken for a right angle.
bool IsRightAngle(double rotation) { return rotation == 90.0 || rotation == 270.0; }

// Rectangles are equal when all four doubles are.
bool SameRect(const ZrDoubleRect& a, const ZrDoubleRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A size in pixels from the size settings, truncated; the settings come from
// the file, so a value outside what a 32-bit size holds is clamped.
int32_t ToPixels(double v) {
  // Written as a negated test so that NaN, for which every comparison is false, also gives 0.
  if (!(v > 0.0)) return 0;
  // This test must come before the cast, because converting a double outside the int32_t range is
  // undefined. 1503.9 passes it and becomes 1503.
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(v);
}

}  // namespace

// The front end decides the kind when there is one; otherwise the quality value in the property
// store does. Word 2 is written only on success, so on an error the host's block keeps what it
// held.
ZrflResult CZrflSession::GetFileKind(uint32_t* block) {
  uint32_t out = kHostJpeg;
  if (m_frontEnd) {
    uint32_t kind = kZrFileUnknown;
    IPlavexError* err = m_frontEnd->GetFileKind(&kind);
    if (err) return TakeMappedError(&err);
    switch (kind) {
      case kZrFileBmp: out = kHostBmp; break;
      // Every TIFF compression the front end names answers the TIFF code.
      case kZrFileTiff:
      case kZrFileTiffLzw:
      case kZrFileTiffDeflate:
      case kZrFileTiffJpeg:
      case kZrFileTiffPackBits: {
        // A TIFF container may hold sensor data: a settings record in the store or mosaic pixels
        // turn the answer from TIFF into raw.
        bool settings = m_store && m_store->GetValueSize(kSettingsRecordKey, 0) > 0;
        out = settings || IsMosaic() ? kHostRaw : kHostTiff;
        break;
      }
      case kZrFileJpeg:
      case kZrFileJpegExif: out = kHostJpeg; break;
      case kZrFileQuickTime: out = kHostQuickTime; break;
      case 0x200:
      case 0x400: out = kHostOther; break;
      case kZrFileRaw: out = kHostRaw; break;
      // The host knows no code for any other kind (a progressive JPEG, PNG,
      // WAVE, a dust reference).
      default: return kZrflBadParameter;
    }
  } else if (m_store) {
    int32_t quality = 0;
    // A store without a readable quality is no error: the answer then stays at the JPEG code set
    // at the top.
    if (ReadInt(kQualityKey, &quality) == kZrflOk) {
      if (quality >= 0 && quality <= 2) {
        out = kHostJpeg;
      } else if (quality == 16 || quality == 17) {
        out = kHostTiff;
      } else if (quality == 32 || quality == 33) {
        out = kHostRaw;
      } else if (quality >= 64 && quality <= 69) {
        out = kHostQuickTime;
      } else {
        return kZrflBadParameter;
      }
    }
  } else {
    return kZrflBadParameter;
  }
  block[2] = out;
  return kZrflOk;
}

// Word 3 points to the host's record, whose first word must state the exact length of the layout
// chosen by word 2. The length is checked before anything is written, so a shorter record is never
// overrun.
ZrflResult CZrflSession::GetSettings(uint32_t* block) {
  uint8_t* record = ZrWordToPtr<uint8_t>(block[3]);
  if (!record) return kZrflBadParameter;
  uint32_t size = ZrGetU32(record);
  switch (block[2]) {
    case kSubDecodeOptions:
      if (size != kDecodeOptionsSize) return kZrflBadParameter;
      record[4] = 1;
      ZrPutU32(record + 8, static_cast<uint32_t>(m_debayerQuality));
      ZrPutU32(record + 12, m_decodeScale);
      ZrPutU32(record + 16, static_cast<uint32_t>(m_outputMode));
      return kZrflOk;
    case kSubColourOptions:
      if (size != kColourOptionsSize) return kZrflBadParameter;
      ZrPutU32(record + 4, static_cast<uint32_t>(m_cmsMode));
      // The whole field is copied, not just the path. SetColourOptions zeroes the member before
      // storing, so no rest of an earlier, longer path reaches the host.
      std::memcpy(record + 8, m_outputProfile, kPathBytes);
      ZrPutU32(record + 268, static_cast<uint32_t>(m_renderingIntent));
      return kZrflOk;
    case kSubRawFormat:
      if (size != kRawFormatSize) return kZrflBadParameter;
      // The body mosaic test comes first: 24 is answered only for a compact mosaic that is not a
      // body mosaic, and 26 for everything else.
      ZrPutU32(record + 4, IsBodyMosaic() ? 28 : m_colourSpace == plavex::kCsCompactMosaic ? 24 : 26);
      return kZrflOk;
    default:
      return kZrflUnsupported;
  }
}

// Takes the same records as GetSettings, except the raw format, which can only be read and is
// answered here as unsupported. The decode options get the record twice because that worker also
// writes to it.
ZrflResult CZrflSession::SetSettings(uint32_t* block, IPlavexManager*) {
  uint8_t* record = ZrWordToPtr<uint8_t>(block[3]);
  if (!record) return kZrflBadParameter;
  switch (block[2]) {
    case kSubDecodeOptions: return SetDecodeOptions(record, record);
    case kSubColourOptions: return SetColourOptions(record);
    default: return kZrflUnsupported;
  }
}

ZrflResult CZrflSession::SetDecodeOptions(const uint8_t* record, uint8_t* writable) {
  if (ZrGetU32(record) != kDecodeOptionsSize) return kZrflBadParameter;
  uint32_t quality = ZrGetU32(record + 8);
  uint32_t scale = ZrGetU32(record + 12);
  uint32_t mode = ZrGetU32(record + 16);
  // A scale of 0 means full size. The 1 that replaces it is written back, so the host sees the
  // scale in effect.
  if (scale == 0) {
    scale = 1;
    ZrPutU32(writable + 12, 1);
  }
  // All three values are checked before a member changes, so a record refused here leaves the
  // session as it was.
  if (quality < 3 || quality > 6) return kZrflBadParameter;
  if (scale != 1 && scale != 2 && scale != 4 && scale != 8) return kZrflBadParameter;
  if (mode < 1 || mode > 3) return kZrflBadParameter;

  // The quality must be in range for every image, but it is kept only for a body mosaic and
  // otherwise ignored.
  if (IsBodyMosaic()) m_debayerQuality = static_cast<int32_t>(quality);
  bool stale = false;
  // A mosaic ignores the scale. For other images a new scale makes the decoded image stale, and
  // the requested size is adjusted with it. With a 4000 x 3000 image and no request, going from 1
  // to 4 sets the request to 4000 x 3000, and going back to 1 clears it.
  if (!IsMosaic() && scale != m_decodeScale) {
    m_decodeScale = scale;
    stale = true;
    int32_t fullWidth = 0, fullHeight = 0;
    ZrflResult r = GetFullSize(&fullWidth, &fullHeight);
    if (r != kZrflOk) return r;
    if (scale == 1) {
      // A request of 0 x 0 stands for full size, so one that merely repeats the full size is
      // dropped once the decode is full size again. A different size the host asked for is kept.
      if (m_requestWidth == fullWidth && m_requestHeight == fullHeight) m_requestWidth = m_requestHeight = 0;
    } else if (m_requestWidth == 0 && m_requestHeight == 0) {
      // The output keeps the full size while the image is decoded smaller.
      m_requestWidth = fullWidth;
      m_requestHeight = fullHeight;
    }
  }
  // Mode 1 passes the range check but leaves the current mode alone. Of the other two, only a
  // change to 2 forces a new decode.
  if (mode != 1 && static_cast<int32_t>(mode) != m_outputMode) {
    m_outputMode = static_cast<int32_t>(mode);
    if (mode == 2) stale = true;
  }
  if (m_development.Exists()) {
    const ZrflResult r = m_development.SendOutputOptions(MakeView(nullptr));
    if (r != kZrflOk) return r;
  }
  // A new scale or a change to mode 2 needs a fresh decode; for any other change, invalidating the
  // output chain is enough. The chain is invalidated even when no value changed.
  if (stale) DiscardDecodedImage();
  m_decoder.GetOutputChain().Invalidate();
  return kZrflOk;
}

// The crop of the size settings counts as the full image when LoadDevelopmentSettings found one
// that differs from the frame; otherwise the native size does. A crop 6000 wide and 4000 high
// gives 3000 x 2000 pixels.
ZrflResult CZrflSession::GetFullSize(int32_t* width, int32_t* height) const {
  if (m_settingsPresent && m_cropFlag && m_sizeSettings) {
    // The size settings measure the image at twice its pixels.
    ZrDoubleRect crop;
    m_sizeSettings->GetCropRect(&crop);
    *width = ToPixels(crop.Width() / 2.0);
    *height = ToPixels(crop.Height() / 2.0);
    return kZrflOk;
  }
  return GetNativeSize(width, height);
}

void CZrflSession::DiscardDecodedImage() {
  // Detaches the output chain from the head image, destroys it and the
  // processed image, and marks the decode pending.
  m_decoder.FreeDecodedImage(MakeView(nullptr));
  m_debayerMethod = 0;
}

// Checks the whole record before storing any of it, so a refused one changes nothing. The new
// values then go to the development if there is one; otherwise they take effect through the
// invalidated output chain.
ZrflResult CZrflSession::SetColourOptions(const uint8_t* record) {
  if (ZrGetU32(record) != kColourOptionsSize) return kZrflBadParameter;
  uint32_t mode = ZrGetU32(record + 4);
  uint32_t intent = ZrGetU32(record + 268);
  if (mode > 5 || intent > 3) return kZrflBadParameter;
  const char* path = reinterpret_cast<const char*>(record + 8);
  size_t length = strnlen(path, kPathBytes);
  // strnlen returns the full field length when it finds no terminator. Refusing that case keeps
  // the stored path terminated.
  if (length == kPathBytes) return kZrflBadParameter;
  int32_t bytes = 0;
  // The mode also fixes the output depth: one byte for 1, 3 and 4, two for 2 and 5, and no
  // override for 0. Two bytes are refused when the source is known to have only one.
  switch (mode) {
    case 1: case 3: case 4: bytes = 1; break;
    case 2: case 5:
      if (m_nativeBytes == 1) return kZrflBadParameter;
      bytes = 2;
      break;
    default: bytes = 0; break;
  }
  m_bytesOverride = bytes;
  m_renderingIntent = static_cast<int32_t>(intent);
  m_cmsMode = static_cast<int32_t>(mode);
  std::memset(m_outputProfile, 0, sizeof m_outputProfile);
  std::memcpy(m_outputProfile, path, length);
  if (m_development.Exists()) return m_development.SendOutputSettings(MakeView(nullptr), 0, 0);
  m_decoder.GetOutputChain().Invalidate();
  return kZrflOk;
}

// Reads width and height from words 3 and 4, the byte depth from word 5 and the orientation from
// word 7. With a development present, the size is handled by SendDevelopmentGeometry; the rest of
// this method serves the plain decoder path.
ZrflResult CZrflSession::SetOutputGeometry(uint32_t* block, IPlavexManager*) {
  if (!block) return kZrflBadParameter;
  m_outputOrientation = static_cast<int32_t>(block[7]);
  int32_t bytes = static_cast<int32_t>(block[5]);
  // While the native depth is unknown, the first request defines it; later requests may lower the
  // depth but not exceed it. The comparison is unsigned, so a word with its top bit set counts as
  // too large, not as negative.
  if (m_nativeBytes == 0) {
    m_nativeBytes = bytes;
  } else if (block[5] > static_cast<uint32_t>(m_nativeBytes)) {
    return kZrflBadParameter;
  }
  m_bytesOverride = bytes;
  if (m_development.Exists()) return SendDevelopmentGeometry(block);

  int32_t nativeWidth = 0, nativeHeight = 0;
  ZrflResult r = GetNativeSize(&nativeWidth, &nativeHeight);
  if (r != kZrflOk) return r;
  int32_t width = static_cast<int32_t>(block[3]);
  int32_t height = static_cast<int32_t>(block[4]);
  bool zero = width == 0 || height == 0;
  // The host gives its size as seen after the file's rotation, while the request is kept in the
  // unrotated frame, hence the swap. For a native 3000 x 2000 image turned by 90, a request for
  // 1000 x 1500 is stored as 1500 x 1000. A request for 2000 x 3000 is just the native size turned
  // and falls through to the last branches.
  if (!zero && IsRightAngle(m_fileRotation) && !(width == nativeHeight && height == nativeWidth)) {
    m_requestWidth = height;
    m_requestHeight = width;
  } else if (!zero && (m_fileRotation == 0.0 || m_fileRotation == 180.0) &&
             !(width == nativeWidth && height == nativeHeight)) {
    m_requestWidth = width;
    m_requestHeight = height;
  } else if (m_decodeScale > 1) {
    m_requestWidth = nativeWidth;
    m_requestHeight = nativeHeight;
  } else {
    m_requestWidth = m_requestHeight = 0;
  }
  m_decoder.GetOutputChain().Invalidate();
  return kZrflOk;
}

// Creates the size settings from the native size, then fills the session's records from the file's
// settings record if there is one. Once a record has been read, further calls return at once. A
// missing native size or record is not an error.
ZrflResult CZrflSession::LoadDevelopmentSettings(IPlavexManager*) {
  if (m_settingsPresent) return kZrflOk;
  int32_t width = 0, height = 0;
  if (GetNativeSize(&width, &height) != kZrflOk) return kZrflOk;
  CZrSizeRes* native =
      new (std::nothrow) CZrSizeRes(static_cast<uint32_t>(width), static_cast<uint32_t>(height), nullptr, 300.0);
  if (!native) return kZrflOutOfMemory;
  m_sizeSettings.reset(native);
  // Both conditions are needed: the same camera's files without a body mosaic keep their ordinary
  // scale.
  const bool defaultScaleCamera = GetCameraModelCode() == kDefaultScaleModel && IsBodyMosaic();
  uint32_t size = m_store->GetValueSize(kSettingsRecordKey, 0);
  if (size == 0) {
    if (defaultScaleCamera) {
      m_sizeSettings->SetScale(kDefaultScale);
      m_requestWidth = kDefaultScaleWidth;
      m_requestHeight = kDefaultScaleHeight;
    }
    return kZrflOk;
  }
  std::vector<uint8_t> record;
  // The length comes from the file, so a failed allocation is turned into a result code here
  // instead of escaping as an exception.
  try {
    record.resize(size);
  } catch (const std::bad_alloc&) {
    return kZrflOutOfMemory;
  }
  IPlavexError* err = m_store->GetValue(kSettingsRecordKey, kZrTypeBytes, size, record.data(), 0);
  if (err) {
    ReleaseError(&err);
    return kZrflBadParameter;
  }
  m_settingsPresent = true;

  // Every part but the size first, then the size part alone with the image
  // size in the orientation the settings give it.
  CZrImageProcSet settings;
  settings.m_exposure = m_exposure.get();
  settings.m_whiteBalance = m_whiteBalance.get();
  settings.m_geometry = m_sizeSettings.get();
  settings.m_recordMask = ~static_cast<uint32_t>(CZrImageProcSet::kPartGeometry);
  settings.ReadSettings(record.data(), static_cast<int32_t>(size), width, height);
  // Taken before the second pass, so the presence flags and the lock rule rest on the parts found
  // in the first.
  const uint32_t partsRead = settings.m_recordsDone;
  // The rotation is known only after the first pass, which is why the geometry needs a second one.
  // A 3008 x 2000 image with rotation 90 has its geometry read as 2000 x 3008.
  bool swap = settings.m_rotation == 90 || settings.m_rotation == 270;
  m_flipState = settings.m_flip != 0;
  m_rotationState = settings.m_rotation;
  m_exposurePresent = (partsRead & CZrImageProcSet::kPartExposure) != 0;
  m_whiteBalancePresent = (partsRead & CZrImageProcSet::kPartWhiteBalance) != 0;
  settings.m_recordMask = CZrImageProcSet::kPartGeometry;
  settings.ReadSettings(record.data(), static_cast<int32_t>(size), swap ? height : width,
                        swap ? width : height);
  // The container only points at the session's records.
  settings.m_exposure = nullptr;
  settings.m_whiteBalance = nullptr;
  settings.m_geometry = nullptr;

  CZrSizeRes& geometry = *m_sizeSettings;
  // Lock: the stored scale stands for the camera's default scale. Size
  // settings from version 5 on say so in their option byte; older ones
  // are taken as locked when the image is rotated and curve group 1 came
  // with the settings.
  if (geometry.GetReadVersion() >= 5) {
    m_lockFlag = geometry.GetOutputScale() == 1.0 && geometry.m_option != 0;
  } else {
    m_lockFlag = settings.m_rotation != 0 && (partsRead & CZrImageProcSet::kPartCurves1) != 0;
  }

  ZrDoubleRect crop, frame;
  geometry.GetCropRect(&crop);
  geometry.GetFrameRect(&frame, 1);
  // A crop rectangle equal to the full frame means no crop, and GetFullSize then keeps to the
  // native size.
  m_cropFlag = !SameRect(crop, frame);

  if (!m_cropFlag) {
    m_requestWidth = ToPixels(geometry.GetOutputWidth());
    m_requestHeight = ToPixels(geometry.GetOutputHeight());
    if (m_requestWidth == width && m_requestHeight == height) m_requestWidth = m_requestHeight = 0;
  } else if (geometry.GetOutputScale() != 1.0) {
    m_requestWidth = ToPixels(geometry.GetOutputWidth());
    m_requestHeight = ToPixels(geometry.GetOutputHeight());
  }

  // Runs last because it needs the lock flag and replaces the request computed above. Locked
  // settings at output scale 1 get the default scale and its fixed size. Unlocked ones of version
  // 3 have their own scale multiplied by the default, so 0.5 becomes about 0.3746.
  if (defaultScaleCamera) {
    if (m_lockFlag && geometry.GetOutputScale() == 1.0) {
      geometry.SetScale(kDefaultScale);
      m_requestWidth = kDefaultScaleWidth;
      m_requestHeight = kDefaultScaleHeight;
    } else if (!m_lockFlag && geometry.GetReadVersion() == 3) {
      geometry.SetScale(geometry.GetScale() * kDefaultScale);
      if (geometry.GetOutputScale() != 1.0) {
        m_requestWidth = ToPixels(geometry.GetOutputWidth());
        m_requestHeight = ToPixels(geometry.GetOutputHeight());
      }
    }
  }
  return kZrflOk;
}

ZrflResult CZrflSession::SendDevelopmentGeometry(const uint32_t* block) {
  // The host asks for a size as it is delivered: the size the pipeline is
  // given is in the frame of the development, before the output
  // orientation turns it.
  int32_t angle = 0;
  bool flip = false;
  ZrflResult r = ComposeOrientation(nullptr, m_outputOrientation, &angle, &flip, true);
  if (r != kZrflOk) return r;
  int32_t width = static_cast<int32_t>(block[3]), height = static_cast<int32_t>(block[4]);
  // A zero in either dimension asks for the native size, which is already in the development's
  // frame and so must not be swapped.
  if (width == 0 || height == 0) {
    width = m_nativeWidth;
    height = m_nativeHeight;
  } else if (angle == 90 || angle == 270) {
    std::swap(width, height);
  }
  // The De-Bayer method follows the requested size.
  const bool native = width == m_nativeWidth && height == m_nativeHeight;
  // The session notes the native size as 0 x 0, its sign for no special request, while the
  // development still gets the real numbers.
  m_requestWidth = native ? 0 : width;
  m_requestHeight = native ? 0 : height;
  return m_development.SendOutputSettings(MakeView(nullptr), width, height);
}

ZrflResult CZrflSession::ComposeOrientation(IPlavexManager*, int32_t code, int32_t* angle, bool* flip,
                                            bool fromSessionState) const {
  if (!angle || !flip) return kZrflBadParameter;
  // The base orientation is either the flip and rotation read from the settings record or the
  // mirror and rotation of the file itself; the code is applied on top of it.
  if (fromSessionState) {
    return ZrflComposeOrientation(code, m_flipState, static_cast<double>(m_rotationState), angle, flip);
  }
  return ZrflComposeOrientation(code, m_fileMirror, m_fileRotation, angle, flip);
}
