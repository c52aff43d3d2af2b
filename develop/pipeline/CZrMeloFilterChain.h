// The filter pipeline of one developed image: a fixed table of 38 filter
// slots, created at once, switched off and linked in one fixed order into a
// framework filter container between the input image and an optional
// destination. The settings step (ApplySettings) then switches on and
// parameterises the filters the settings need; a filter that is off passes
// its input through, so the link order is the processing order of the
// whole development. The chain also keeps the extra sharpening passes of
// the sharpening list, one unsharp mask per pass in front of the output
// colour stage.
//
// Results are small integers (0 success); the pipeline object turns them
// into errors.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "color/CPlavexFilterVRXEngine.h"
#include "filelib/core/CZrString.h"
#include "framework/CPlavexFilterWatcher.h"
#include "plavex/Plavex.h"

class CPlavexFilterBase;
class CUnsharpMaskFilter;
class ImageProperties;
class IZrImageInfo;

class CZrMeloFilterChain : public CPlavexFilterWatcher {
 public:
  enum { kSlotCount = 38, kPathBytes = 260 };
  // The slots by role.
  enum Slot {
    kSlotDeBayer = 0,
    kSlotDeBayerHQ = 1,
    kSlotSquare = 2,          // linear samples for dust and vignetting
    kSlotSquareAgain = 3,     // linear samples for the input tone tables
    kSlotSquareRoot = 4,      // back to the De-Bayer encoding for Lumevo
    kSlotInputTone = 5,
    kSlotLab = 6,
    kSlotLch = 7,
    kSlotOutput = 8,
    kSlotTarget = 9,
    kSlotHistogram = 10,
    kSlotHistogramRaw = 11,
    kSlotScale1 = 12,
    kSlotScale2 = 13,
    kSlotScale3 = 14,
    kSlotScale4 = 15,
    kSlotAspect = 16,
    kSlotTransform = 17,
    kSlotSharpening = 18,
    kSlotGrid = 19,
    kSlotColourNoise = 20,
    kSlotFineEdge = 21,
    kSlotSaturation = 22,
    kSlotVignette = 23,
    kSlotBgr = 24,
    kSlotCrop = 25,
    kSlotCurves2 = 26,
    kSlotCurves1 = 27,
    kSlotColorSpace = 28,
    kSlotMixer = 29,
    kSlotToning = 30,
    kSlotThreshold = 31,
    kSlotDust = 34,
    kSlotLumevo = 35,
    kSlotFisheye = 37,
  };
  // Chain modes.
  enum { kModeStandard = 2, kModeHighQuality = 3, kModeDraft = 4 };
  // Results of Build and ApplySettings.
  enum Result {
    kOk = 0,
    kFailed = 1,
    kMissingArgument = 2,
    kNoMemory = 3,
    kAlreadyBuilt = 4,
    kNotBuilt = 5,
    kNoColorSpace = 6,  // also "Image Size?"
    kSetupFailed = 7,
    kConnectFailed = 8,
    kColourEngine = 9,  // "CMSError"
    kDustFailed = 10,
    kLensData = 11,
    kLensFile = 12,
  };
  // Change bits of the settings step.
  enum : uint32_t {
    kChangeCurves1 = 0x1,
    kChangeCurves2 = 0x2,
    kChangeSharpeningList = 0x4,
    kChangeOutputSize = 0x10,
    kChangeOrientation = 0x20,
    kChangeWhiteBalance = 0x80,
    kChangeExposure = 0x100,
    kChangeNoise = 0x200,
    kChangeVignette = 0x400,
    kChangeCrop = 0x800,
    kChangeDeBayer = 0x2000,
    kChangeOutputColour = 0x4000,
    kChangeMonochrome = 0x8000,
    kChangeCameraSettings = 0x10000,
    kChangeLostDetail = 0x20000,
    kChangeDust = 0x40000,
    kChangeLumevo = 0x80000,
    kChangeFisheye = 0x100000,
    kChangeAll = 0x7FFFFFFF,
  };

  CZrMeloFilterChain();
  // Tears the chain down and lets go of the colour engines.
  ~CZrMeloFilterChain() override;
  // The chain watches the Lumevo filter; nothing it reports changes the chain.
  IPlavexError* PlavexFilterNotify(CPlavexFilterBase* filter, long code, void* data) override;

  // Options; they are only stored until the chain is built.
  void SetChainMode(int32_t mode) { m_nChainMode = mode; }
  int32_t GetChainMode() const { return m_nChainMode; }
  void SetCacheUsage(int32_t usage);
  // 1 when the BGRize filter refused the switch, else 0.
  int32_t SetBgrOutput(bool on);
  bool GetBgrOutput() const { return m_bBgrOutput; }
  // 1 when a scale filter refused the method, else 0.
  int32_t SetScaleMethod(int32_t method);
  void SetOutputColor(bool intentSet, int32_t intent, bool customProfile, const char* customPath, bool colorSpace,
                      int32_t bits);
  void SetOutputSize(int32_t width, int32_t height);
  void SetCameraSettings(bool on) { m_bCameraSettings = on; }

