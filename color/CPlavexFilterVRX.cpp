/*
 * Converts tiles between two colour profiles with an engine object that several filters may share.
 * SetVRXEngine and SetLUT renew the content ID, mark the cache dirty and decide again whether the
 * source can simply be passed through. For a tile, CheckVRX first compares filter and content ID
 * with the engine's last setup and loads this filter's tables if they differ; only then are source
 * tiles locked and converted part by part. Changes in the engine arrive through OnEngineChanged
 * and through its change count, which CheckCache reads.
 */
#include "color/CPlavexFilterVRX.h"

#include <cstring>
#include <new>

#include "develop/IZrState.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

const long kSrc = CPlavexFilterVRX::kFilterCode;
// Engine bits above 8 are held in 16-bit samples.
long BytesPerSample(long bits) { return (bits + 7) / 8; }

// Identity of a filter configuration towards the shared engine: taken from
// one counter for all colour-management filters.
long s_nNextContentID = 0;

}  // namespace

// One counter runs across all filters, so a filter created at the address of a destroyed one still
// has its own ID. The first ID, 0, equals the engine's initial m_nLastContentID, but CheckVRX also
// compares the filter pointer, which starts as null there.
long CPlavexFilterVRX::NextContentID() { return s_nNextContentID++; }

CPlavexFilterVRX::CPlavexFilterVRX(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1), m_nEngineChangeCount(0), m_nContentID(NextContentID()) {
  for (LutSet& set : m_lut) {
    for (unsigned short*& t : set.tables) t = nullptr;
    set.bits = 0;
    set.outBits = 0;
    set.chain = true;
  }
  // Without an engine there is nothing to convert.
  m_bPassThrough = !NeedsConversion(m_engine.Get());
}

CPlavexFilterVRX::~CPlavexFilterVRX() {
  for (LutSet& set : m_lut) {
    for (unsigned short*& t : set.tables) {
      delete[] t;
      t = nullptr;
    }
  }
  if (CPlavexFilterVRXEngine* engine = m_engine.Get()) {
    // StopUse comes before Release because giving up the pointer can destroy the engine, and its
    // user list must not be touched after that. An engine that lives on would otherwise call
    // OnEngineChanged on a destroyed filter.
    engine->StopUse(this);
    m_engine.Release();
  }
}

long CPlavexFilterVRX::GetFilterCode() const { return kFilterCode; }
const char* CPlavexFilterVRX::GetFilterDescription() const { return "Zerin VRX"; }

long CPlavexFilterVRX::GetBitsPerComponent(long colorSpace) {
  switch (static_cast<uint32_t>(colorSpace)) {
    case plavex::kCsGrey8:
    case plavex::kCsRgb8:
    case plavex::kCsLch8:
    case plavex::kCsBgr8:
    case plavex::kCsCmyk8:
      return 8;
    case plavex::kCsGrey16:
    case plavex::kCsRgb16:
    case plavex::kCsLch16:
    case plavex::kCsLab16:
    case plavex::kCsYcc16:
      return 16;
    default:
      return 0;
  }
}

bool CPlavexFilterVRX::IsConnected() const { return m_nSources > 0 && m_ppSources && m_ppSources[0]; }

long CPlavexFilterVRX::LeadingTables(const LutSet& set) {
  if (set.bits == 0) return 0;
  long n = 0;
  while (n < 4 && set.tables[n]) ++n;
  return n;
}

// Tables or different bit depths need the engine even when both sides use one profile file, so
// they are decided before the paths are compared.
bool CPlavexFilterVRX::NeedsConversion(CPlavexFilterVRXEngine* engine) const {
  if (!engine) return false;
  if (LeadingTables(m_lut[0]) > 0 || LeadingTables(m_lut[1]) > 0) return true;
  if (engine->GetBitsPerComponent(false) != engine->GetBitsPerComponent(true)) return true;
  // Profiles that could not be read go to the engine, whose failure then
  // fails the tile: their pixels are never handed on as converted.
  if (!engine->AreProfilesReadable()) return true;
  PlavexFile source, destination;
  engine->GetProfiles(&source, &destination, nullptr);
  // A plain byte comparison of the stored paths: two spellings of one path differ here and are
  // left to AreProfilesEquivalent.
  if (std::strcmp(source.GetPath(), destination.GetPath()) == 0) return false;
  if (engine->AreProfilesEquivalent()) return false;
  return true;
}

