/*
 * Builds and owns a set of image filters, held in a table by slot number, and links them into one
 * container that sits between a source and an optional destination. Build makes the filters,
 * configures and links them, then connects the container; when one of these steps fails,
 * DestroyFilters takes everything down again. Settings given before Build are stored and applied
 * during it. On a built chain the source can be swapped without a rebuild, and
 * UpdateSharpeningChain keeps one extra unsharp mask linked for each sharpening pass of the image.
 */
#include "develop/pipeline/CZrMeloFilterChain.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "color/CPlavexFilterVRX.h"
#include "develop/CZrUSMList.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/CZrScaleStage.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrCameraSharpening.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineProfiles.h"
#include "develop/pipeline/ZrToneTables.h"
#include "devfilters/debayer/CDeBayerSingleFilter.h"
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "devfilters/dust/CFltDust.h"
#include "devfilters/lens/CFisheyeFilter.h"
#include "devfilters/lumevo/CFltLumevo.h"
#include "devfilters/noise/CFltColorNoise.h"
#include "devfilters/noise/CFltFineEdge.h"
#include "devfilters/single/CFltChannelMixer.h"
#include "devfilters/single/CFltSatComp.h"
#include "devfilters/single/CFltThreshold.h"
#include "devfilters/vignette/CFltVignette.h"
#include "framework/display/CBGRizeFilter.h"
#include "framework/display/CCropFilter.h"
#include "framework/display/CPlavexFilterColorSpace.h"
#include "framework/display/CPlavexFilterGrid.h"
#include "framework/display/CPlavexFilterHistogram.h"
#include "framework/display/CPlavexFilterLut.h"
#include "framework/display/CPlavexFilterScale.h"
#include "framework/display/CPlavexFilterTransform.h"
#include "framework/display/CUnsharpMaskFilter.h"

namespace {

typedef CZrMeloFilterChain C;

// The order in which the filters are made.
const int32_t kCreationOrder[] = {0,  2,  17, 6,  37, 12, 16, 24, 1,  3,  4,  5,  7,  8,  9,  10, 11, 18,
                                  19, 20, 21, 22, 23, 26, 27, 29, 30, 31, 34, 35, 13, 14, 15, 25, 28};
// The order in which the filters are linked: the order data flows in.
const int32_t kLinkOrder[] = {0,  1,  2,  34, 23, 4,  35, 12, 3,  11, 5,  37, 25, 21, 6,  20, 7,  22,
                              18, 8,  26, 10, 13, 27, 29, 30, 31, 9,  28, 16, 17, 14, 15, 19, 24};
// Filters whose cache the chain sets apart from its own usage.
const int32_t kCacheOne[] = {2, 3, 4, 5, 26, 27, 12, 13, 14, 15, 16, 10, 11, 17};
const int32_t kCacheNone[] = {20, 21, 18};
const int32_t kCacheTwo[] = {19};

// Gives null both without memory and for a slot number it does not know, and MakeFilters takes
// either as a failure. A number added to kCreationOrder therefore needs a case here too, or Build
// stops with kNoMemory.
CPlavexFilterBase* MakeFilter(int32_t slot, IPlavexManager* m, int32_t scaleMethod) {
  switch (slot) {
    case C::kSlotDeBayer: return new (std::nothrow) CDeBayerSingleFilter(m);
    case C::kSlotDeBayerHQ: return new (std::nothrow) CDeBayerSingleHQ4Filter(m);
    case C::kSlotSquare:
    case C::kSlotSquareAgain:
    case C::kSlotSquareRoot:
    case C::kSlotInputTone:
    case C::kSlotCurves2:
    case C::kSlotCurves1:
    case C::kSlotToning: return new (std::nothrow) CPlavexFilterLut(m);
    case C::kSlotLab:
    case C::kSlotLch:
    case C::kSlotOutput:
    case C::kSlotTarget: return new (std::nothrow) CPlavexFilterVRX(m);
    case C::kSlotHistogram:
    case C::kSlotHistogramRaw: return new (std::nothrow) CPlavexFilterHistogram(m);
    case C::kSlotScale1:
    case C::kSlotScale2:
    case C::kSlotScale3:
    case C::kSlotScale4: return new (std::nothrow) CZrScaleStage(m, scaleMethod);
    case C::kSlotAspect: return new (std::nothrow) CZrScaleStage(m, CPlavexFilterScale::kMethodCubic);
    case C::kSlotTransform: return new (std::nothrow) CPlavexFilterTransform(m);
    case C::kSlotSharpening: return new (std::nothrow) CUnsharpMaskFilter(m);
    case C::kSlotGrid: return new (std::nothrow) CPlavexFilterGrid(m);
    case C::kSlotColourNoise: return new (std::nothrow) CFltColorNoise(m);
    case C::kSlotFineEdge: return new (std::nothrow) CFltFineEdge(m);
    case C::kSlotSaturation: return new (std::nothrow) CFltSatComp(m);
    case C::kSlotVignette: return new (std::nothrow) CFltVignette(m);
    case C::kSlotBgr: return new (std::nothrow) CBGRizeFilter(m);
    case C::kSlotCrop: return new (std::nothrow) CCropFilter(m);
    case C::kSlotColorSpace: return new (std::nothrow) CPlavexFilterColorSpace(m);
    case C::kSlotMixer: return new (std::nothrow) CFltChannelMixer(m);
    case C::kSlotThreshold: return new (std::nothrow) CFltThreshold(m);
    case C::kSlotDust: return new (std::nothrow) CFltDust(m);
    case C::kSlotLumevo: return new (std::nothrow) CFltLumevo(m);
    case C::kSlotFisheye: return new (std::nothrow) CFisheyeFilter(m);
    default: return nullptr;
  }
}

}  // namespace

