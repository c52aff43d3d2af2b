// The facade's own operations: binding, progress relay, development with the
// stored settings or the host's overrides, and the adjustment requests.
#include "develop/rawfacade/CZrnProcessRawVendor1.h"

#include <cstring>
#include <memory>
#include <new>

#include "develop/CZrImageProcSet.h"
#include "develop/pipeline/ZrPipelineKeys.h"
#include "develop/rawfacade/IZrnHostProgress.h"
#include "develop/rawfacade/ZrCompactRawSetup.h"
#include "filelib/core/IZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"

// FERR starts a new error and FADD adds to an existing one; both tag it with the raw source
// class's error source.
#define FERR(code) PLAVEX_NEW(CProcessRawVendor1::kErrorSource, 0, (code))
#define FADD(err) PLAVEX_ADD(CProcessRawVendor1::kErrorSource, (err))

namespace {

const unsigned long kDefaultParameters[CProcessRawVendor1::kParameterCount] = {128, 128, 0, 0, 256, 256};

// The pipeline's own adjustment kinds.
const uint32_t kKindPipelineFirst = 1, kKindPipelineLast = 4;

// Clamps instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464.
uint16_t Kelvin16(uint32_t kelvin) { return static_cast<uint16_t>(kelvin > 0xFFFFu ? 0xFFFFu : kelvin); }

// A 32-bit field of a request's data block.
uint32_t Word(const void* data, size_t offset) {
  // Copied bytewise because the block carries no alignment guarantee. The caller must know that
  // four bytes exist at the offset.
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(data) + offset, 4);
  return v;
}

}  // namespace

IPlavexError* CreateProcessRawVendor1(IPlavexManager* manager, IZrnProcessRawVendor1** out) {
  // Cleared before the checks, so a failed call leaves the caller with null and not a stale
  // pointer.
  if (out) *out = nullptr;
  if (!manager || !out) return FERR(zrerr::kBadArgument);
  CZrnProcessRawVendor1* facade = new (std::nothrow) CZrnProcessRawVendor1();
  if (!facade) return FERR(zrerr::kOutOfMemory);
  CProcessRawVendor1* source = new (std::nothrow) CProcessRawVendor1(manager);
  if (!source) {
    // The facade has no source attached yet, and its destructor accepts that.
    facade->Destroy();
    return FERR(zrerr::kOutOfMemory);
  }
  // The session keeps the mosaic it decoded.
  source->SetOwnsMosaic(false);
  // From here on the facade owns the source and destroys it.
  facade->Attach(source);
  *out = facade;
  return nullptr;
}

CZrnProcessRawVendor1::CZrnProcessRawVendor1() {
  // Neutral multipliers and camera mode give both records defined values for images that carry no
  // settings of their own.
  m_storedWhiteBalance.m_red = m_storedWhiteBalance.m_blue = 1.0;
  m_storedWhiteBalance.m_mode = CZrWBAdjustment::kModeCamera;
  m_workingWhiteBalance = m_storedWhiteBalance;
}

CZrnProcessRawVendor1::~CZrnProcessRawVendor1() {
  if (m_source) m_source->Destroy();
  m_source = nullptr;
}

void CZrnProcessRawVendor1::Attach(CProcessRawVendor1* source) {
  // Attaching the source already held must not destroy it, hence the comparison.
  if (m_source && m_source != source) m_source->Destroy();
  m_source = source;
  if (!source) return;
  source->SetNotificationRelay(this);
  // The source gets its progress target here if the host is already known; otherwise SetProgress
  // connects it later, so the two calls may come in either order.
  if (m_host) source->SetProgress(this);
}

IPlavexError* CZrnProcessRawVendor1::NoRawSource() { return FERR(zrerr::kPipelineNotInitialised); }

IPlavexError* CZrnProcessRawVendor1::SetSource(IZrEmbeddedImageFile* file, IZrImageInfo* info, IPlavexImage* mosaic) {
  if (!file || !info || !mosaic) return FERR(zrerr::kBadArgument);
  if (!m_source) return NoRawSource();
  // The default parameters are set first; if that fails, neither the snapshot nor the source's
  // input changes.
  IPlavexError* err = m_source->SetParameters(kDefaultParameters, true);
  if (err) return FADD(err);
  m_snapshot.m_source = m_source;
  m_snapshot.m_compactSource = m_source;
  m_snapshot.m_info = info;
  return FADD(m_source->SetSource(file, info, mosaic));
}