// Called by the engine when its settings change and from its destructor. The cache is marked dirty
// here only when the pass-through decision flips; a change that leaves it alone, such as a new
// rendering intent, is noticed by CheckCache through the change count.
void CPlavexFilterVRX::OnEngineChanged() {
  const bool passThrough = !NeedsConversion(m_engine.Get());
  if (passThrough != m_bPassThrough) {
    m_bPassThrough = passThrough;
    m_bDirty = true;
  }
}

// ---------------------------------------------------------------------------
// Settings

IPlavexError* CPlavexFilterVRX::SetVRXEngine(CPlavexFilterVRXEngine* engine, bool notify) {
  m_bPassThrough = false;
  IPlavexDataDestination::ChangeColorSpace change = {0, 0};
  if (notify && m_engine.Get() && IsConnected()) {
    IPlavexError* err = GetColorSpace(&change.oldColorSpace);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  // Leaving the user list comes before Attach, since replacing the pointer may destroy the old
  // engine. If the same engine is passed again, StopUse here and StartUse below keep the filter
  // listed once, not twice.
  if (CPlavexFilterVRXEngine* current = m_engine.Get()) current->StopUse(this);
  if (engine != m_engine.Get()) m_engine.Attach(engine);
  m_nContentID = NextContentID();
  m_bDirty = true;
  if (CPlavexFilterVRXEngine* attached = m_engine.Get()) attached->StartUse(this);
  m_bPassThrough = !NeedsConversion(m_engine.Get());
  if (notify && m_bEnabled) {
    if (m_engine.Get() && IsConnected()) {
      IPlavexError* err = GetColorSpace(&change.newColorSpace);
      if (err) return PLAVEX_ADD(kSrc, err);
    }
    if (change.newColorSpace != 0)
      return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyColorSpace, &change));
  }
  return nullptr;
}

IPlavexError* CPlavexFilterVRX::SetLUT(bool output, bool chain, const unsigned short* const* tables, long bits,
                                       long outBits, long count, bool notify) {
  if (!tables) count = 0;
  if (count < 0 || count > 4 || bits < 0 || bits > 16 || outBits < 0 || outBits > 16)
    return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // Only leading tables count: a null ends the set.
  long n = 0;
  while (n < count && tables[n]) ++n;
  count = n;
  // An empty set is stored with zero bits, which LeadingTables and the comparison below take as
  // its one form.
  if (count == 0) {
    bits = 0;
    outBits = 0;
  }
  LutSet& set = m_lut[output ? 1 : 0];
  // With bits at most 16 this is at most 65536 entries or 131072 bytes, which fits the int32_t
  // length passed to CopyStateBytes.
  const uint32_t entries = 1u << bits;
  const size_t bytes = entries * sizeof(unsigned short);

  // memcmp is reached only when the stored bits equal the new ones, so the stored table has at
  // least as many entries as are compared. Slots past count must be null as well, else a set
  // shrinking from three tables to one would pass as unchanged.
  bool unchanged = set.bits == bits && set.outBits == outBits && set.chain == chain;
  for (long i = 0; unchanged && i < 4; ++i) {
    if (i < count)
      unchanged = set.tables[i] && std::memcmp(set.tables[i], tables[i], bytes) == 0;
    else
      unchanged = set.tables[i] == nullptr;
  }
  if (unchanged) return nullptr;

  // The new tables are made first, so that a failure leaves the set as it
  // was. A stored table at least as large as the new size is reused.
  unsigned short* made[4] = {nullptr, nullptr, nullptr, nullptr};
  for (long i = 0; i < count; ++i) {
    // Going from 10 to 8 bits keeps the 1024-entry array and fills its first 256 entries. set.bits
    // is then 8, so a return to 10 bits allocates again: the stored bits may understate an array's
    // size but never overstate it.
    if (set.tables[i] && set.bits >= bits) continue;
    made[i] = new (std::nothrow) unsigned short[entries];
    if (!made[i]) {
      for (unsigned short* t : made) delete[] t;
      return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    }
  }
  m_nContentID = NextContentID();
  m_bDirty = true;
  for (long i = 0; i < 4; ++i) {
    if (i < count) {
      if (made[i]) {
        delete[] set.tables[i];
        set.tables[i] = made[i];
      }
      CopyStateBytes(tables[i], set.tables[i], static_cast<int32_t>(bytes));
    } else {
      // Freed slots become null, which LeadingTables relies on as the end of the set.
      delete[] set.tables[i];
      set.tables[i] = nullptr;
    }
  }
  set.bits = bits;
  set.outBits = outBits;
  set.chain = chain;
  // Has to wait until the new tables and bits are stored, because NeedsConversion counts the
  // tables of both sets.
  m_bPassThrough = !NeedsConversion(m_engine.Get());

  if (notify && m_bEnabled && IsConnected()) {
    long width = 0, height = 0;
    IPlavexError* err = m_ppSources[0]->GetSize(&width, &height);
    if (err) return PLAVEX_ADD(kSrc, err);
    PlavexRect rect = {0, 0, width, height};
    return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyData, &rect));
  }
  return nullptr;
}