CZrMeloFilterChain::CZrMeloFilterChain() { std::memset(m_customProfile, 0, sizeof m_customProfile); }

CZrMeloFilterChain::~CZrMeloFilterChain() {
  DestroyFilters();
  // The engines are released after DestroyFilters, when no filter of this chain is left alive.
  for (CPlavexFilterVRXEngine::Holder& engine : m_engines) engine.Release();
}

IPlavexError* CZrMeloFilterChain::PlavexFilterNotify(CPlavexFilterBase*, long, void*) { return nullptr; }

CPlavexFilterBase* CZrMeloFilterChain::GetSlot(int32_t slot) const {
  if (!m_slots || slot < 0 || slot >= kSlotCount) return nullptr;
  return m_slots[slot];
}

IPlavexDataSource* CZrMeloFilterChain::GetOutput() const { return m_pContainer; }

void CZrMeloFilterChain::SetCacheUsage(int32_t usage) {
  const bool changed = usage != m_nCacheUsage;
  m_nCacheUsage = usage;
  // Before Build the value is just stored, as Build calls ApplyCacheUsage itself once the filters
  // exist.
  if (m_bBuilt && changed) ApplyCacheUsage();
}

int32_t CZrMeloFilterChain::SetBgrOutput(bool on) {
  m_bBgrOutput = on;
  CPlavexFilterBase* bgr = GetSlot(kSlotBgr);
  // Without filters the wish is stored and success returned; ConfigureBuiltFilters applies it
  // later. The result is 1 only when an existing filter refuses the change.
  if (bgr && !ZrTake(bgr->Enable(on, true))) return 1;
  return 0;
}

int32_t CZrMeloFilterChain::SetScaleMethod(int32_t method) {
  const bool changed = method != m_nScaleMethod;
  m_nScaleMethod = method;
  if (!m_bBuilt || !changed) return 0;
  // The aspect stage is left out because MakeFilter gives it the cubic method whatever
  // m_nScaleMethod says.
  for (int32_t slot : {kSlotScale1, kSlotScale2, kSlotScale3, kSlotScale4}) {
    CPlavexFilterScale* scale = Filter<CPlavexFilterScale>(slot);
    if (scale && !ZrTake(scale->SetMethod(method, true))) return 1;
  }
  return 0;
}

void CZrMeloFilterChain::SetOutputColor(bool intentSet, int32_t intent, bool customProfile, const char* customPath,
                                        bool colorSpace, int32_t bits) {
  m_bIntentSet = intentSet;
  m_nRenderingIntent = intent;
  m_bCustomProfile = customProfile;
  // The old path is wiped first so that nothing of it remains behind a shorter new one.
  std::memset(m_customProfile, 0, sizeof m_customProfile);
  CopyProfilePath(m_customProfile, customPath);
  m_bOutputColorSpace = colorSpace;
  m_nOutputBits = bits;
}

void CZrMeloFilterChain::SetOutputSize(int32_t width, int32_t height) {
  m_nOutputWidth = width;
  m_nOutputHeight = height;
}

