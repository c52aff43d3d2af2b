// The facade's own operations: binding, progress relay, development with the
// stored settings or the host's overrides, and the adjustment requests.
#include "develop/rawfacade/CZrnProcessRawVendor1.h"

#include <cstring>
#include <memory>
#include <new>

#include "develop/CZrImageProcSet.h"
#include "develop/rawfacade/IZrnHostProgress.h"
#include "develop/rawfacade/ZrCompactRawSetup.h"
#include "filelib/core/IZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"
#include "zrwin/zrabi.h"

#define FERR(code) PLAVEX_NEW(CProcessRawVendor1::kErrorSource, 0, (code))
#define FADD(err) PLAVEX_ADD(CProcessRawVendor1::kErrorSource, (err))

namespace {

const ZrInfoKey kSettingsKey = 0x80E01;
const unsigned long kDefaultParameters[CProcessRawVendor1::kParameterCount] = {128, 128, 0, 0, 256, 256};

// The pipeline's own adjustment kinds.
const uint32_t kKindPipelineFirst = 1, kKindPipelineLast = 4;

uint16_t Kelvin16(uint32_t kelvin) { return static_cast<uint16_t>(kelvin > 0xFFFFu ? 0xFFFFu : kelvin); }

}  // namespace

IPlavexError* CreateProcessRawVendor1(IPlavexManager* manager, IZrnProcessRawVendor1** out) {
  if (!manager || !out) return FERR(zrerr::kBadArgument);
  *out = nullptr;
  CZrnProcessRawVendor1* facade = new (std::nothrow) CZrnProcessRawVendor1();
  if (!facade) return FERR(zrerr::kOutOfMemory);
  CProcessRawVendor1* source = new (std::nothrow) CProcessRawVendor1(manager);
  if (!source) {
    facade->Destroy();
    return FERR(zrerr::kOutOfMemory);
  }
  // The session keeps the mosaic it decoded.
  source->SetOwnsMosaic(false);
  facade->Attach(source);
  *out = facade;
  return nullptr;
}

CZrnProcessRawVendor1::CZrnProcessRawVendor1() {
  m_storedWhiteBalance.m_red = m_storedWhiteBalance.m_blue = 1.0;
  m_storedWhiteBalance.m_mode = CZrWBAdjustment::kModeCamera;
  m_workingWhiteBalance = m_storedWhiteBalance;
}

CZrnProcessRawVendor1::~CZrnProcessRawVendor1() {
  if (m_source) m_source->Destroy();
  m_source = nullptr;
}

void CZrnProcessRawVendor1::Attach(CProcessRawVendor1* source) {
  if (m_source && m_source != source) m_source->Destroy();
  m_source = source;
  if (!source) return;
  source->SetNotificationRelay(this);
  if (m_host) source->SetProgress(this);
}

IPlavexError* CZrnProcessRawVendor1::NoRawSource() { return FERR(zrerr::kPipelineNotInitialised); }

uint32_t CZrnProcessRawVendor1::NormalisePreset(uint32_t preset) {
  switch (preset) {
    case 256: case 512: case 513: case 514: case 768: case 1024: case 1280: return preset;
    default: return 0;
  }
}

IPlavexError* CZrnProcessRawVendor1::SetSource(IZrEmbeddedImageFile* file, IZrImageInfo* info, IPlavexImage* mosaic) {
  if (!file || !info || !mosaic) return FERR(zrerr::kBadArgument);
  if (!m_source) return NoRawSource();
  IPlavexError* err = m_source->SetParameters(kDefaultParameters, true);
  if (err) return FADD(err);
  m_snapshot.m_source = m_source;
  m_snapshot.m_compactSource = m_source;
  m_snapshot.m_info = info;
  return FADD(m_source->SetSource(file, info, mosaic));
}

void CZrnProcessRawVendor1::SetProgress(IZrnHostProgress* progress) {
  m_host = progress;
  if (progress && m_source) m_source->SetProgress(this);
}

long CZrnProcessRawVendor1::Report(long done, long total) {
  if (done < 0 || !m_host) return 1;
  return m_host->ReportProgress(done, total) == 0 ? 1 : 0;
}