IPlavexError* CPlavexFilterVRX::GetLUTInfo(bool output, bool* chain, long* bits, long* outBits,
                                           long* count) const {
  const LutSet& set = m_lut[output ? 1 : 0];
  if (chain) *chain = set.chain;
  if (bits) *bits = set.bits;
  if (outBits) *outBits = set.outBits;
  if (count) *count = LeadingTables(set);
  return nullptr;
}

IPlavexError* CPlavexFilterVRX::GetLUT(bool output, unsigned short* const* tables, long bits, long /*outBits*/,
                                       long count) const {
  const LutSet& set = m_lut[output ? 1 : 0];
  if (!tables || bits < 0) return nullptr;
  // Never more than the set holds: its leading tables of 2^bits entries.
  const long n = count < LeadingTables(set) ? count : LeadingTables(set);
  // A smaller bits copies the start of each table without resampling: 8 asked of a 10-bit set
  // gives entries 0 to 255 of 1024. A larger one leaves the rest of the caller's array untouched.
  const long b = bits < set.bits ? bits : set.bits;
  for (long i = 0; i < n; ++i) {
    if (!tables[i]) continue;
    CopyStateBytes(set.tables[i], tables[i], static_cast<int32_t>((1u << b) * sizeof(unsigned short)));
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Geometry and notifications

IPlavexError* CPlavexFilterVRX::CheckCache() {
  if (CPlavexFilterVRXEngine* engine = m_engine.Get()) {
    // Each filter remembers the count it saw last, so every filter sharing the engine notices a
    // change independently of the others.
    if (engine->GetChangeCount() != m_nEngineChangeCount) {
      m_bDirty = true;
      m_nEngineChangeCount = engine->GetChangeCount();
    }
    // Without both profiles the output has no colour space: the reason
    // the profiles cannot be read is the error.
    if (!engine->AreProfilesReadable()) {
      PlavexFile source, destination;
      engine->GetProfiles(&source, &destination, nullptr);
      IPlavexError* err = CPlavexFilterVRXEngine::ReadProfileInfo(source, nullptr, nullptr);
      if (!err) err = CPlavexFilterVRXEngine::ReadProfileInfo(destination, nullptr, nullptr);
      if (err) return PLAVEX_ADD(kSrc, err);
    }
  }
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::CheckCache());
}

IPlavexError* CPlavexFilterVRX::GetFilteredColorSpace(const IPlavexDataSource** /*sources*/, long /*count*/,
                                                      long* colorSpace) const {
  *colorSpace = 0;
  CPlavexFilterVRXEngine* engine = m_engine.Get();
  if (!engine) return nullptr;
  static const struct {
    char sig[5];
    uint32_t code16;
    uint32_t code8;
  } kTable[] = {
      {"RGB ", plavex::kCsRgb16, plavex::kCsRgb8},
      {"CMYK", 0u, plavex::kCsCmyk8},
      {"GRAY", plavex::kCsGrey16, plavex::kCsGrey8},
      {"Lab ", plavex::kCsLab16, 0u},
      {"HLS ", plavex::kCsLch16, plavex::kCsLch8},
      {"Lch ", plavex::kCsLch16, plavex::kCsLch8},
      {"YCbr", plavex::kCsYcc16, 0u},
  };
  char sig[4];
  engine->GetProfileInfo(true, sig, nullptr);
  const long bits = engine->GetBitsPerComponent(true);
  // sig has no terminator, hence the comparison of exactly 4 bytes, trailing blank included. An
  // RGB profile at 8 bits gives kCsRgb8; CMYK at 16 bits, or a depth other than 8 and 16, leaves
  // 0, which ProcessTile rejects with kColorSpace.
  for (const auto& e : kTable) {
    if (std::memcmp(e.sig, sig, 4) != 0) continue;
    if (bits == 16) *colorSpace = static_cast<long>(e.code16);
    if (bits == 8) *colorSpace = static_cast<long>(e.code8);
    break;
  }
  return nullptr;
}

IPlavexError* CPlavexFilterVRX::FilterColorSpace(const IPlavexDataSource* source,
                                                 IPlavexDataDestination::ChangeColorSpace* change) {
  if (!m_bEnabled || m_bPassThrough) return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterColorSpace(source, change));
  m_nContentID = NextContentID();
  m_bDirty = true;
  if (!m_engine.Get() || !IsConnected()) return nullptr;
  // The output colour space follows the destination profile: downstream
  // only sees changed pixels.
  long width = 0, height = 0;
  IPlavexError* err = m_ppSources[0]->GetSize(&width, &height);
  if (err) return PLAVEX_ADD(kSrc, err);
  PlavexRect rect = {0, 0, width, height};
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyData, &rect));
}

