// The settings step: which filters of the chain take part for a snapshot of
// the settings, and their parameters, in the fixed order of the steps.
#include <cstring>

#include "color/CPlavexFilterVRX.h"
#include "color/rawprofile/ZrProfileDescription.h"
#include "develop/CZrFisheye.h"
#include "develop/CZrLumevo.h"
#include "develop/CZrLutGroup.h"
#include "develop/CZrNoiseReduction.h"
#include "develop/CZrSizeRes.h"
#include "develop/CZrUSMList.h"
#include "develop/CZrVignette.h"
#include "develop/pipeline/CZrMeloFilterChain.h"
#include "develop/pipeline/CZrMeloFilterChainStep.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrCameraSharpening.h"
#include "develop/pipeline/ZrDeBayerSetup.h"
#include "develop/pipeline/ZrEngineCache.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrOutputProfileSetup.h"
#include "develop/pipeline/ZrSourceReduction.h"
#include "develop/pipeline/ZrToneTables.h"
#include "devfilters/debayer/CDeBayerBase.h"
#include "devfilters/dust/CFltDust.h"
#include "devfilters/dust/CZrDustRemoval.h"
#include "devfilters/lens/CFisheyeFilter.h"
#include "devfilters/lumevo/CFltLumevo.h"
#include "devfilters/noise/CFltColorNoise.h"
#include "devfilters/single/CFltSatComp.h"
#include "devfilters/single/CFltThreshold.h"
#include "devfilters/vignette/CFltVignette.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/display/CPlavexFilterColorSpace.h"
#include "framework/display/CPlavexFilterLut.h"
#include "framework/display/CPlavexFilterTransform.h"
#include "framework/display/CUnsharpMaskFilter.h"
#include "plavex/PlavexColorSpace.h"

namespace {

// Turns a snapshot of the settings into switched and parameterised filters. ApplySettings holds
// the properties lock and runs the steps over one shared step state; a result other than kOk ends
// the run. Steps build on what earlier ones left there: the scale step supplies the factor and
// aspect used by crop and sharpening, and the colour stages decide what the output stage converts
// from. Change bits gate much of the work, but the scale, colour and output stages are compared
// with the settings in every run that reaches them.
typedef CZrMeloFilterChain C;

const char kLabProfile[] = "ZRLab.icm";
const char kLchProfile[] = "ZRLch2.icm";
// The default scale of the half-height sensor's raw images and the factor
// that makes their pixels square.
const double kHalfHeightDefaultScale = 245.0 / 327.0;
const double kHalfHeightAspect = 327.0 / 164.0;

bool Has(uint32_t changes, uint32_t bits) { return (changes & bits) != 0; }

}  // namespace

void CZrMeloFilterChain::Remember(StepState& s, CPlavexFilterBase* filter) const {
  // Only the first filter is kept, so steps that set filters quietly must do so in processing
  // order. If Lab and then the output stage change, the notification sent from Lab covers both; a
  // filter further up that is remembered later would not be covered.
  if (!s.remembered) s.remembered = filter;
}

const char* CZrMeloFilterChain::InputProfile(StepState& s) const {
  // Chosen on first use, because several stages may convert from the input and have to agree on
  // the profile.
  if (!s.inputChosen) {
    ChooseInputProfile(s.inputProfile, &s.p);
    s.inputChosen = true;
  }
  return s.inputProfile;
}

bool CZrMeloFilterChain::AcquireFromInput(StepState& s, CPlavexFilterVRXEngine::Holder* holder,
                                          const char* destination, long bits) {
  return AcquireInputEngineFrom(holder, &s.p, InputProfile(s), destination, bits);
}

int32_t CZrMeloFilterChain::ApplySettings(const ImageProperties* properties, uint32_t changes, double scale) {
  if (!m_bBuilt) return kNotBuilt;
  if (!properties) return kMissingArgument;
  // Declared before the step state, so the lock is still held while the state is destroyed, and
  // also during the closing notification.
  CZrPropertiesMutex::CGuard guard;
  StepState s(*properties, changes, scale);
  const int32_t result = RunSteps(s);
  // Filters set without notification are brought downstream once, on every
  // way out: tiles below a changed stage must not stay in caches.
  if (s.remembered) ZrTake(PlavexSendDataNotification(s.remembered, IPlavexDataDestination::kNotifyAll, nullptr));
  return result;
}

