/*
 * Holds the development settings of one image and drives a CZrMeloFilterChain with them. Init
 * takes the manager, source and info; CreatePipeline then builds the chain, applies the settings
 * and hands out its output. The setters also work before that: they store their values, and once a
 * chain exists they pass them on directly or through Reapply, which applies a snapshot of this
 * object with change bits. Close drops the chain, and unless told to keep the settings it takes
 * the object back to before Init.
 */
#include "develop/pipeline/CZrnFilterChain.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "develop/pipeline/CZrMeloFilterChain.h"
#include "develop/pipeline/CZrPipelineState.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineKeys.h"
#include "develop/pipeline/ZrnChainMappings.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"
#include "zrwin/windows.h"

namespace {

const long kSrc = zrsrc::kPipeline;

// Callers pass their own __LINE__, so the error names the place that failed and not this helper.
IPlavexError* Fail(long line, long code) { return IPlavexError::Add(nullptr, kSrc, line, 0, code); }

// An adjustment block starts with its own size in 4 bytes. The copy reads it without requiring the
// caller's block to be aligned.
uint32_t BlockSize(const void* data) {
  uint32_t size = 0;
  std::memcpy(&size, data, 4);
  return size;
}

}  // namespace

IPlavexError* CreateFilterChain(IZrnFilterChain** chain) {
  if (!chain) return Fail(__LINE__, zrerr::kBadArgument);
  *chain = new (std::nothrow) CZrnFilterChain();
  // On failure the caller's pointer has already been overwritten with null.
  if (!*chain) return Fail(__LINE__, zrerr::kOutOfMemory);
  return nullptr;
}

CZrnFilterChain::CZrnFilterChain() {
  CZrPipelineState::Enter();
  std::memset(m_defaultOutputProfile, 0, sizeof m_defaultOutputProfile);
  Reset();
}

// The chain must go before the count is left, because the last Leave deletes the shared object and
// closes the mutex.
CZrnFilterChain::~CZrnFilterChain() {
  Close(false);
  CZrPipelineState::Leave();
}

// Clearing m_bInitialised lets Init run again, which otherwise refuses a second call; clearing
// m_bPrepared makes the next user of the image data prepare afresh.
void CZrnFilterChain::Reset() {
  m_pipelineKind = 2;
  m_scaleQuality = 1;
  m_cachingOff = 0;
  m_pixelOrder = 1;
  m_nativeSampleSize = 0;
  m_colourKind = 0;
  m_nativeWidth = m_nativeHeight = 0;
  m_outputWidth = m_outputHeight = 0;
  m_geometryState = 0;
  m_storedOutputFormat = 0;
  m_cameraSettings = 1;
  m_outputScale = 1.0;
  m_flip = 0;
  m_rotation = 0;
  m_bInitialised = false;
  m_bPrepared = false;
}

// The flag limits the deletion to a file that was copied for this object. Clearing flag and path
// makes a repeated call do nothing.
void CZrnFilterChain::DeleteProfileCopy() {
  if (m_embeddedProfileCopied && m_tempProfilePath[0]) DeleteFileA(m_tempProfilePath);
  m_embeddedProfileCopied = 0;
  m_tempProfilePath[0] = '\0';
}

IPlavexError* CZrnFilterChain::PrepareWhenNeeded() { return m_bPrepared ? nullptr : PLAVEX_ADD(kSrc, Prepare()); }

// Having no chain or no change bits counts as success: CreatePipeline later applies the stored
// values with kChangeAll. The chain gets a snapshot, so what it adjusts there does not alter the
// settings kept here.
IPlavexError* CZrnFilterChain::Reapply(uint32_t changes, long line) {
  if (!m_pipeline || changes == 0) return nullptr;
  const ImageProperties snapshot(*this);
  return ChainResultToError(m_pipeline->ApplySettings(&snapshot, changes, m_outputScale), line);
}