  int32_t Build(IPlavexManager* manager, IPlavexDataSource* source, IPlavexDataDestination* destination);
  bool IsBuilt() const { return m_bBuilt; }
  // The filter container as the data source the pipeline hands out; null
  // before Build.
  IPlavexDataSource* GetOutput() const;
  // Replaces the container's input; false when not built, the source is
  // null or the container refused it (the base source is replaced anyway).
  bool Reconnect(IPlavexDataSource* source);
  bool ReplaceSource(IPlavexDataSource* source);
  void ReleaseIntermediateImages();
  void ApplyCacheUsage();
  // One unsharp mask per pass of the snapshot's sharpening list, in pass
  // order directly in front of position; true when a filter was inserted.
  bool UpdateSharpeningChain(ImageProperties* properties, double scale, CPlavexFilterBase* position, double aspect);
  void DestroyFilters();
  // The settings step: brings the changes named by the bits into the
  // filters; scale is the output scale of the size record.
  int32_t ApplySettings(const ImageProperties* properties, uint32_t changes, double scale);

  CPlavexFilterBase* GetSlot(int32_t slot) const;
  int32_t GetExtraSharpeningCount() const { return m_nExtraSharpening; }
  const CZrString& GetOutputProfileDescription() const { return m_outputProfileDescription; }
  IPlavexFilterContainer* GetContainer() const { return m_pContainer; }

 private:
  struct StepState;

  template <class T>
  T* Filter(int32_t slot) const {
    return static_cast<T*>(GetSlot(slot));
  }
  bool MakeFilters();
  int32_t ConfigureBuiltFilters();
  // Setting a filter with notification off, the first one is remembered so
  // that one closing notification regenerates everything below it.
  void Remember(StepState& s, CPlavexFilterBase* filter) const;
  // The steps of ApplySettings.
  int32_t RunSteps(StepState& s);
  int32_t StepDeBayer(StepState& s);
  int32_t StepDust(StepState& s);
  int32_t StepLumevo(StepState& s);
  int32_t StepScaleStages(StepState& s);
  int32_t StepCrop(StepState& s);
  int32_t StepFisheye(StepState& s);
  int32_t StepColourStages(StepState& s);
  int32_t StepOutputStages(StepState& s);
  int32_t StepSharpening(StepState& s);
  int32_t StepCurves(StepState& s);
  int32_t StepTarget(StepState& s);
  // Last, once every filter in front of them is set: each scale stage's
  // pass-through follows its source's size as it then is.
  int32_t StepFollowSourceSizes();
  // The input profile of the snapshot, chosen once per step.
  const char* InputProfile(StepState& s) const;
  bool AcquireFromInput(StepState& s, CPlavexFilterVRXEngine::Holder* holder, const char* destination, long bits);
  // A scale stage set to a size or to factors, left alone when it already is.
  IPlavexError* ScaleToSize(int32_t slot, long width, long height);
  IPlavexError* ScaleBy(int32_t slot, double sx, double sy, bool notify = true);

  bool m_bBuilt = false;
  int32_t m_nChainMode = 0;
  int32_t m_nCacheUsage = 0;
  bool m_bBgrOutput = true;
  int32_t m_nScaleMethod = 0;
  IPlavexManager* m_pManager = nullptr;
  CZrString m_outputProfileDescription;
  bool m_bIntentSet = false;
  int32_t m_nRenderingIntent = 0;
  bool m_bCustomProfile = false;
  char m_customProfile[kPathBytes];
  bool m_bOutputColorSpace = false;
  int32_t m_nOutputBits = 8;
  bool m_bCameraSettings = true;
  int32_t m_nOutputWidth = 0;
  int32_t m_nOutputHeight = 0;
  IPlavexFilterContainer* m_pContainer = nullptr;
  std::unique_ptr<CPlavexFilterBase*[]> m_slots;
  // The extra sharpening filters: one per pass that ever was linked; the
  // first m_nExtraSharpening of them are the ones in use.
  int32_t m_nExtraSharpening = 0;
  std::vector<std::unique_ptr<CUnsharpMaskFilter>> m_extraSharpening;
  CPlavexFilterVRXEngine::Holder m_engines[4];  // Lab, Lch, output and target stages
  IPlavexDataSource* m_pBaseSource = nullptr;
  IPlavexImage* m_pIntermediateA = nullptr;
  IPlavexDataSource* m_pConnectedSource = nullptr;
  IPlavexImage* m_pIntermediateB = nullptr;
};