int32_t CZrMeloFilterChain::RunSteps(StepState& s) {
  ImageProperties& p = s.p;
  const uint32_t changes = s.changes;
  if (!p.m_source || !ZrTake(p.m_source->GetColorSpace(&s.colorSpace))) return kNoColorSpace;
  p.AdjustForCamera();
  // The camera adjustment above has to come first, since the family and raw flag it may touch
  // decide the aspect, the tone tables and the effective scale.
  s.k = p.m_cameraRaw && p.m_family == kFamilyR7Q ? kHalfHeightAspect : 1.0;
  s.reduction = GetSourceReduction(p.m_source, p.m_info);
  s.toneTable = p.m_cameraRaw && !IsCompactRawFamily(p.m_family);
  const bool draft = m_nChainMode == kModeDraft;

  int32_t r = StepDeBayer(s);
  if (r != kOk) return r;
  // 0xC0400 is kChangeDust, kChangeLumevo and kChangeVignette together. The two squaring stages
  // and the square root between them follow the same flag and the same bits, so that the encoding
  // is always taken back. This one is switched before the dust step, which reads its state.
  if (Has(changes, 0xC0400)) ZR_STEP(m_slots[kSlotSquare]->Enable(s.toneTable, true));

  // Source size and effective scale.
  CPlavexFilterBase* single = m_slots[kSlotDeBayer];
  CPlavexFilterBase* hq = m_slots[kSlotDeBayerHQ];
  // The De-Bayer step must already have run: the size is asked of whichever De-Bayer filter is now
  // on, and of the source itself when both are off.
  const IPlavexDataSource* sized = single->IsEnabled() ? static_cast<IPlavexDataSource*>(single)
                                   : hq->IsEnabled()   ? static_cast<IPlavexDataSource*>(hq)
                                                       : static_cast<IPlavexDataSource*>(p.m_source);
  if (ZrTake(sized->GetSize(&s.width, &s.height))) {
    // The source has already been reduced, so less remains to be done: a scale of 0.25 on a source
    // reduced by 2 becomes 0.5.
    s.scale *= s.reduction;
  } else {
    // Two zeros make the scale step ask GetOutputSize instead.
    s.width = s.height = 0;
  }
  s.effectiveScale = 1.0;
  // The effective scale only decides whether the noise filters are worth running; it does not size
  // anything. Without BGR output it stays 1, and the half-height sensor at its default scale of
  // about 0.749 counts as full size too.
  if (m_bBgrOutput) {
    s.effectiveScale = s.scale;
    if (p.m_cameraRaw && p.m_family == kFamilyR7Q && s.scale == kHalfHeightDefaultScale) s.effectiveScale = 1.0;
  }
  if (!draft) {
    s.labWanted = s.effectiveScale >= 1.0 && p.m_noisePresent && p.m_noise && p.m_noise->m_level != 0;
    const bool hue = GetHueStep(&p, nullptr);
    // Sharpening and saturation work in Lch, so any of them calls for that stage. With camera
    // settings off, only a hue step does.
    if (m_bCameraSettings) {
      s.lchWanted = (p.m_usmListPresent && p.m_usmList && p.m_usmList->GetCount() > 0) || hue ||
                    GetCameraSharpening(&p, nullptr) || GetSaturationCompensation(&p, nullptr);
    } else {
      s.lchWanted = hue;
    }
  }

  if ((r = StepDust(s)) != kOk) return r;
  if (Has(changes, kChangeVignette)) {
    if (!draft && p.m_vignettePresent && p.m_vignette && !p.m_vignette->IsOff())
      ConfigureVignette(&p, Filter<CFltVignette>(kSlotVignette), s.k);
    else
      ZR_STEP(m_slots[kSlotVignette]->Enable(false, true));
  }
  if (Has(changes, kChangeDust | kChangeVignette | kChangeLumevo))
    ZR_STEP(m_slots[kSlotSquareRoot]->Enable(s.toneTable, true));
  if ((r = StepLumevo(s)) != kOk) return r;
  // Runs whatever the change bits say, because the crop and both sharpening steps need f1 and kk,
  // which are worked out anew for each run.
  if ((r = StepScaleStages(s)) != kOk) return r;
  if (Has(changes, 0xC0400)) ZR_STEP(m_slots[kSlotSquareAgain]->Enable(s.toneTable, true));
  if (Has(changes, kChangeWhiteBalance | kChangeExposure)) {
    CPlavexFilterLut* lut = Filter<CPlavexFilterLut>(kSlotInputTone);
    if (s.toneTable) {
      ZrTake(lut->Enable(true, true));
      // Missing or stale tables would be applied: without its tables the
      // stage is switched off.
      if (!ZrTake(BuildInputToneTables(&p, nullptr, lut, true))) ZrTake(lut->Enable(false, true));
    } else {
      ZrTake(lut->Enable(false, true));
    }
  }
  if (Has(changes, kChangeCrop | kChangeOutputSize) && (r = StepCrop(s)) != kOk) return r;
  if ((r = StepFisheye(s)) != kOk) return r;
  if (Has(changes, kChangeNoise | kChangeOutputSize)) {
    const bool on = !draft && s.reduction == 1 && s.effectiveScale >= 1.0 && p.m_noisePresent && p.m_noise &&
                    p.m_noise->m_fineEdge;
    ZR_STEP(m_slots[kSlotFineEdge]->Enable(on, true));
  }
  // The order of these three matters: the output stage converts from whatever the colour stages
  // left on, and the sharpening list is only used while the Lch stage is on.
  if ((r = StepColourStages(s)) != kOk) return r;
  if ((r = StepOutputStages(s)) != kOk) return r;
  if ((r = StepSharpening(s)) != kOk) return r;
  if (Has(changes, kChangeOrientation)) {
    CPlavexFilterTransform* transform = Filter<CPlavexFilterTransform>(kSlotTransform);
    if (p.m_flip == 0 && p.m_rotation == 0) {
      ZR_STEP(transform->Enable(false, true));
    } else {
      ZR_STEP(transform->SetTransform(p.m_flip != 0, static_cast<double>(p.m_rotation), true, true));
      ZR_STEP(transform->Enable(true, true));
    }
  }
  if ((r = StepCurves(s)) != kOk) return r;
  if (Has(changes, kChangeMonochrome)) {
    // Value 1 uses the mixer alone, value 2 the mixer followed by toning; other values switch both
    // off.
    ZrTake(m_slots[kSlotMixer]->Enable(p.m_monochrome == 1 || p.m_monochrome == 2, true));
    ZR_STEP(m_slots[kSlotToning]->Enable(p.m_monochrome == 2, true));
  }
  if (Has(changes, kChangeLostDetail)) {
    CFltThreshold* threshold = Filter<CFltThreshold>(kSlotThreshold);
    // Highlights win when both flags are set.
    if (p.m_showLostHighlights) {
      ZR_STEP(threshold->ShowLostHighlights(true));
      ZR_STEP(threshold->Enable(true, true));
    } else if (p.m_showLostShadows) {
      ZR_STEP(threshold->ShowLostShadows(true));
      ZR_STEP(threshold->Enable(true, true));
    } else {
      ZR_STEP(threshold->Enable(false, true));
    }
  }
  if ((r = StepTarget(s)) != kOk) return r;
  return StepFollowSourceSizes();
}