IPlavexError* CZrnFilterChain::Init(IPlavexManager* manager, IPlavexImage* source, IZrImageInfo* info) {
  // Manager and source come together or not at all. With neither, the object can still answer
  // queries from the info, but SetSource and CreatePipeline refuse to run.
  if (!info || (manager == nullptr) != (source == nullptr)) return Fail(__LINE__, zrerr::kBadArgument);
  if (m_bInitialised) return Fail(__LINE__, zrerr::kPipelineNotInitialised);
  m_pManager = manager;
  m_source = source;
  m_info = info;
  m_bInitialised = true;
  if (IPlavexError* err = Prepare()) return PLAVEX_ADD(kSrc, err);
  // Grey and CMYK images are not developed.
  if (m_colourKind > 1) return Fail(__LINE__, zrerr::kUnsupported);
  return nullptr;
}

IPlavexError* CZrnFilterChain::SetSource(IPlavexImage* source) {
  if (!m_bInitialised || !m_pManager || !m_source) return Fail(__LINE__, zrerr::kPipelineNotInitialised);
  m_source = source;
  // Without a chain, storing the pointer is enough, as CreatePipeline builds from it. An existing
  // chain is reconnected and then given all settings again for the new source.
  if (!m_pipeline) return nullptr;
  if (!m_pipeline->Reconnect(source)) return Fail(__LINE__, zrerr::kNotAvailable);
  return Reapply(CZrMeloFilterChain::kChangeAll, __LINE__);
}

IPlavexError* CZrnFilterChain::SetOutputOptions(const ZrnOutputOptions* o) {
  if (!m_bInitialised) return Fail(__LINE__, zrerr::kPipelineNotInitialised);
  // The whole record is checked before anything changes. A 0 in pixelOrder, scaleQuality or
  // pipelineKind means "leave as it is", but cachingOff has no such value: an all-zero set of
  // options turns caching back on and changes nothing else.
  if (!o || o->size != ZrnOutputOptions::kSize || o->pipelineKind > 3 || o->scaleQuality > 3 || o->cachingOff > 1 ||
      o->pixelOrder > 2)
    return Fail(__LINE__, zrerr::kBadArgument);
  if (o->pixelOrder != 0 && o->pixelOrder != m_pixelOrder) {
    m_pixelOrder = o->pixelOrder;
    if (m_pipeline && m_pipeline->SetBgrOutput(m_pixelOrder == 2) != 0)
      return ChainResultToError(CZrMeloFilterChain::kFailed, __LINE__);
  }
  if (o->scaleQuality != 0 && o->scaleQuality != m_scaleQuality) {
    m_scaleQuality = o->scaleQuality;
    if (m_pipeline && m_pipeline->SetScaleMethod(ScaleMethodFromQuality(m_scaleQuality)) != 0)
      return ChainResultToError(CZrMeloFilterChain::kFailed, __LINE__);
  }
  if (o->cachingOff != m_cachingOff) {
    m_cachingOff = o->cachingOff;
    if (m_pipeline) m_pipeline->SetCacheUsage(m_cachingOff ? 0 : 2);
  }
  if (o->pipelineKind != 0 && o->pipelineKind != m_pipelineKind) {
    if (m_pipeline) {
      m_pipeline->SetChainMode(ChainModeFromPipelineKind(o->pipelineKind));
      // Going to or from kind 1 needs every setting applied again, while a switch between 2 and 3
      // touches only the de-Bayer step. So 2 to 3 gives kChangeDeBayer, and 3 to 1 gives
      // kChangeAll.
      const bool draftChange = m_pipelineKind == 1 || o->pipelineKind == 1;
      const uint32_t changes = draftChange ? CZrMeloFilterChain::kChangeAll : CZrMeloFilterChain::kChangeDeBayer;
      if (IPlavexError* err = Reapply(changes, __LINE__)) return err;
    }
    // Stored last, because the test above needs the old kind. When Reapply fails, the old kind
    // stays, so asking for the new one again is still seen as a change.
    m_pipelineKind = o->pipelineKind;
  }
  return nullptr;
}

IPlavexError* CZrnFilterChain::GetInfo(ZrnOutputOptions* o) {
  if (!m_bInitialised) return Fail(__LINE__, zrerr::kPipelineNotInitialised);
  // The caller fills in size beforehand. The record returned can go straight back to
  // SetOutputOptions without changing anything.
  if (!o || o->size != ZrnOutputOptions::kSize) return Fail(__LINE__, zrerr::kBadArgument);
  o->pipelineKind = m_pipelineKind;
  o->scaleQuality = m_scaleQuality;
  o->cachingOff = m_cachingOff;
  o->pixelOrder = m_pixelOrder;
  return nullptr;
}