IPlavexError* CZrnProcessRawVendor1::ReadStoredSettings() {
  m_snapshot.m_cameraRaw = 1;
  m_snapshot.ReadCameraProperties();
  IZrImageInfo* info = m_snapshot.m_info;
  IPlavexError* err = nullptr;
  if (info && info->HasKey(kSettingsKey, 0)) {
    CZrImageProcSet settings;
    settings.m_exposure = &m_storedExposure;
    settings.m_whiteBalance = &m_storedWhiteBalance;
    settings.m_recordMask = CZrImageProcSet::kPartExposure | CZrImageProcSet::kPartWhiteBalance;
    const uint32_t size = info->GetValueSize(kSettingsKey, 0);
    if (size != 0) {
      std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[size]);
      if (!record) return FERR(zrerr::kOutOfMemory);
      err = info->GetValue(kSettingsKey, kZrTypeBytes, size, record.get(), 0);
      if (!err) settings.ReadSettings(record.get(), static_cast<int32_t>(size), 0, 0);
    }
    m_storedExposurePresent = (settings.m_recordsDone & CZrImageProcSet::kPartExposure) ? 1 : 0;
    m_storedWhiteBalancePresent = (settings.m_recordsDone & CZrImageProcSet::kPartWhiteBalance) ? 1 : 0;
  }
  m_workingWhiteBalance = m_storedWhiteBalance;
  m_workingExposure = m_storedExposure;
  m_workingWhiteBalance.m_mode = CZrWBAdjustment::kModeKelvin;
  m_workingWhiteBalance.m_cameraModel = m_snapshot.m_family;
  if (m_exposureOverride) m_workingExposure.m_exposureCompensation = m_overrideExposure;
  if (m_whiteBalanceOverride) ApplyWhiteBalanceOverride();
  m_developed = true;
  return err ? FADD(err) : nullptr;
}

void CZrnProcessRawVendor1::ApplyWhiteBalanceOverride() {
  const uint32_t preset = NormalisePreset(m_overridePreset);
  m_workingWhiteBalance.m_kelvin = Kelvin16(m_overrideKelvin);
  m_workingWhiteBalance.m_preset = preset;
  WBKelvinToMultipliers(static_cast<int32_t>(preset), m_workingWhiteBalance.m_kelvin, &m_workingWhiteBalance.m_red,
                        &m_workingWhiteBalance.m_blue, m_snapshot.m_family);
}

IPlavexError* CZrnProcessRawVendor1::Develop() {
  if (!m_source) return NoRawSource();
  IPlavexError* err = m_developed ? nullptr : ReadStoredSettings();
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
  if (err) return err;
  if (SetupCompactRawConverter(&m_snapshot, true, true)) return FADD(m_source->Process());
  return nullptr;
}

IPlavexError* CZrnProcessRawVendor1::CheckRequest(const uint32_t* request, bool needData, uint32_t* kind,
                                                  uint32_t** data) {
  if (!request || request[0] != kRequestBytes) return FERR(zrerr::kBadArgument);
  *data = ZrWordToPtr<uint32_t>(request[2]);
  if (needData && !*data) return FERR(zrerr::kBadArgument);
  *kind = request[1];
  if (*kind == kKindPipelineFirst || *kind == kKindPipelineLast) return FERR(zrerr::kUnsupported);
  if (*kind != kKindWhiteBalance && *kind != kKindExposure) return FERR(zrerr::kBadArgument);
  if (!needData) return nullptr;
  const uint32_t want = *kind == kKindWhiteBalance ? kWhiteBalanceDataBytes : kExposureDataBytes;
  return (*data)[0] == want ? nullptr : FERR(zrerr::kBadArgument);
}

IPlavexError* CZrnProcessRawVendor1::SetAdjustment(const uint32_t* request) {
  uint32_t kind = 0, *data = nullptr;
  if (IPlavexError* err = CheckRequest(request, true, &kind, &data)) return err;
  if (kind == kKindWhiteBalance) {
    if (m_whiteBalanceOverride && m_overridePreset == data[1] && m_overrideKelvin == data[2]) return nullptr;
    m_whiteBalanceOverride = true;
    m_overridePreset = data[1];
    m_overrideKelvin = data[2];
    if (m_developed) ApplyWhiteBalanceOverride();
    return nullptr;
  }
  const double ev = ZrWordsToDouble(data + 2);
  if (m_exposureOverride && m_overrideExposure == ev) return nullptr;
  m_exposureOverride = true;
  m_overrideExposure = ev;
  if (m_developed) m_workingExposure.m_exposureCompensation = ev;
  return nullptr;
}

IPlavexError* CZrnProcessRawVendor1::GetAdjustment(const uint32_t* request) {
  uint32_t kind = 0, *data = nullptr;
  if (IPlavexError* err = CheckRequest(request, true, &kind, &data)) return err;
  if (kind == kKindWhiteBalance) {
    data[1] = m_whiteBalanceOverride ? m_overridePreset : 0;
    data[2] = m_whiteBalanceOverride ? m_overrideKelvin : 0;
  } else {
    ZrDoubleToWords(m_exposureOverride ? m_overrideExposure : 0.0, data + 2);
  }
  return nullptr;
}

IPlavexError* CZrnProcessRawVendor1::ResetAdjustment(const uint32_t* request) {
  uint32_t kind = 0, *data = nullptr;
  if (IPlavexError* err = CheckRequest(request, false, &kind, &data)) return err;
  if (kind == kKindWhiteBalance) {
    m_whiteBalanceOverride = false;
    m_overridePreset = m_overrideKelvin = 0;
  } else {
    m_exposureOverride = false;
    m_overrideExposure = 1.0;
  }
  return nullptr;
}