int32_t CZrMeloFilterChain::StepDeBayer(StepState& s) {
  if (!Has(s.changes, kChangeDeBayer)) return kOk;
  CDeBayerBase* single = Filter<CDeBayerBase>(kSlotDeBayer);
  CDeBayerBase* hq = Filter<CDeBayerBase>(kSlotDeBayerHQ);
  if (static_cast<uint32_t>(s.colorSpace) != plavex::kCsBodyMosaic1) {
    ZR_STEP(single->Enable(false, true));
    ZR_STEP(hq->Enable(false, true));
    return kOk;
  }
  const bool highQuality = m_nChainMode == kModeHighQuality;
  CDeBayerBase* off = highQuality ? single : hq;
  CDeBayerBase* on = highQuality ? hq : single;
  // The unused filter is switched off quietly before the other goes on, so that the mosaic is not
  // developed twice. Its notification is left to the end of the run.
  if (off->IsEnabled()) {
    ZR_STEP(off->Enable(false, false));
    Remember(s, off);
  }
  ZR_STEP(on->Enable(true, true));
  bool refused = false;
  ConfigureDeBayer(on, &s.p, s.reduction, &refused);
  // A mosaic whose pattern the filter refuses cannot be developed.
  return refused ? kFailed : kOk;
}

int32_t CZrMeloFilterChain::StepDust(StepState& s) {
  if (!Has(s.changes, kChangeDust)) return kOk;
  CFltDust* dust = Filter<CFltDust>(kSlotDust);
  const ImageProperties& p = s.p;
  CZrDustRemoval* record = p.m_dustPresent ? p.m_dust : nullptr;
  if (!record || record->IsEmpty()) {
    ZR_STEP(dust->Enable(false, true));
    return kOk;
  }
  // The record keeps its prepared context until its settings are read
  // again; what the preparation reports shows in whether it holds one.
  if (!record->GetProcess()) {
    const bool mosaic = static_cast<uint32_t>(s.colorSpace) == plavex::kCsBodyMosaic1;
    record->Prepare(m_pManager, p.m_source, p.m_info, s.toneTable, mosaic, nullptr,
                    reinterpret_cast<void*>(static_cast<uintptr_t>(kChangeDust)));
  }
  // Without a context (a map that does not load or fit the shot) the step
  // fails: the image would be delivered with its dust.
  IPlavexError* err = nullptr;
  // Switching on comes last, after the process and the tone mode are accepted. The first refusal
  // ends the chain, so err holds at most one error to release below.
  if (record->GetProcess() && !(err = dust->SetDustProcess(record->GetProcess(), true)) &&
      !(err = dust->SetToneTableMode(m_slots[kSlotSquare]->IsEnabled(), true)) && !(err = dust->Enable(true, true)))
    return kOk;
  if (err) err->Release();
  ZrTake(dust->Enable(false, true));
  return kDustFailed;
}