// Uses m_pipeline without testing it, so it may be called only once the chain object exists.
void CZrnFilterChain::GiveOutputDescription() {
  m_pipeline->SetOutputColor(m_intentSet != 0, m_renderingIntent, m_customOutputProfile != 0,
                             m_customOutputProfilePath, m_outputColorSpace != 0, m_outputBits);
}

IPlavexError* CZrnFilterChain::CreatePipeline(IPlavexDataSource** output) {
  if (!m_bInitialised || !m_pManager || !m_source || !m_info) return Fail(__LINE__, zrerr::kPipelineNotInitialised);
  if (!output) return Fail(__LINE__, zrerr::kBadArgument);
  // A failed preparation does not stop the build. Its error is held and returned at the end,
  // without setting the output; if the build itself fails, that error wins and this one is
  // released. Every exit has to return or release it.
  IPlavexError* preparation = m_bPrepared ? nullptr : Prepare();
  // A chain from an earlier call is kept, since the setters have been passing changes on to it;
  // only its output is fetched again.
  if (!m_pipeline) {
    m_pipeline.reset(new (std::nothrow) CZrMeloFilterChain());
    if (!m_pipeline) {
      if (preparation) preparation->Release();
      return Fail(__LINE__, zrerr::kOutOfMemory);
    }
    RestoreDustContext();
    m_pipeline->SetChainMode(ChainModeFromPipelineKind(m_pipelineKind));
    m_pipeline->SetCacheUsage(m_cachingOff ? 0 : 2);
    m_pipeline->SetBgrOutput(m_pixelOrder == 2);
    m_pipeline->SetScaleMethod(ScaleMethodFromQuality(m_scaleQuality));
    GiveOutputDescription();
    m_pipeline->SetCameraSettings(m_cameraSettings != 0);
    m_pipeline->SetOutputSize(m_outputWidth, m_outputHeight);
    int32_t result = m_pipeline->Build(m_pManager, m_source, nullptr);
    if (result == CZrMeloFilterChain::kOk) {
      // A new chain has seen no settings yet, hence kChangeAll.
      const ImageProperties snapshot(*this);
      result = m_pipeline->ApplySettings(&snapshot, CZrMeloFilterChain::kChangeAll, m_outputScale);
    }
    if (result != CZrMeloFilterChain::kOk) {
      // A chain that failed half way is dropped, so the next call starts with a new one.
      m_pipeline.reset();
      if (preparation) preparation->Release();
      return ChainResultToError(result, __LINE__);
    }
  }
  if (preparation) return PLAVEX_ADD(kSrc, preparation);
  *output = m_pipeline->GetOutput();
  if (!*output) return Fail(__LINE__, zrerr::kNotAvailable);
  return nullptr;
}

// Restoring is optional: when the value is missing, too large or unreadable, the method returns
// quietly and the build goes on.
void CZrnFilterChain::RestoreDustContext() {
  if (!m_dustPresent || m_dust.IsEmpty()) return;
  std::vector<uint8_t> saved;
  {
    // One lock covers both the size query and the read, so the size still fits the value when it
    // is read. The block ends the lock before RestoreProcess runs.
    CZrPropertiesMutex::CGuard guard;
    const uint32_t size = m_info->GetValueSize(zrkey::kSavedDustContext, 0);
    // The size is later passed as a long, which has 32 bits on Windows.
    if (size == 0 || size > static_cast<uint32_t>(INT32_MAX)) return;
    try {
      saved.resize(size);
    } catch (...) {
      // Running out of memory ends the restore here, so that no exception reaches callers that
      // expect error objects.
      return;
    }
    if (!ZrTakeInfoValue(m_info, zrkey::kSavedDustContext, kZrTypeBytes, size, saved.data())) return;
  }
  m_dust.RestoreProcess(m_pManager, saved.data(), static_cast<long>(saved.size()));
}

