/*
 * Holds one opened image file and carries the host's commands to the parts that do the work.
 * Opening attaches a stream, parses it into the metadata store, begins decoding into the head
 * image, and then reads colour space, orientation and size, and builds the development pipeline
 * where one is needed. Later commands copy the current settings into a fresh view and hand it to
 * the description, decoder or embedded-image code. A failed open leaves its objects in the
 * members, and the destructor releases them in the order of their dependencies.
 */
#include "filelib/CZrflSession.h"

#include <cmath>
#include <cstring>
#include <new>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrSizeRes.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/pipeline/CZrnFilterChain.h"
#include "filelib/core/CZrFileStream.h"
#include "filelib/properties/CZrHostInfoTable.h"
#include "filelib/front/CZrImageFile.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/CZrflOutputDescription.h"
#include "filelib/core/CZrMemoryStream.h"
#include "filelib/core/CameraModelCode.h"
#include "filelib/core/MapPlavexError.h"
#include "framework/display/CPlavexFilterTransform.h"
#include "plavex/IPlavexImage.h"
#include "plavex/IPlavexManager.h"
#include "zrwin/windows.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const char kDummyProfile[] = "pDummy_profile.icm";

// Sensor sizes of the camera bodies' mosaic and the size they deliver.
const struct {
  // The rows are found by the stored size, not by the camera model, and both stored sides must
  // match exactly.
  int32_t sensorWidth, sensorHeight, width, height;
} kBodySizes[] = {{4028, 1324, 4016, 2616}, {3034, 2024, 3008, 2000}, {2496, 1648, 2464, 1632}};

}  // namespace

CZrflSession::CZrflSession()
    : m_sizeSettings(new CZrSizeRes()),
      m_exposure(new CZrExposureAdjustment()),
      m_whiteBalance(new CZrWBAdjustment()) {
  std::memset(m_outputProfile, 0, sizeof m_outputProfile);
}

CZrflSession::~CZrflSession() {
  // The development pipeline, the output filters and the processed image go
  // before the head image they read.
  m_development.Release();
  m_decoder.ReleaseOutputFilters();
  // A compact raw source in the head image reads the saved mosaic: it goes
  // first.
  if (m_head) m_head->Destroy();
  m_head = nullptr;
  if (m_savedHead) m_savedHead->Destroy();
  m_savedHead = nullptr;
  if (m_store) m_store->Release();
  m_store = nullptr;
  // The reader is closed and released before the stream it was opened on.
  if (m_frontEnd) {
    IPlavexError* err = m_frontEnd->Close();
    ReleaseError(&err);
    m_frontEnd->Release();
    m_frontEnd = nullptr;
  }
  if (m_stream) m_stream->Release();
  m_stream = nullptr;
  m_hostTable.reset();
  m_properties.Clear();
  m_whiteBalance.reset();
  m_exposure.reset();
  m_sizeSettings.reset();
}

// The first store wins and is released by the destructor. When the session already has one, the
// argument is neither kept nor released here.
void CZrflSession::AttachStore(CZrImageInfo* store) {
  if (!m_store) m_store = store;
}

// Most settings are copied, so a view shows the session as it was when the view was made and must
// be made again after a change. The head image, the saved head, the pending flag and the De-Bayer
// method are passed by address, so users of the view can change them in the session.
ZrflSessionView CZrflSession::MakeView(IPlavexManager* manager) {
  ZrflSessionView v;
  v.manager = manager;
  v.frontEnd = m_frontEnd;
  v.store = m_store;
  v.head = &m_head;
  v.savedHead = &m_savedHead;
  v.hostProgress = this;
  v.decodePending = &m_decodePending;
  v.debayerMethod = &m_debayerMethod;
  v.development = &m_development;
  v.handle = m_handle;
  v.colourSpace = m_colourSpace;
  v.cameraModel = GetCameraModelCode();
  v.decodeScale = m_decodeScale;
  v.outputMode = m_outputMode;
  v.debayerQuality = m_debayerQuality;
  v.cmsMode = m_cmsMode;
  v.wbRed = m_wbRed;
  v.wbBlue = m_wbBlue;
  v.renderingIntent = m_renderingIntent;
  v.bytesOverride = m_bytesOverride;
  v.requestWidth = m_requestWidth;
  v.requestHeight = m_requestHeight;
  v.nativeWidth = m_nativeWidth;
  v.nativeHeight = m_nativeHeight;
  v.outputOrientation = m_outputOrientation;
  v.fileMirror = m_fileMirror;
  v.fileRotation = m_fileRotation;
  v.flipState = m_flipState;
  v.rotationState = m_rotationState;
  v.settingsPresent = m_settingsPresent;
  // Without a resolution in the size settings the view keeps its own default.
  if (m_sizeSettings && m_sizeSettings->GetResolution()) v.settingsResolution = m_sizeSettings->GetResolution()->value;
  v.exposurePresent = m_exposurePresent;
  v.exposureColourMode = static_cast<int32_t>(m_exposure->m_colourMode);
  v.sourceProfile = m_profiles.GetSourceProfile();
  v.imageProfile = m_profiles.GetImageProfile();
  v.outputProfile = m_outputProfile;
  return v;
}