int32_t CZrMeloFilterChain::StepLumevo(StepState& s) {
  CFltLumevo* lumevo = Filter<CFltLumevo>(kSlotLumevo);
  const ImageProperties& p = s.p;
  if (Has(s.changes, kChangeLumevo)) {
    if (p.m_lumevoPresent && p.m_lumevo && !p.m_lumevo->IsOff()) {
      ZR_STEP(lumevo->Enable(true, true));
      const long bits = (static_cast<uint32_t>(s.colorSpace) & 0x10000000u) ? 16 : 8;
      ZR_STEP(lumevo->SetStatisticsParameters(11, bits, false, true));
      ZR_STEP(lumevo->SetRenderParameters(p.m_lumevo->m_a, p.m_lumevo->m_b, p.m_lumevo->m_c, true));
    } else {
      ZrTake(lumevo->Enable(false, true));
    }
  }
  // Outside the change test, so that a filter left on by an earlier run is rendered again whenever
  // it asks for it. A failed rendering does not end the run.
  if (lumevo->IsEnabled() && lumevo->NeedsUpdate()) ZrTake(lumevo->Render(nullptr));
  return kOk;
}

int32_t CZrMeloFilterChain::StepFisheye(StepState& s) {
  if (!Has(s.changes, kChangeFisheye)) return kOk;
  CFisheyeFilter* fisheye = Filter<CFisheyeFilter>(kSlotFisheye);
  const ImageProperties& p = s.p;
  if (!p.m_fisheyePresent || !p.m_fisheye) {
    ZR_STEP(fisheye->Enable(false, true));
    return kOk;
  }
  // Lens data is looked up only while the filter has none; later runs just set projection and
  // mode. A failed lookup ends the run instead of delivering the image uncorrected.
  if (!fisheye->HasLensData()) {
    if (IPlavexError* err = fisheye->SetLensFromImageInfo(p.m_info)) {
      const bool badFile = err->GetCode() == zrerr::kLensFileBad;
      return ZrStepFailed(err, badFile ? kLensFile : kLensData);
    }
  }
  ZR_STEP(fisheye->SetAlternateProjection(p.m_fisheye->m_alternateProjection, true));
  ZR_STEP(fisheye->SetMode(static_cast<long>(p.m_fisheye->m_mode), true));
  ZR_STEP(fisheye->Enable(true, true));
  return kOk;
}