// Works in two calls. With null data it only reports type and size; the second call must bring
// exactly these back together with a buffer. For kind 3 the first call gives type 2 and size 8,
// and the second copies an 8-byte double.
IPlavexError* CZrnFilterChain::GetParameter(ZrnParameterRequest* r) {
  if (!m_bInitialised) return Fail(__LINE__, zrerr::kPipelineNotInitialised);
  if (!r || r->size != ZrnParameterRequest::kSize) return Fail(__LINE__, zrerr::kBadArgument);
  if (IPlavexError* err = PrepareWhenNeeded()) return err;
  uint32_t type = 1, size = 4, word = 0;
  double value = 0.0;
  switch (r->kind) {
    case 1:
      // Colour modes above 4 are reported as 0, the same as having no exposure record: mode 3
      // gives 3, mode 5 gives 0.
      if (m_exposurePresent) word = m_exposure.m_colourMode <= 4 ? m_exposure.m_colourMode : 0;
      break;
    case 2: word = m_geometryState; break;
    case 3:
      type = 2;
      size = 8;
      value = m_exposurePresent == 1 ? m_exposure.m_exposureCompensation : 0.0;
      break;
    default: return Fail(__LINE__, zrerr::kBadArgument);
  }
  if (!r->data) {
    r->valueType = type;
    r->valueSize = size;
    return nullptr;
  }
  if (r->valueType != type || r->valueSize != size) return Fail(__LINE__, zrerr::kBadArgument);
  if (size == 4)
    std::memcpy(r->data, &word, 4);
  else
    std::memcpy(r->data, &value, 8);
  return nullptr;
}

// Shared entry check of the adjustment methods. Kind 1 is recognised but refused as unsupported,
// and other kinds outside 2 to 4 are bad arguments, so the default branches of the callers see
// kind 4 alone.
IPlavexError* CZrnFilterChain::CheckAdjustment(const ZrnAdjustmentRequest* r, bool prepare) {
  if (!m_bInitialised) return Fail(__LINE__, zrerr::kPipelineNotInitialised);
  if (!r || r->size != ZrnAdjustmentRequest::kSize || !r->data) return Fail(__LINE__, zrerr::kBadArgument);
  if (r->kind == 1) return Fail(__LINE__, zrerr::kUnsupported);
  if (r->kind < 2 || r->kind > 4) return Fail(__LINE__, zrerr::kBadArgument);
  return prepare ? PrepareWhenNeeded() : nullptr;
}

IPlavexError* CZrnFilterChain::SetAdjustment(const ZrnAdjustmentRequest* r) {
  if (IPlavexError* err = CheckAdjustment(r, true)) return err;
  const uint8_t* data = static_cast<const uint8_t*>(r->data);
  uint32_t changes = 0;
  switch (r->kind) {
    case 2: {
      // Layout: size at 0, preset at 4, kelvin at 8, together 12 bytes.
      if (BlockSize(data) != 12) return Fail(__LINE__, zrerr::kBadArgument);
      uint32_t preset = 0, kelvin = 0;
      std::memcpy(&preset, data + 4, 4);
      std::memcpy(&kelvin, data + 8, 4);
      // The record holds 16 bits; a hotter request stays the hottest.
      const uint16_t stored = static_cast<uint16_t>(kelvin > 0xFFFF ? 0xFFFF : kelvin);
      // An unchanged request leaves changes at 0, which makes Reapply a no-op and spares the chain
      // the work.
      if (m_whiteBalanceOverrideSet && m_whiteBalanceOverrideRequest == preset &&
          m_whiteBalanceOverride.m_kelvin == kelvin)
        break;
      m_whiteBalanceOverrideSet = 1;
      // The caller's own number is kept beside the mapped preset, so that GetAdjustment can return
      // what was asked for.
      m_whiteBalanceOverrideRequest = preset;
      // A request of 70000 is held as 65535, and GetAdjustment reports that value; a bare cast
      // would have wrapped it to 4464.
      m_whiteBalanceOverride.m_kelvin = stored;
      m_whiteBalanceOverride.m_preset = WBOverridePreset(preset);
      m_whiteBalanceOverride.m_mode = CZrWBAdjustment::kModeKelvin;
      m_whiteBalanceOverride.m_cameraModel = m_family;
      changes = CZrMeloFilterChain::kChangeWhiteBalance;
      break;
    }
    case 3: {
      // Layout: size at 0, the double at 8, together 16 bytes. Bytes 4 to 7 are not read.
      if (BlockSize(data) != 16) return Fail(__LINE__, zrerr::kBadArgument);
      double compensation = 0.0;
      std::memcpy(&compensation, data + 8, 8);
      if (m_exposureOverrideSet && m_exposureOverride.m_exposureCompensation == compensation) break;
      m_exposureOverrideSet = 1;
      m_exposureOverride.m_exposureCompensation = compensation;
      changes = CZrMeloFilterChain::kChangeExposure;
      break;
    }
    default: {
      if (BlockSize(data) != 8) return Fail(__LINE__, zrerr::kBadArgument);
      // Only the byte at offset 4 counts in this 8-byte block. There is no comparison with the old
      // value, so each call reapplies the camera settings.
      m_cameraSettings = data[4];
      if (m_pipeline) m_pipeline->SetCameraSettings(m_cameraSettings != 0);
      changes = CZrMeloFilterChain::kChangeCameraSettings;
      break;
    }
  }
  return Reapply(changes, __LINE__);
}