void CZrMeloFilterChain::ApplyCacheUsage() {
  if (!m_slots) return;
  // The common usage goes to the whole table first and the three lists then overwrite it for their
  // slots; in the other order the exceptions would be lost. The null test is needed because slots
  // missing from kCreationOrder, such as 32, stay empty.
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (m_slots[i]) ZrTake(m_slots[i]->SetCacheUsage(m_nCacheUsage));
  for (int32_t slot : kCacheOne)
    if (m_slots[slot]) ZrTake(m_slots[slot]->SetCacheUsage(1));
  for (int32_t slot : kCacheNone)
    if (m_slots[slot]) ZrTake(m_slots[slot]->SetCacheUsage(0));
  for (int32_t slot : kCacheTwo)
    if (m_slots[slot]) ZrTake(m_slots[slot]->SetCacheUsage(2));
}

bool CZrMeloFilterChain::MakeFilters() {
  // The whole list is tried before the results are checked, so a failure can leave a partly filled
  // table. Build hands that to DestroyFilters, where deleting a null slot does nothing.
  for (int32_t slot : kCreationOrder) m_slots[slot] = MakeFilter(slot, m_pManager, m_nScaleMethod);
  for (int32_t slot : kCreationOrder)
    if (!m_slots[slot]) return false;
  return true;
}

int32_t CZrMeloFilterChain::ConfigureBuiltFilters() {
  const uint16_t* square = GetSquareToneTable();
  const uint16_t* root = GetSquareRootToneTable();
  if (!square || !root) return kSetupFailed;
  const unsigned short* const squares[3] = {square, square, square};
  const unsigned short* const roots[3] = {root, root, root};
  if (!ZrTake(Filter<CPlavexFilterLut>(kSlotSquare)->SetLUT(squares, 12, 16, 3, true)) ||
      !ZrTake(Filter<CPlavexFilterLut>(kSlotSquareAgain)->SetLUT(squares, 12, 16, 3, true)) ||
      !ZrTake(Filter<CPlavexFilterLut>(kSlotSquareRoot)->SetLUT(roots, 12, 16, 3, true)))
    return kSetupFailed;
  // The loop depends on the slot numbers from kSlotScale1 to kSlotAspect being consecutive and
  // holding scale filters, since whatever lies between them is used as a CPlavexFilterScale.
  for (int32_t slot = kSlotScale1; slot <= kSlotAspect; ++slot)
    if (!ZrTake(Filter<CPlavexFilterScale>(slot)->SetScale(1.0, true))) return kSetupFailed;
  if (!SetWarmToneTables(Filter<CPlavexFilterLut>(kSlotToning))) return kSetupFailed;
  if (!ZrTake(Filter<CFltLumevo>(kSlotLumevo)->AddWatcher(this))) return kSetupFailed;
  // Watching is set up in two steps, AddWatcher and this call; DestroyFilters undoes both before
  // the filter is deleted.
  PlavexFilterStartWatching(m_slots[kSlotLumevo]);
  IPlavexError* err = m_pManager->CreateContainer(&m_pContainer);
  if (err || !m_pContainer) {
    ZrTake(err);
    m_pContainer = nullptr;
    return kSetupFailed;
  }
  // The filters start out disabled, so a new chain does no work of its own until stages are
  // switched on. The BGR stage gets its stored setting after this loop, which would otherwise
  // switch it off again.
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (m_slots[i] && !ZrTake(m_slots[i]->Enable(false, true))) return kSetupFailed;
  ZrTake(m_slots[kSlotBgr]->Enable(m_bBgrOutput, true));
  // Index -1 appends at the end, so the order of kLinkOrder becomes the order of processing. It
  // differs from the creation order, but both lists must name the same slots, as a slot that was
  // not created would be passed on as null.
  for (int32_t slot : kLinkOrder)
    if (!ZrTake(m_pContainer->AppendFilter(m_slots[slot], -1))) return kSetupFailed;
  return kOk;
}

int32_t CZrMeloFilterChain::Build(IPlavexManager* manager, IPlavexDataSource* source,
                                  IPlavexDataDestination* destination) {
  if (m_bBuilt) return kAlreadyBuilt;
  if (!manager || !source) return kMissingArgument;
  if (!m_slots) {
    m_slots.reset(new (std::nothrow) CPlavexFilterBase*[kSlotCount]);
    if (!m_slots) return kNoMemory;
    // new[] leaves the pointers uninitialised, while DestroyFilters and ApplyCacheUsage read the
    // whole table and take null for an empty slot.
    for (int32_t i = 0; i < kSlotCount; ++i) m_slots[i] = nullptr;
  }
  m_pManager = manager;
  m_pBaseSource = source;
  m_pConnectedSource = source;
  CZrPropertiesMutex::CGuard guard;
  long code = 0;
  // Fails before a filter is made, so there is nothing to destroy; the empty table stays and the
  // next Build uses it again.
  if (!ZrTake(source->GetColorSpace(&code))) return kNoColorSpace;
  if (!MakeFilters()) {
    DestroyFilters();
    return kNoMemory;
  }
  ApplyCacheUsage();
  int32_t result = ConfigureBuiltFilters();
  if (result == kOk) {
    if (!ZrTake(PlavexDataConnect(source, m_pContainer)) ||
        (destination && !ZrTake(PlavexDataConnect(m_pContainer, destination))))
      result = kConnectFailed;
  }
  if (result != kOk) {
    DestroyFilters();
    return result;
  }
  // Set only after the connections stand, so that methods testing m_bBuilt, such as ReplaceSource,
  // turn away a chain that is half built.
  m_bBuilt = true;
  return kOk;
}