int32_t CZrMeloFilterChain::StepColourStages(StepState& s) {
  const ImageProperties& p = s.p;
  const bool draft = m_nChainMode == kModeDraft;
  char lab[kPathBytes], lch[kPathBytes];
  JoinProfilePath(lab, kLabProfile);
  JoinProfilePath(lch, kLchProfile);

  CPlavexFilterVRX* labStage = Filter<CPlavexFilterVRX>(kSlotLab);
  if (s.labWanted) {
    if (!AcquireFromInput(s, &m_engines[0], lab, 16)) return ZrStepFailed(nullptr, kColourEngine);
    // If the same engine is already set and the stage is on, nothing is touched and no
    // notification is due. Otherwise the three calls are made quietly and the stage is remembered
    // once.
    if (labStage->GetVRXEngine() != m_engines[0].Get() || !labStage->IsEnabled()) {
      ZR_STEP(labStage->Enable(true, false));
      ZR_STEP(labStage->SetVRXEngine(m_engines[0].Get(), false));
      ZR_STEP(labStage->SetLUT(true, true, nullptr, 0, 0, 0, false));
      Remember(s, labStage);
    }
  } else if (labStage->IsEnabled()) {
    ZR_STEP(labStage->Enable(false, false));
    Remember(s, labStage);
  }

  if (Has(s.changes, kChangeNoise | kChangeOutputSize)) {
    CFltColorNoise* noise = Filter<CFltColorNoise>(kSlotColourNoise);
    // Below full size the strength counts as 0, which sends an enabled filter into the branch that
    // switches it off.
    const double strength = s.effectiveScale >= 1.0 ? GetColourNoiseStrength(&p) : 0.0;
    if (strength > 0.0 && s.reduction == 1 && !draft) {
      if (!noise->IsEnabled()) {
        ZR_STEP(noise->Enable(true, false));
        Remember(s, noise);
      }
      if (noise->GetStrength() != strength) {
        ZR_STEP(noise->SetStrength(strength, false));
        Remember(s, noise);
      }
    } else if (noise->IsEnabled()) {
      ZR_STEP(noise->Enable(false, false));
      Remember(s, noise);
    }
  }

  CPlavexFilterVRX* lchStage = Filter<CPlavexFilterVRX>(kSlotLch);
  if (s.lchWanted) {
    // The Lab stage has been settled above; when it is on, the samples arriving here are Lab and
    // no longer in the input profile.
    const bool ok = labStage->IsEnabled() ? AcquireColorEngine(&m_engines[1], lab, 16, lch, 16)
                                          : AcquireFromInput(s, &m_engines[1], lch, 16);
    if (!ok) return ZrStepFailed(nullptr, kColourEngine);
    if (lchStage->GetVRXEngine() != m_engines[1].Get() || !lchStage->IsEnabled()) {
      // Makes the output step set hue, saturation and camera sharpening again even if their change
      // bits are not in this run.
      s.lchChanged = true;
      ZR_STEP(lchStage->Enable(true, false));
      ZR_STEP(lchStage->SetVRXEngine(m_engines[1].Get(), false));
      Remember(s, lchStage);
    }
  } else if (lchStage->IsEnabled()) {
    s.lchChanged = true;
    ZR_STEP(lchStage->Enable(false, false));
    Remember(s, lchStage);
  }
  return kOk;
}