// What command 18 cannot deliver, commands 17 and 49 do not describe.
ZrflResult CZrflSession::PrepareOutputImage(IPlavexManager* manager, uint32_t* block) {
  // False for a voice memo, which opens without an image.
  if (!m_hasImage) return kZrflUnsupported;
  const ZrflSessionView view = MakeView(manager);
  if (CZrflOutputDescription::HasNoDelivery(view)) return kZrflUnsupported;
  return CZrflOutputDescription::PrepareOutputImage(view, block);
}

ZrflResult CZrflSession::GetImageInfo(IPlavexManager* manager, uint32_t* block) {
  if (!m_hasImage) return kZrflUnsupported;
  const ZrflSessionView view = MakeView(manager);
  if (CZrflOutputDescription::HasNoDelivery(view)) return kZrflUnsupported;
  return CZrflOutputDescription::GetImageInfo(view, block);
}

int32_t CZrflSession::DecodeImage(IPlavexManager* manager, uint32_t* block, bool largeMemory) {
  if (!m_hasImage) return kZrflUnsupported;
  // A camera body's mosaic is developed with the De-Bayer filter the output
  // calls for; a change decodes the image again.
  if (block && block[CZrflMainImageDecoder::kWordBuffer] != 0 && m_development.Exists() &&
      !m_development.GetOutput() && manager) {
    const ZrflResult r = ChooseDeBayerMethod(manager);
    if (r != kZrflOk) return r;
  }
  // Made only after the De-Bayer filter was chosen, because the view copies settings that the
  // choice may change.
  ZrflSessionView v = MakeView(manager);
  v.largeMemory = largeMemory;
  return m_decoder.DecodeImage(v, block, &m_profiles);
}

ZrflResult CZrflSession::CountSubImages(IPlavexManager* manager, uint32_t* block) {
  return m_embedded.Count(MakeView(manager), block);
}

ZrflResult CZrflSession::GetSubImageInfo(IPlavexManager* manager, uint32_t* block) {
  return m_embedded.GetInfo(MakeView(manager), block);
}

ZrflResult CZrflSession::SetSubImageGeometry(uint32_t* block) {
  return m_embedded.SetGeometry(MakeView(nullptr), block);
}

ZrflResult CZrflSession::DecodeSubImage(IPlavexManager* manager, uint32_t* block) {
  return m_embedded.Decode(MakeView(manager), block);
}

ZrflResult CZrflSession::OpenPath(IPlavexManager* manager, const char* path) {
  if (!path || !manager) return kZrflBadParameter;
  // The path must end within kPathBytes characters, terminator included, so the longest one
  // accepted has kPathBytes - 1.
  if (strnlen(path, kPathBytes) == kPathBytes) return kZrflBadParameter;
  CZrFileStream* stream = nullptr;
  IPlavexError* err = CZrFileStream::Create(&stream);
  if (err) return TakeMappedError(&err);
  // The member takes the stream before anything else can fail, so the destructor releases it on
  // each later error path.
  m_stream = stream;
  PlavexFile file;
  if (!file.Set(path)) return kZrflBadParameter;
  if ((err = stream->SetFileName(&file))) return TakeMappedError(&err);
  return OpenStream(manager, stream);
}

ZrflResult CZrflSession::OpenMemory(IPlavexManager* manager, void* data, uint32_t size) {
  if (!data || !manager) return kZrflBadParameter;
  CZrMemoryStream* stream = nullptr;
  IPlavexError* err = CZrMemoryStream::Create(&stream);
  if (err) return TakeMappedError(&err);
  m_stream = stream;
  if ((err = stream->SetBuffer(data, size))) return TakeMappedError(&err);
  return OpenStream(manager, stream);
}