// Works on a partly built chain as well as on a complete one, since Build calls it after failures
// at different stages. The table, the container and the slots are therefore tested for null before
// use.
void CZrMeloFilterChain::DestroyFilters() {
  if (m_slots) {
    for (int32_t slot : {kSlotHistogramRaw, kSlotLumevo}) {
      if (!m_slots[slot]) continue;
      ZrTake(m_slots[slot]->RemoveWatcher(this));
      PlavexFilterStopWatching(m_slots[slot]);
    }
  }
  // The container goes before the filters it links, so it is not left holding pointers to deleted
  // ones. The filters are deleted separately below because the slot table owns them.
  if (m_pContainer) m_pContainer->Release();
  m_pContainer = nullptr;
  ReleaseIntermediateImages();
  if (m_slots) {
    for (int32_t i = 0; i < kSlotCount; ++i) delete m_slots[i];
    m_slots.reset();
  }
  m_nExtraSharpening = 0;
  m_extraSharpening.clear();
  m_bBuilt = false;
  m_pManager = nullptr;
}

void CZrMeloFilterChain::ReleaseIntermediateImages() {
  if (m_pIntermediateA) {
    if (m_pConnectedSource == m_pIntermediateA) m_pConnectedSource = nullptr;
    // Both pointers may name the same image; clearing the second here keeps Destroy from being
    // called on it twice.
    if (m_pIntermediateB == m_pIntermediateA) m_pIntermediateB = nullptr;
    m_pIntermediateA->Destroy();
    m_pIntermediateA = nullptr;
  }
  if (m_pIntermediateB) m_pIntermediateB->Destroy();
  m_pIntermediateB = nullptr;
  // The connected source is forgotten even when it was not an intermediate image, so a caller that
  // still has one must set it again, as Reconnect does.
  m_pConnectedSource = nullptr;
}

bool CZrMeloFilterChain::ReplaceSource(IPlavexDataSource* source) {
  if (!m_bBuilt || !source) return false;
  const bool ok = ZrTake(m_pContainer->SetInput(0, source));
  if (ok) {
    m_pConnectedSource = source;
    // Swapping the input is followed by a full notification, so that results computed from the old
    // source are not taken for the new one's.
    ZrTake(m_pContainer->PlavexNotify(source, IPlavexDataDestination::kNotifyAll, nullptr));
  }
  m_outputProfileDescription.Assign("");
  return ok;
}

bool CZrMeloFilterChain::Reconnect(IPlavexDataSource* source) {
  if (!m_bBuilt || !source) return false;
  // The new source goes in before the intermediate images are destroyed, so that after a
  // successful swap the container no longer has one of them as its input.
  const bool ok = ReplaceSource(source);
  ReleaseIntermediateImages();
  // ReplaceSource has set this already, but ReleaseIntermediateImages has just cleared it.
  if (ok) m_pConnectedSource = source;
  m_pBaseSource = source;
  return ok;
}