void CZrnProcessRawVendor1::SetProgress(IZrnHostProgress* progress) {
  m_host = progress;
  // A null host is not passed on. The source keeps reporting here, and Report then answers 1 by
  // itself.
  if (progress && m_source) m_source->SetProgress(this);
}

long CZrnProcessRawVendor1::Report(long done, long total) {
  if (done < 0 || !m_host) return 1;
  // The two sides use opposite signs: the host answers 0 to go on, while the source expects 1.
  return m_host->ReportProgress(done, total) == 0 ? 1 : 0;
}

IPlavexError* CZrnProcessRawVendor1::ReadStoredSettings() {
  m_snapshot.m_cameraRaw = 1;
  // Runs before the override is applied below, because that conversion needs the camera family
  // from the snapshot.
  m_snapshot.ReadCameraProperties();
  IZrImageInfo* info = m_snapshot.m_info;
  IPlavexError* err = nullptr;
  if (info && info->HasKey(zrkey::kSettings, 0)) {
    CZrImageProcSet settings;
    // The reader fills the stored records directly through these pointers, and the mask limits it
    // to these two parts.
    settings.m_exposure = &m_storedExposure;
    settings.m_whiteBalance = &m_storedWhiteBalance;
    settings.m_recordMask = CZrImageProcSet::kPartExposure | CZrImageProcSet::kPartWhiteBalance;
    const uint32_t size = info->GetValueSize(zrkey::kSettings, 0);
    if (size != 0) {
      std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[size]);
      if (!record) return FERR(zrerr::kOutOfMemory);
      err = info->GetValue(zrkey::kSettings, kZrTypeBytes, size, record.get(), 0);
      if (!err) settings.ReadSettings(record.get(), static_cast<int32_t>(size), 0, 0);
    }
    // Presence follows what was actually read, so an empty record, a failed read or a missing part
    // counts as absent. An image without the settings key leaves the flags as they were.
    m_storedExposurePresent = (settings.m_recordsDone & CZrImageProcSet::kPartExposure) ? 1 : 0;
    m_storedWhiteBalancePresent = (settings.m_recordsDone & CZrImageProcSet::kPartWhiteBalance) ? 1 : 0;
  }
  // The working records start as copies of the stored ones and then take the overrides, so the
  // stored values survive for use after a reset.
  m_workingWhiteBalance = m_storedWhiteBalance;
  m_workingExposure = m_storedExposure;
  m_workingWhiteBalance.m_mode = CZrWBAdjustment::kModeKelvin;
  m_workingWhiteBalance.m_cameraModel = m_snapshot.m_family;
  // Overrides requested before the first Develop were merely noted by SetAdjustment and take
  // effect here.
  if (m_exposureOverride) m_workingExposure.m_exposureCompensation = m_overrideExposure;
  if (m_whiteBalanceOverride) ApplyWhiteBalanceOverride();
  // Also set after a failed read, so that error is returned once and a later Develop continues
  // without reading again. Running out of memory returns earlier and leaves the flag unset, so the
  // read is then repeated.
  m_developed = true;
  return err ? FADD(err) : nullptr;
}

void CZrnProcessRawVendor1::ApplyWhiteBalanceOverride() {
  const uint32_t preset = WBOverridePreset(m_overridePreset);
  m_workingWhiteBalance.m_kelvin = Kelvin16(m_overrideKelvin);
  m_workingWhiteBalance.m_preset = preset;
  // The result depends on the camera family as well as on the temperature, so this must not run
  // before the camera properties have been read.
  WBKelvinToMultipliers(static_cast<int32_t>(preset), m_workingWhiteBalance.m_kelvin, &m_workingWhiteBalance.m_red,
                        &m_workingWhiteBalance.m_blue, m_snapshot.m_family);
}

IPlavexError* CZrnProcessRawVendor1::Develop() {
  if (!m_source) return NoRawSource();
  IPlavexError* err = m_developed ? nullptr : ReadStoredSettings();
  // An override switches the snapshot to the working record and marks it present even if the file
  // had none. Without one, the snapshot points at the stored record with its own presence flag.
  if (m_exposureOverride) {
    m_snapshot.m_exposurePresent = 1;
    m_snapshot.m_exposure = &m_workingExposure;
  } else {
    m_snapshot.m_exposurePresent = m_storedExposurePresent;
    m_snapshot.m_exposure = &m_storedExposure;
  }
  if (m_whiteBalanceOverride) {
    m_snapshot.m_whiteBalancePresent = 1;
    m_snapshot.m_whiteBalance = &m_workingWhiteBalance;
  } else {
    m_snapshot.m_whiteBalancePresent = m_storedWhiteBalancePresent;
    m_snapshot.m_whiteBalance = &m_storedWhiteBalance;
  }
  // A read error is returned after the snapshot has been filled, so its record pointers are valid
  // even then.
  if (err) return err;
  // When the setup declines, nothing is processed and the call still succeeds.
  if (SetupCompactRawConverter(&m_snapshot, true, true)) return FADD(m_source->Process());
  return nullptr;
}