int32_t CZrMeloFilterChain::StepOutputStages(StepState& s) {
  const ImageProperties& p = s.p;
  ChooseDefaultOutputProfile(&p, s.outputProfile);
  ReadProfileDescription(s.outputProfile, &m_outputProfileDescription, false);
  CPlavexFilterVRX* labStage = Filter<CPlavexFilterVRX>(kSlotLab);
  CPlavexFilterVRX* lchStage = Filter<CPlavexFilterVRX>(kSlotLch);
  CPlavexFilterVRX* output = Filter<CPlavexFilterVRX>(kSlotOutput);
  // The stage can stay off only if the samples are still in the input's own encoding and nobody
  // asks for another here. A custom profile does not need it, because the target stage then
  // converts straight from the input. An enabled Lab or Lch stage always needs it to come back
  // from that space.
  const bool off = !s.toneTable && !p.m_embeddedProfileCopied &&
                   (m_bCustomProfile || (!m_bIntentSet && !m_bOutputColorSpace)) && !labStage->IsEnabled() &&
                   !lchStage->IsEnabled();
  if (off) {
    if (output->IsEnabled()) {
      ZR_STEP(output->Enable(false, false));
      Remember(s, output);
    }
  } else {
    char from[kPathBytes];
    bool ok;
    // The source profile is that of the last enabled colour stage: Lch before Lab, and the input
    // profile when neither is on.
    if (lchStage->IsEnabled()) {
      ok = AcquireColorEngine(&m_engines[2], JoinProfilePath(from, kLchProfile), 16, s.outputProfile, m_nOutputBits);
    } else if (labStage->IsEnabled()) {
      ok = AcquireColorEngine(&m_engines[2], JoinProfilePath(from, kLabProfile), 16, s.outputProfile, m_nOutputBits);
    } else {
      ok = AcquireFromInput(s, &m_engines[2], s.outputProfile, m_nOutputBits);
    }
    if (!ok) return ZrStepFailed(nullptr, kColourEngine);
    CPlavexFilterVRXEngine* engine = m_engines[2].Get();
    bool intentChanged = false;
    // With a custom profile the target stage sets the intent instead. The change is noted
    // separately because it alters the engine in place, and comparing engine pointers would miss
    // it.
    if (!m_bCustomProfile && m_bIntentSet && engine->GetRenderingIntent() != m_nRenderingIntent) {
      ZR_STEP(engine->SetRenderingIntent(m_nRenderingIntent));
      intentChanged = true;
    }
    if (output->GetVRXEngine() != engine || !output->IsEnabled() || intentChanged) {
      ZR_STEP(output->Enable(true, false));
      ZR_STEP(output->SetVRXEngine(engine, false));
      Remember(s, output);
    }
  }

  const bool camera = m_bCameraSettings;
  if (Has(s.changes, kChangeExposure | kChangeCameraSettings) || s.lchChanged) {
    if (lchStage->IsEnabled()) ApplyHueShift(&p, lchStage);
    if (lchStage->IsEnabled() && camera)
      ApplySaturationCompensation(&p, Filter<CFltSatComp>(kSlotSaturation));
    else
      ZR_STEP(m_slots[kSlotSaturation]->Enable(false, true));
  }
  // Unlike saturation, camera sharpening also depends on the output size, since it is given the
  // stage 1 factor and the aspect.
  if (Has(s.changes, kChangeExposure | kChangeOutputSize | kChangeCameraSettings) || s.lchChanged) {
    if (lchStage->IsEnabled() && camera)
      ApplyCameraSharpening(&p, Filter<CUnsharpMaskFilter>(kSlotSharpening), s.f1, s.kk);
    else
      ZR_STEP(m_slots[kSlotSharpening]->Enable(false, true));
  }
  return kOk;
}

int32_t CZrMeloFilterChain::StepSharpening(StepState& s) {
  if (!Has(s.changes, kChangeSharpeningList | kChangeOutputSize | kChangeCameraSettings)) return kOk;
  CPlavexFilterBase* output = m_slots[kSlotOutput];
  if (m_slots[kSlotLch]->IsEnabled() && m_bCameraSettings) {
    UpdateSharpeningChain(&s.p, s.f1, output, s.kk);
  } else {
    // The sub-chain is emptied.
    const uint32_t present = s.p.m_usmListPresent;
    // Clearing the flag makes the list count as absent, so no pass is wanted. It is put back
    // afterwards because the snapshot state is still in use by the steps that follow.
    s.p.m_usmListPresent = 0;
    UpdateSharpeningChain(&s.p, s.scale, output, s.kk);
    s.p.m_usmListPresent = present;
  }
  return kOk;
}