IPlavexError* CZrnFilterChain::GetAdjustment(ZrnAdjustmentRequest* r) {
  // Kind 4 reads a flag that needs no preparation. The test of r guards the access to kind,
  // because it is evaluated before CheckAdjustment can reject a null request.
  if (IPlavexError* err = CheckAdjustment(r, r && r->kind != 4)) return err;
  uint8_t* data = static_cast<uint8_t*>(r->data);
  switch (r->kind) {
    case 2: {
      if (BlockSize(data) != 12) return Fail(__LINE__, zrerr::kBadArgument);
      // Without an override, preset and kelvin both read as 0.
      const uint32_t preset = m_whiteBalanceOverrideSet ? m_whiteBalanceOverrideRequest : 0;
      const uint32_t kelvin = m_whiteBalanceOverrideSet ? m_whiteBalanceOverride.m_kelvin : 0;
      std::memcpy(data + 4, &preset, 4);
      std::memcpy(data + 8, &kelvin, 4);
      break;
    }
    case 3: {
      if (BlockSize(data) != 16) return Fail(__LINE__, zrerr::kBadArgument);
      const double compensation = m_exposureOverrideSet ? m_exposureOverride.m_exposureCompensation : 0.0;
      std::memcpy(data + 8, &compensation, 8);
      break;
    }
    default:
      if (BlockSize(data) != 8) return Fail(__LINE__, zrerr::kBadArgument);
      data[4] = m_cameraSettings;
      break;
  }
  return nullptr;
}

// Change bits are set only if there was something to undo, so resetting twice touches the chain
// once.
IPlavexError* CZrnFilterChain::ResetAdjustment(const ZrnAdjustmentRequest* r) {
  if (IPlavexError* err = CheckAdjustment(r, r && r->kind != 4)) return err;
  uint32_t changes = 0;
  switch (r->kind) {
    case 2:
      if (m_whiteBalanceOverrideSet) {
        m_whiteBalanceOverrideSet = 0;
        m_whiteBalanceOverrideRequest = 0;
        m_whiteBalanceOverride.m_kelvin = 0;
        m_whiteBalanceOverride.m_preset = 0;
        changes = CZrMeloFilterChain::kChangeWhiteBalance;
      }
      break;
    case 3:
      if (m_exposureOverrideSet) {
        m_exposureOverrideSet = 0;
        m_exposureOverride.m_exposureCompensation = 0.0;
        changes = CZrMeloFilterChain::kChangeExposure;
      }
      break;
    default:
      // The default of the camera settings is on, so resetting means switching them back on.
      if (!m_cameraSettings) {
        m_cameraSettings = 1;
        if (m_pipeline) m_pipeline->SetCameraSettings(true);
        changes = CZrMeloFilterChain::kChangeCameraSettings;
      }
      break;
  }
  return Reapply(changes, __LINE__);
}

// The chain goes in either case. With keep, settings and initialisation stay and CreatePipeline
// can build a new chain; without it, Init has to come first again and the temporary profile copy
// is deleted.
IPlavexError* CZrnFilterChain::Close(bool keep) {
  m_pipeline.reset();
  if (!keep) {
    Reset();
    DeleteProfileCopy();
  }
  return nullptr;
}

IPlavexError* CZrnFilterChain::Release() {
  // Fits objects made with new, as CreateFilterChain does. The pointer is dead afterwards, and no
  // member may be touched after this line.
  delete this;
  return nullptr;
}