bool CZrMeloFilterChain::UpdateSharpeningChain(ImageProperties* p, double s, CPlavexFilterBase* position,
                                               double aspect) {
  if (!m_bBuilt || !p) return false;
  CZrPropertiesMutex::CGuard guard;
  CPlavexFilterBase* main = m_slots[kSlotSharpening];
  long mainIndex = -1;
  ZrTake(m_pContainer->GetFilterIndex(main, &mainIndex));
  // Filters with the unsharp mask's code linked after the main one.
  long linked = 0;
  // The search starts behind the main filter, so that one is not counted, and resumes behind the
  // last hit. A failed call or a negative index ends it.
  for (long from = mainIndex + 1, index = -1;; from = index + 1) {
    if (!ZrTake(m_pContainer->FindFilter(main->GetFilterCode(), from, &index)) || index < 0) break;
    ++linked;
  }
  // A missing list counts as zero passes, which takes out the extra filters linked earlier.
  const int32_t n = p->m_usmListPresent && p->m_usmList ? p->m_usmList->GetCount() : 0;
  bool inserted = false, noted = false;
  // Filters are linked anew only when their number is wrong; a change of radius, amount or
  // threshold is handled by the parameter loop further down.
  if (linked != n) {
    noted = true;
    for (long index = -1;;) {
      // The search begins at the same place on each round because a removal moves the later
      // filters down by one.
      if (!ZrTake(m_pContainer->FindFilter(main->GetFilterCode(), mainIndex + 1, &index)) || index < 0) break;
      if (!ZrTake(m_pContainer->RemoveFilter(index))) break;
    }
    m_nExtraSharpening = 0;
    if (n > 0) {
      long place = -1;
      // Asked for after the removals, which may have shifted the position. If it is not found,
      // place stays -1 and the passes go to the end of the chain.
      ZrTake(m_pContainer->GetFilterIndex(position, &place));
      // One filter per pass; when one cannot be made, the passes made so far
      // are linked.
      while (static_cast<int32_t>(m_extraSharpening.size()) < n) {
        // Filters from earlier calls are kept and used again: going from 3 passes to 1 and back to
        // 3 makes no new filter.
        std::unique_ptr<CUnsharpMaskFilter> filter(new (std::nothrow) CUnsharpMaskFilter(m_pManager));
        if (!filter) break;
        ZrTake(filter->SetCacheUsage(0));
        ZrTake(filter->SetAffectNoise(false, false));
        try {
          // If the vector cannot grow, the unique_ptr still owns the filter and deletes it on
          // leaving the loop body.
          m_extraSharpening.push_back(std::move(filter));
        } catch (...) {
          break;
        }
      }
      const int32_t made = std::min<int32_t>(n, static_cast<int32_t>(m_extraSharpening.size()));
      for (int32_t i = 0; i < made; ++i) {
        if (!ZrTake(m_pContainer->AppendFilter(m_extraSharpening[static_cast<size_t>(i)].get(), place))) continue;
        inserted = true;
        ++m_nExtraSharpening;
        // Moving on with each linked filter keeps the passes in list order: behind position 10
        // they land at 11, 12 and so on.
        if (place >= 0) ++place;
      }
    }
  }
  // The vertical radius is divided by the aspect, which must not be zero: an aspect of 2 halves
  // it.
  const double u = 1.0 / aspect;
  // A scale above 1 does not enlarge the radius; a smaller one shrinks it along with the image.
  const double m = s < 1.0 ? s : 1.0;
  for (int32_t i = 0; i < m_nExtraSharpening && i < n; ++i) {
    CUnsharpMaskFilter* filter = m_extraSharpening[static_cast<size_t>(i)].get();
    const CZrUSM& pass = p->m_usmList->Get(i);
    if (SetUSMColourRange(filter, pass.m_colour)) noted = true;
    const double threshold = pass.m_threshold * 0.2;
    if (filter->GetThreshold() != threshold) noted = true;
    ZrTake(filter->SetThreshold(threshold, false));
    const double r = pass.m_radius * m * 0.2;
    double rx = 1.0, ry = u, power = pass.m_amount * r * 0.05;
    // Below 0.5 the horizontal radius is held at 1 and the strength lowered instead. With m = 0.5
    // and amount 100, a stored radius of 10 gives r = 1.0, so rx = 1 and power = 5; a stored
    // radius of 2 gives r = 0.2, so rx is again 1 but power = 100 * 0.2 * 0.05 = 1.
    if (r >= 0.5) {
      rx = r;
      ry = r * u;
      power = pass.m_amount * 0.05;
    }
    // The old values have to be compared before the setters below overwrite them, or a change
    // would go unnoticed.
    if (filter->GetXRadius() != rx || filter->GetYRadius() != ry || filter->GetPower() != power) noted = true;
    ZrTake(filter->SetRadii(rx, ry, true));
    ZrTake(filter->SetPower(power, false));
    ZrTake(filter->SetMaskMethod(3, false));
  }
  if (noted) {
    // One notification covers the changes of this call. It starts at the first extra filter, or at
    // the main one when no extra filter is linked, for instance after the last pass was removed.
    CPlavexFilterBase* from = m_nExtraSharpening > 0 ? m_extraSharpening[0].get() : main;
    ZrTake(PlavexSendDataNotification(from, IPlavexDataDestination::kNotifyAll, nullptr));
  }
  // Tells whether a filter was linked in this call, not whether something changed: a new radius
  // alone gives false, and so does removing the passes.
  return inserted;
}