// The order is fixed: the reader needs the store to parse into, and the head image must exist
// before decoding can begin. Nothing is undone on failure.
ZrflResult CZrflSession::OpenStream(IPlavexManager* manager, IZrByteStream* stream) {
  IPlavexError* err = CZrImageFile::Create(&m_frontEnd);
  if (err) return TakeMappedError(&err);
  // A store attached before the open is used instead of a new one.
  if (!m_store && (err = CZrImageInfo::Create(&m_store))) return TakeMappedError(&err);
  if ((err = manager->CreateImage(&m_head, IPlavexImage::kUsagePlain))) {
    // The pointer is cleared on failure so that the destructor does not destroy an image that was
    // not made.
    m_head = nullptr;
    return TakeMappedError(&err);
  }
  if (!m_head) return kZrflOutOfMemory;
  if ((err = m_frontEnd->Open(stream, m_store, 0, 0))) return TakeMappedError(&err);
  if ((err = m_frontEnd->Parse())) return TakeMappedError(&err);
  // A voice memo opens for its metadata alone: it has no image to decode.
  uint32_t kind = kZrFileUnknown;
  if ((err = m_frontEnd->GetFileKind(&kind))) return TakeMappedError(&err);
  if (kind == kZrFileWave) {
    m_hasImage = false;
    return CreateHostInfoTable();
  }
  // Decoding begins before the set-up, because the set-up learns the colour space from the head
  // image.
  ZrflResult r = PrepareDecode(manager);
  if (r != kZrflOk) return r;
  if ((r = SetupAfterOpen(manager)) != kZrflOk) return r;
  return CreateHostInfoTable();
}

ZrflResult CZrflSession::CreateHostInfoTable() {
  m_hostTable.reset(new (std::nothrow) CZrHostInfoTable());
  if (!m_hostTable) return kZrflOutOfMemory;
  return m_hostTable->Init(m_store);
}

ZrflResult CZrflSession::PrepareDecode(IPlavexManager*) {
  if (!m_head || !m_frontEnd) return kZrflOutOfMemory;
  uint32_t scale = m_decodeScale;
  // The same halving as in CZrflOutputDescription::BeginMainDecode: a scale of 4 becomes 2, and 1
  // stays.
  if (scale > 1 && (m_colourSpace == plavex::kCsBodyMosaic1 || m_colourSpace == plavex::kCsBodyMosaic2)) scale /= 2;
  IPlavexError* err = m_frontEnd->BeginDecodeScaled(m_head, scale, nullptr);
  // Set before the error is looked at, so an image that opens only for its metadata counts as
  // pending too.
  m_decodePending = true;
  if (!err) return m_development.Exists() ? m_development.LinkChainSource(MakeView(nullptr)) : kZrflOk;
  // A declared image the framework cannot hold still opens for its metadata;
  // the output commands answer the framework's refusal.
  int32_t width = 0, height = 0;
  long code = 0;
  IPlavexError* probe = m_head->GetColorSpace(&code);
  // Failing to read the colour space is not an error of its own; the code then stays 0 for the
  // test below.
  ReleaseError(&probe);
  // The refusal is forgiven only when both sides can be read and the framework cannot hold that
  // size. Any other decoding error ends the open.
  if (ReadInt(kZrKeyWidth, &width) == kZrflOk && ReadInt(kZrKeyHeight, &height) == kZrflOk &&
      !IPlavexImage::CanHold(width, height, code)) {
    ReleaseError(&err);
    return kZrflOk;
  }
  return TakeMappedError(&err);
}