IPlavexError* CZrnProcessRawVendor1::CheckRequest(const ZrnAdjustmentRequest* r, bool needData) {
  if (!r || r->size != ZrnAdjustmentRequest::kSize || (needData && !r->data)) return FERR(zrerr::kBadArgument);
  // The pipeline's own kinds get a distinct error, so a caller can tell a request sent to the
  // wrong object from a malformed one.
  if (r->kind == kKindPipelineFirst || r->kind == kKindPipelineLast) return FERR(zrerr::kUnsupported);
  if (r->kind != kKindWhiteBalance && r->kind != kKindExposure) return FERR(zrerr::kBadArgument);
  if (!needData) return nullptr;
  const uint32_t want = r->kind == kKindWhiteBalance ? kWhiteBalanceDataBytes : kExposureDataBytes;
  // The data block begins with its own size, which must match the kind exactly. This check is what
  // permits the fixed offsets used by the callers.
  return Word(r->data, 0) == want ? nullptr : FERR(zrerr::kBadArgument);
}

IPlavexError* CZrnProcessRawVendor1::SetAdjustment(const ZrnAdjustmentRequest* r) {
  if (IPlavexError* err = CheckRequest(r, true)) return err;
  if (r->kind == kKindWhiteBalance) {
    const uint32_t preset = Word(r->data, 4), kelvin = Word(r->data, 8);
    // Repeating the current override changes nothing and skips the conversion to multipliers.
    if (m_whiteBalanceOverride && m_overridePreset == preset && m_overrideKelvin == kelvin) return nullptr;
    m_whiteBalanceOverride = true;
    m_overridePreset = preset;
    m_overrideKelvin = kelvin;
    // Before the first Develop the camera family is not known yet, so the values are just kept.
    if (m_developed) ApplyWhiteBalanceOverride();
    return nullptr;
  }
  double ev = 0.0;
  // The exposure value is a double at offset 8, copied bytewise like the 32-bit fields.
  std::memcpy(&ev, static_cast<const uint8_t*>(r->data) + 8, 8);
  if (m_exposureOverride && m_overrideExposure == ev) return nullptr;
  m_exposureOverride = true;
  m_overrideExposure = ev;
  if (m_developed) m_workingExposure.m_exposureCompensation = ev;
  return nullptr;
}

IPlavexError* CZrnProcessRawVendor1::GetAdjustment(ZrnAdjustmentRequest* r) {
  if (IPlavexError* err = CheckRequest(r, true)) return err;
  uint8_t* data = static_cast<uint8_t*>(r->data);
  if (r->kind == kKindWhiteBalance) {
    // Without an override zeros are reported, not the settings stored in the file.
    const uint32_t preset = m_whiteBalanceOverride ? m_overridePreset : 0;
    const uint32_t kelvin = m_whiteBalanceOverride ? m_overrideKelvin : 0;
    std::memcpy(data + 4, &preset, 4);
    std::memcpy(data + 8, &kelvin, 4);
  } else {
    const double ev = m_exposureOverride ? m_overrideExposure : 0.0;
    std::memcpy(data + 8, &ev, 8);
  }
  return nullptr;
}

IPlavexError* CZrnProcessRawVendor1::ResetAdjustment(const ZrnAdjustmentRequest* r) {
  if (IPlavexError* err = CheckRequest(r, false)) return err;
  if (r->kind == kKindWhiteBalance) {
    // The working record keeps its old values, but with the flag cleared the next Develop uses the
    // stored record.
    m_whiteBalanceOverride = false;
    m_overridePreset = m_overrideKelvin = 0;
  } else {
    m_exposureOverride = false;
    // Returns to the member's initial value. It is not visible outside, since GetAdjustment
    // reports 0 while no override is set.
    m_overrideExposure = 1.0;
  }
  return nullptr;
}