int32_t CZrMeloFilterChain::StepCurves(StepState& s) {
  uint32_t changes = s.changes;
  if (!Has(changes, kChangeCurves1 | kChangeCurves2)) return kOk;
  const ImageProperties& p = s.p;
  CPlavexFilterLut* curves2 = Filter<CPlavexFilterLut>(kSlotCurves2);
  CPlavexFilterLut* curves1 = Filter<CPlavexFilterLut>(kSlotCurves1);
  // With only kChangeCurves2 (0x2) set, changes becomes 0x1: the block for group 2 is skipped and
  // the joint table is built in the block for group 1.
  if (!p.m_outputGeometry) {
    // Both groups go into the LUT of group 1.
    changes = (changes | kChangeCurves1) & ~static_cast<uint32_t>(kChangeCurves2);
    ZrTake(curves2->Enable(false, true));
  }
  CZrLutGroup* second = p.m_curves2Present ? p.m_curves2 : nullptr;
  if (Has(changes, kChangeCurves2)) {
    if (second && !second->IsUnchanged()) {
      if (ApplyToneCurves(nullptr, second, nullptr, curves2, true))
        ZR_STEP(curves2->Enable(true, true));
      else
        ZR_STEP(curves2->Enable(false, true));
    } else {
      ZR_STEP(curves2->Enable(false, true));
    }
  }
  if (Has(changes, kChangeCurves1)) {
    CZrLutGroup* first = p.m_curves1Present ? p.m_curves1 : nullptr;
    CZrLutGroup* withSecond = !p.m_outputGeometry ? second : nullptr;
    // A group that is missing and one that is unchanged both count as nothing to apply; a single
    // group with real curves is enough to build the table.
    if (!first && !withSecond) {
      ZR_STEP(curves1->Enable(false, true));
    } else if ((!first || first->IsUnchanged()) && (!withSecond || withSecond->IsUnchanged())) {
      ZR_STEP(curves1->Enable(false, true));
    } else if (ApplyToneCurves(first, withSecond, nullptr, curves1, p.m_outputGeometry != 0)) {
      ZR_STEP(curves1->Enable(true, true));
    } else {
      // Tables that could not be made would leave the stage with stale ones.
      ZR_STEP(curves1->Enable(false, true));
    }
  }
  return kOk;
}

int32_t CZrMeloFilterChain::StepTarget(StepState& s) {
  CPlavexFilterVRX* output = Filter<CPlavexFilterVRX>(kSlotOutput);
  CPlavexFilterVRX* target = Filter<CPlavexFilterVRX>(kSlotTarget);
  if (Has(s.changes, kChangeExposure | kChangeOutputColour)) {
    if (!m_bCustomProfile) {
      if (target->IsEnabled()) ZR_STEP(target->Enable(false, true));
    } else {
      // Uses the output profile chosen by the output step, so it has to run after it. If that
      // stage is off, the samples are still in the input profile and one conversion does it all.
      const bool ok = output->IsEnabled()
                          ? AcquireColorEngine(&m_engines[3], s.outputProfile, m_nOutputBits, m_customProfile,
                                               m_nOutputBits)
                          : AcquireFromInput(s, &m_engines[3], m_customProfile, m_nOutputBits);
      if (!ok) return ZrStepFailed(nullptr, kColourEngine);
      CPlavexFilterVRXEngine* engine = m_engines[3].Get();
      bool intentChanged = false;
      // Applied here even if no intent was set explicitly; the stored value is then used as it
      // stands.
      if (engine->GetRenderingIntent() != m_nRenderingIntent) {
        ZR_STEP(engine->SetRenderingIntent(m_nRenderingIntent));
        intentChanged = true;
      }
      if (target->GetVRXEngine() != engine || !target->IsEnabled() || intentChanged) {
        ZR_STEP(target->Enable(true, true));
        ZR_STEP(target->SetVRXEngine(engine, true));
      }
    }
  }
  // Left alone while the output stage is on. An output colour space keeps that stage on unless a
  // custom profile is set, so the enabling branch is reached only together with a custom profile.
  if (Has(s.changes, kChangeOutputColour) && !output->IsEnabled()) {
    CPlavexFilterColorSpace* space = Filter<CPlavexFilterColorSpace>(kSlotColorSpace);
    if (m_bOutputColorSpace) {
      ZR_STEP(space->SetOutputColorSpace(CPlavexFilterColorSpace::kSpaceAsSource,
                                         m_nOutputBits == 8 ? CPlavexFilterColorSpace::kDepth8
                                                            : CPlavexFilterColorSpace::kDepth16,
                                         true));
      ZR_STEP(space->Enable(true, true));
    } else {
      ZR_STEP(space->Enable(false, true));
    }
  }
  return kOk;
}