// Relies on PrepareDecode having run. Its branches decide between a plain image described from the
// file's keys, a mosaic kept for metadata only, and an image that gets a development pipeline.
ZrflResult CZrflSession::SetupAfterOpen(IPlavexManager* manager) {
  long code = 0;
  IPlavexError* err = m_head->GetColorSpace(&code);
  if (err) return TakeMappedError(&err);
  m_colourSpace = static_cast<uint32_t>(code);
  if (m_colourSpace == plavex::kCsLab16) return kZrflUnsupported;
  m_nativeBytes = (m_colourSpace & plavex::kColorSpace16BitBit) ? 2 : 1;
  // Loaded ahead of the branch below, which asks whether settings are present: an RGB image with
  // settings needs the pipeline as well.
  ZrflResult loaded = LoadDevelopmentSettings(nullptr);
  if (loaded != kZrflOk) return loaded;

  // A rotation that is not a single 8-byte double is ignored and the member keeps its value. A
  // mirror flag of the wrong size, by contrast, makes the open fail.
  if (m_store->HasKey(kZrKeyRotation, 0) && m_store->GetValueSize(kZrKeyRotation, 0) == 8) {
    if ((err = m_store->GetValue(kZrKeyRotation, kZrTypeDoubles, 8, &m_fileRotation, 0))) {
      return TakeMappedError(&err);
    }
  }
  if (m_store->HasKey(kZrKeyMirror, 0)) {
    int32_t mirror = 0;
    ZrflResult r = ReadInt(kZrKeyMirror, &mirror);
    if (r != kZrflOk) return r;
    m_fileMirror = mirror == 1;
  }
  // Only images that are neither mosaics nor carry settings end here; the pipeline supplies size
  // and profile for the others.
  if (!(m_colourSpace & plavex::kColorSpaceMosaicBit) && !m_settingsPresent) {
    ZrflResult r = GetNativeSize(&m_nativeWidth, &m_nativeHeight);
    if (r != kZrflOk) return r;
    return m_profiles.ChooseInputProfile(MakeView(nullptr));
  }
  // The compact cameras' mosaic is developed by its raw source, which only
  // the compact models have: another model's opens for its metadata.
  if (m_colourSpace == plavex::kCsCompactMosaic && !IsCompactCamera(nullptr)) return kZrflOk;
  // A camera body's mosaic develops only as the camera's own raw data
  // (BitsPerSample 12): the pipeline would size another mosaic as stored,
  // while the De-Bayer pass delivers it cropped. It opens for its metadata.
  if (IsBodyMosaic()) {
    bool raw = false;
    if ((err = CZrnFilterChain::IsCameraRawData(m_store, &raw))) return TakeMappedError(&err);
    if (!raw) return kZrflOk;
  }
  return SetupDevelopment(manager);
}

ZrflResult CZrflSession::SetupDevelopment(IPlavexManager* manager) {
  if (m_fileMirror || m_fileRotation != 0.0) {
    bool flip = m_flipState;
    double rotation = m_rotationState;
    // Merges the file's mirror and rotation into the session's state, which GetImageInfo later
    // uses for developed images.
    IPlavexError* err = CPlavexFilterTransform::DoStateTransform(&flip, &rotation, m_fileMirror, m_fileRotation, true);
    if (err) return TakeMappedError(&err);
    // Brings the angle to whole degrees from 0 to 359: -90 becomes 270, 450 becomes 90, and 359.6
    // rounds to 360 and becomes 0.
    long whole = std::lround(rotation) % 360;
    if (whole < 0) whole += 360;
    m_flipState = flip;
    m_rotationState = static_cast<int32_t>(whole);
  }
  ZrflResult r = m_development.Create(manager, m_head, m_store);
  if (r != kZrflOk) return r;
  // A refusal here is held back until the end, so that the native size and the image profile are
  // still recorded.
  const ZrflResult options = m_development.SendOutputOptions(MakeView(manager));
  uint32_t width = 0, height = 0;
  char profile[kPathBytes];
  if ((r = m_development.GetOutputInfo(&width, &height, &profile)) != kZrflOk) return r;
  // The pipeline reports the turned size, while the native size is kept unturned. An output of
  // 2000 x 3008 at 90 degrees is stored as 3008 x 2000, and GetImageInfo swaps it back.
  const bool turned = m_rotationState == 90 || m_rotationState == 270;
  m_nativeWidth = static_cast<int32_t>(turned ? height : width);
  m_nativeHeight = static_cast<int32_t>(turned ? width : height);
  m_profiles.SetImageProfile(profile);
  return options;
}

ZrflResult CZrflSession::ReadInt(ZrInfoKey key, int32_t* value) const {
  // Only a value of exactly 4 bytes is read; otherwise the caller's variable is left alone. The
  // store must exist, as it is not tested here.
  if (m_store->GetValueSize(key, 0) != 4) return kZrflBadParameter;
  IPlavexError* err = m_store->GetValue(key, kZrTypeInts, 4, value, 0);
  return TakeMappedError(&err);
}

ZrflResult CZrflSession::GetNativeSize(int32_t* width, int32_t* height) const {
  if (!m_store || !width || !height) return kZrflBadParameter;
  ZrflResult r = ReadInt(kZrKeyWidth, width);
  if (r == kZrflOk) r = ReadInt(kZrKeyHeight, height);
  if (r != kZrflOk) return r;
  // A listed body size is replaced as a whole: 3034 x 2024 gives 3008 x 2000, where the general
  // rule of 12 pixels would give 3022 x 2012. A compact mosaic of 2576 x 1924 gives 2560 x 1920.
  // Other colour spaces keep the stored size.
  if (m_colourSpace == plavex::kCsBodyMosaic1) {
    for (const auto& s : kBodySizes) {
      if (*width == s.sensorWidth && *height == s.sensorHeight) {
        *width = s.width;
        *height = s.height;
        return kZrflOk;
      }
    }
    *width -= 12;
    *height -= 12;
  } else if (m_colourSpace == plavex::kCsCompactMosaic) {
    *width -= 16;
    *height -= 4;
  }
  return kZrflOk;
}