// ---------------------------------------------------------------------------
// Conversion

IPlavexError* CPlavexFilterVRX::CheckVRX(const IPlavexDataSource** /*sources*/, long /*count*/) {
  CPlavexFilterVRXEngine* engine = m_engine.Get();
  if (!engine) return PLAVEX_NEW(kSrc, 0, zrerr::kNoSource);
  CPlavexFilterVRX* lastFilter = nullptr;
  long lastContent = 0;
  engine->GetProcessSetup(&lastFilter, &lastContent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr);
  // The engine was last set up for this very configuration, so only changed settings can call for
  // work. ResetParameters applies those; if there were any, changed is true and the tables are
  // loaded again below.
  if (lastFilter == this && lastContent == m_nContentID) {
    bool changed = false;
    IPlavexError* err = engine->ResetParameters(&changed);
    if (err) return PLAVEX_ADD(kSrc, err);
    if (!changed) return nullptr;
  }
  const LutSet& in = m_lut[0];
  const LutSet& out = m_lut[1];
  return PLAVEX_ADD(kSrc, engine->SetupProcess(this, m_nContentID, in.chain, in.tables, in.bits, in.outBits,
                                               out.chain, out.tables, out.bits, out.outBits));
}

IPlavexError* CPlavexFilterVRX::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = m_ppSources;
  long count = m_nSources;
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  IPlavexError* err = CheckVRX(sources, count);
  if (err) return PLAVEX_ADD(kSrc, err);
  PlavexRect area;
  if (!tile->GetInvalidRect(&area)) return nullptr;

  const IPlavexDataSource* source = nullptr;
  if ((err = GetFirstSource(sources, count, &source)) != nullptr) return PLAVEX_ADD(kSrc, err);
  CPlavexFilterVRXEngine* engine = m_engine.Get();
  PlavexRect tileRect;
  long dstSpace = 0, tileRowBytes = 0, srcSpace = 0;
  if ((err = tile->GetRect(&tileRect)) != nullptr || (err = GetFilteredColorSpace(sources, count, &dstSpace)) ||
      (err = tile->GetRowBytes(&tileRowBytes)) != nullptr || (err = source->GetColorSpace(&srcSpace)) != nullptr)
    return PLAVEX_ADD(kSrc, err);
  const long dstBits = IPlavexDataSource::GetBitsPerPixel(dstSpace);
  const long srcBits = IPlavexDataSource::GetBitsPerPixel(srcSpace);
  const long dstBytes = dstBits / 8, srcBytes = srcBits / 8;
  // The engine reads and writes whole pixels of the profiles' channels: the
  // tiles must hold exactly those, else rows would be overrun.
  long srcChannels = 0, dstChannels = 0;
  engine->GetProfileInfo(false, nullptr, &srcChannels);
  engine->GetProfileInfo(true, nullptr, &dstChannels);
  // For 16-bit RGB, 48 bits per pixel make 6 bytes, which must equal 3 channels times 2 bytes. A
  // source profile with an unlisted signature has 0 channels, so no real pixel size matches it.
  if (dstSpace == 0 || dstBits % 8 != 0 || srcBits % 8 != 0 ||
      srcBytes != srcChannels * BytesPerSample(engine->GetBitsPerComponent(false)) ||
      dstBytes != dstChannels * BytesPerSample(engine->GetBitsPerComponent(true)))
    return PLAVEX_NEW(kSrc, 0, zrerr::kColorSpace);

  IPlavexTileGrid* grid = nullptr;
  if ((err = source->MapRect(&grid, area)) != nullptr) return PLAVEX_ADD(kSrc, err);
  // One pixel through the engine first, so that its lazy build (and any
  // failure of it) comes before the destination is touched.
  unsigned char scratch[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  // The 8 bytes have room for 4 channels of 2 bytes. With a single row the row distances play no
  // part and are passed as 0.
  if ((err = engine->Process(scratch, scratch, 1, 1, 0, 0)) != nullptr) {
    grid->Release();
    return PLAVEX_ADD(kSrc, err);
  }
  void* tileData = nullptr;
  if ((err = tile->Lock(&tileData, nullptr)) != nullptr) {
    grid->Release();
    return PLAVEX_ADD(kSrc, err);
  }
  BYTE* dstBase = static_cast<BYTE*>(tileData);
  for (long r = 0; r < grid->GetRows() && !err; ++r) {
    for (long c = 0; c < grid->GetColumns() && !err; ++c) {
      void* data = nullptr;
      PlavexRect srcRect, clip;
      long srcRowBytes = 0;
      err = source->LockTile(&data, &srcRect, &clip, &srcRowBytes, grid, c, r, nullptr);
      if (err) {
        err = PLAVEX_ADD(kSrc, err);
        break;
      }
      // Source and destination start at the same clip corner, each measured from its own tile's
      // rectangle, so pixels keep their position. With clip.left 70, srcRect.left 64 and 6 bytes
      // per pixel the source starts 36 bytes into its row; with tileRect.left 0 and 3 bytes per
      // pixel the destination starts at byte 210.
      BYTE* src = static_cast<BYTE*>(data) + (clip.top - srcRect.top) * srcRowBytes +
                  (clip.left - srcRect.left) * srcBytes;
      BYTE* dst = dstBase + (clip.top - tileRect.top) * tileRowBytes + (clip.left - tileRect.left) * dstBytes;
      err = engine->Process(src, dst, clip.right - clip.left, clip.bottom - clip.top, srcRowBytes, tileRowBytes);
      if (err) err = PLAVEX_ADD(kSrc, err);
      // The source tile is unlocked even when the engine failed; a failed LockTile has already
      // left the loop. AddWorker is given both errors.
      IPlavexError* unlockErr = source->UnlockTile(grid, c, r);
      if (unlockErr) err = IPlavexError::AddWorker(err, kSrc, __LINE__, unlockErr);
    }
  }
  grid->Release();
  IPlavexError* unlockErr = tile->Unlock();
  if (unlockErr) err = IPlavexError::AddWorker(err, kSrc, __LINE__, unlockErr);
  // Reached with no error only when every part was converted and all unlocking succeeded, so a
  // partly converted tile is not validated.
  if (!err) err = PLAVEX_ADD(kSrc, tile->Validate());
  return err;
}