// An answer of 0 covers both a missing store and a model that cannot be read, so callers treat it
// as no known model.
uint32_t CZrflSession::GetCameraModelCode() const {
  uint32_t code = 0;
  if (!m_store) return 0;
  IPlavexError* err = m_store->GetCameraModelCode(&code);
  if (err) {
    err->Release();
    return 0;
  }
  return code;
}

bool CZrflSession::IsCompactCamera(uint32_t* code) const {
  uint32_t c = GetCameraModelCode();
  if (code) *code = c;
  return c == 513 || c == 514;
}

// Overwrites a value the store already has and adds no new keys. Type and size are taken from the
// stored value, so data must point to at least that many bytes of that type.
ZrflResult CZrflSession::SetInfoValue(ZrInfoKey key, const void* data) {
  if (!m_store || !data) return kZrflBadParameter;
  if (!m_store->HasKey(key, 0)) return kZrflBadParameter;
  uint32_t type = m_store->GetValueType(key, 0);
  uint32_t size = m_store->GetValueSize(key, 0);
  IPlavexError* err = m_store->SetValue(key, type, size, data, 0);
  return TakeMappedError(&err);
}

ZrflResult CZrflSession::BuildPropertyTable() {
  if (!m_store) return kZrflBadParameter;
  m_properties.Clear();
  // The table is built before the orientation keys are overwritten below. Its result is returned
  // at the end, whatever becomes of those writes.
  ZrflResult r = m_properties.Build(m_store, m_exposurePresent ? m_exposure->m_colourMode : 0);
  // The store now carries the output orientation; the file's own mirror
  // flag and rotation were read at open.
  static const struct {
    int32_t mirror;
    double rotation;
  } kOrientations[9] = {{0, 0}, {0, 0}, {1, 0}, {0, 180}, {1, 180}, {1, 270}, {0, 270}, {1, 90}, {0, 90}};
  // Codes outside 1 to 8 use row 0, which is upright like row 1. Code 6, for example, stores no
  // mirror and a rotation of 270.
  int32_t code = m_outputOrientation >= 1 && m_outputOrientation <= 8 ? m_outputOrientation : 0;
  // The size test matches the 4-byte mirror field of the table, and the next one its 8-byte
  // rotation. Without them SetInfoValue could read past the field when the stored value is larger.
  if (m_store->GetValueSize(kZrKeyMirror, 0) == 4) SetInfoValue(kZrKeyMirror, &kOrientations[code].mirror);
  if (m_store->GetValueSize(kZrKeyRotation, 0) == 8) {
    SetInfoValue(kZrKeyRotation, &kOrientations[code].rotation);
  }
  return r;
}

ZrflResult CZrflSession::ListPropertyIds(uint32_t* block) { return m_properties.ListIds(block); }

ZrflResult CZrflSession::GetProperty(uint32_t* block) { return m_properties.GetProperty(block); }

ZrflResult CZrflSession::GetHostTableSize(uint32_t* block) {
  return m_hostTable ? m_hostTable->GetDimensions(block) : kZrflNoHostTable;
}

ZrflResult CZrflSession::GetHostTableCell(uint32_t* block) {
  return m_hostTable ? m_hostTable->GetCell(block) : kZrflNoHostTable;
}

void CZrflSession::DeleteDummyProfile() {
  const char* source = m_profiles.GetSourceProfile();
  // Only the part after the last backslash is compared, with upper and lower case distinct; a name
  // without a folder is compared whole. A source profile with another name is left on disk.
  const char* name = std::strrchr(source, '\\');
  name = name ? name + 1 : source;
  if (std::strcmp(name, kDummyProfile) == 0) DeleteFileA(source);
}

// Lets go of the output filters and temporary profiles while the session object lives on. The
// images, the store, the reader and the stream stay until the destructor.
void CZrflSession::PrepareClose() {
  DeleteDummyProfile();
  m_hostTable.reset();
  // The output filters hold the profiles open; they go first.
  m_decoder.ReleaseOutputFilters();
  m_profiles.DeleteTempFiles();
}
