/*
 * Holds the colour conversion settings that filters share and drives one engine handle for them.
 * Setters note a change, raise the change count and tell the user filters; the engine sees nothing
 * until ResetParameters creates the handle on first need and applies all settings together.
 * SetupProcess runs that step, then loads one filter's lookup tables and notes whose they are, and
 * Process converts pixels with that setup. Holders govern the object's lifetime, while the user
 * list serves for telling filters of changes.
 */
#include "color/CPlavexFilterVRXEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "color/CPlavexFilterVRX.h"
#include "develop/IZrState.h"
#include "color/engine/ZrcmEngine.h"
#include "zrwin/windows.h"
#include "zrwin/zrcrt.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

const long kSrc = CPlavexFilterVRXEngine::kErrorSource;

IPlavexError* EngineError(long line, int result) {
  return IPlavexError::Add(nullptr, kSrc, line, CPlavexFilterVRXEngine::kEngineDomain, result);
}

// Has to be called right after the failing call, before another one can overwrite errno. An errno
// of 0 becomes EIO, so the error never carries the code for success.
IPlavexError* ErrnoError(long line) {
  return IPlavexError::Add(nullptr, kSrc, line, IPlavexError::kDomainErrno, errno ? errno : EIO);
}

// The full path of a file name, as the platform expands it; false when it
// cannot be expanded or its buffer cannot be had.
bool FullPath(const char* path, std::unique_ptr<char[]>* full, unsigned long* length) {
  if (!path || !*path) return false;
  // Asked with no buffer, the call returns the size including the terminator, while the second
  // call returns the length without it. A path that expands to 20 characters gives size 21 and
  // then written 20, which passes the check below.
  const DWORD size = GetFullPathNameA(path, 0, nullptr, nullptr);
  if (size == 0) return false;
  full->reset(new (std::nothrow) char[size]);
  if (!*full) return false;
  const DWORD written = GetFullPathNameA(path, size, full->get(), nullptr);
  // A result that does not fit the buffer (the name changed between the
  // calls) counts as no expansion.
  if (written == 0 || written >= size) return false;
  (*full)[written] = '\0';
  *length = written;
  return true;
}

// Both full paths, compared byte by byte without regard to ASCII case.
bool SameFullPath(const char* a, const char* b) {
  std::unique_ptr<char[]> fa, fb;
  unsigned long na = 0, nb = 0;
  // An empty or unexpandable path equals nothing, not even itself, so SetProfiles never returns
  // early for one.
  if (!FullPath(a, &fa, &na) || !FullPath(b, &fb, &nb)) return false;
  if (na != nb) return false;
  for (unsigned long i = 0; i < na; ++i) {
    unsigned char ca = static_cast<unsigned char>(fa[i]), cb = static_cast<unsigned char>(fb[i]);
    // Only A to Z are folded, so 65 becomes 97; all other bytes must be equal. Paths differing in
    // the case of an accented letter count as different, and the profiles are read again.
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return false;
  }
  return true;
}

}  // namespace

// m_bParametersChanged starts as true so that the first ResetParameters creates the engine and
// hands it all settings. The threshold of -1 is below any holder count, so the object does not
// delete itself until another value is set.
CPlavexFilterVRXEngine::CPlavexFilterVRXEngine()
    : m_nChangeCount(0),
      m_pLastFilter(nullptr),
      m_nLastContentID(0),
      m_nBitsIn(0),
      m_nSourceChannels(0),
      m_nBitsOut(0),
      m_nDestinationChannels(0),
      m_bProofMode(true),
      m_nRenderingIntent(0),
      m_pEngine(nullptr),
      m_bParametersChanged(true),
      m_bProfilesEquivalent(false),
      m_bProfilesReadable(false),
      m_nAutoDeleteThreshold(-1),
      m_pManager(nullptr) {
  std::memset(m_szSourceSignature, 0, sizeof m_szSourceSignature);
  std::memset(m_szDestinationSignature, 0, sizeof m_szDestinationSignature);
  for (CurveSetup* s : {&m_inCurves, &m_outCurves}) {
    for (unsigned short*& t : s->tables) t = nullptr;
    s->bits = -1;
    s->outBits = -1;
    s->channels = 0;
    s->chain = false;
  }
}

CPlavexFilterVRXEngine::~CPlavexFilterVRXEngine() {
  if (m_pEngine) ZrcmDestroy(m_pEngine);
  m_pEngine = nullptr;
  FreeCurves(&m_inCurves);
  FreeCurves(&m_outCurves);
  std::vector<Holder*> holders;
  // Each list is moved to a local copy before it is walked, so a call back into this object cannot
  // disturb the loop. Holders forget the object before the users are told, because OnEngineChanged
  // asks its pointer for the engine again.
  holders.swap(m_vecHolders);
  for (auto it = holders.rbegin(); it != holders.rend(); ++it) (*it)->Forget();
  // Filters that used the object now have none and show their input.
  std::vector<CPlavexFilterVRX*> users;
  users.swap(m_vecUsers);
  for (CPlavexFilterVRX* user : users) user->OnEngineChanged();
}

// ---------------------------------------------------------------------------
// Settings

IPlavexError* CPlavexFilterVRXEngine::SetProfiles(const PlavexFile& source, const PlavexFile& destination,
                                                  const PlavexFile& proof) {
  // Expanded paths are compared, so a relative and a full name of the same file count as no change
  // and no file is opened.
  if (SameFullPath(source.GetPath(), m_fileSource.GetPath()) &&
      SameFullPath(destination.GetPath(), m_fileDestination.GetPath()))
    return nullptr;
  // The new pair replaces the old one before anything is read. A file that then fails to load
  // leaves its signature and channel count at zero, not at the values of the previous profile.
  ++m_nChangeCount;
  m_fileSource = source;
  m_fileDestination = destination;
  m_fileProof = proof;
  m_bParametersChanged = true;
  // Nothing is known of the new pair until both files have been read.
  m_bProfilesEquivalent = false;
  m_bProfilesReadable = false;
  std::memset(m_szSourceSignature, 0, sizeof m_szSourceSignature);
  std::memset(m_szDestinationSignature, 0, sizeof m_szDestinationSignature);
  m_nSourceChannels = 0;
  m_nDestinationChannels = 0;
  IPlavexError* err = ReadProfileInfo(m_fileSource, m_szSourceSignature, &m_nSourceChannels);
  if (!err) err = ReadProfileInfo(m_fileDestination, m_szDestinationSignature, &m_nDestinationChannels);
  if (!err) {
    m_bProfilesReadable = true;
    err = CompareProfileTags();
  }
  // Comes last because the users' NeedsConversion reads the flags settled above. It runs after a
  // failure too, since the pass-through decision for the old pair no longer holds.
  TellUsers();
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CPlavexFilterVRXEngine::SetProfiles(const PlavexFile& source, const PlavexFile& destination) {
  return PLAVEX_ADD(kSrc, SetProfiles(source, destination, destination));
}

IPlavexError* CPlavexFilterVRXEngine::GetProfiles(PlavexFile* source, PlavexFile* destination,
                                                  PlavexFile* proof) const {
  if (source) *source = m_fileSource;
  if (destination) *destination = m_fileDestination;
  if (proof) *proof = m_fileProof;
  return nullptr;
}

IPlavexError* CPlavexFilterVRXEngine::GetProfileInfo(bool destination, char* const signature,
                                                     long* channels) const {
  if (signature) std::memcpy(signature, destination ? m_szDestinationSignature : m_szSourceSignature, 4);
  if (channels) *channels = destination ? m_nDestinationChannels : m_nSourceChannels;
  return nullptr;
}

IPlavexError* CPlavexFilterVRXEngine::SetBitsPerComponent(bool output, long bits) {
  long& stored = output ? m_nBitsOut : m_nBitsIn;
  if (stored == bits) return nullptr;
  stored = bits;
  Changed();
  return nullptr;
}

long CPlavexFilterVRXEngine::GetBitsPerComponent(bool output) const { return output ? m_nBitsOut : m_nBitsIn; }

IPlavexError* CPlavexFilterVRXEngine::SetRenderingIntent(long intent) {
  if (m_nRenderingIntent == intent) return nullptr;
  m_nRenderingIntent = intent;
  Changed();
  return nullptr;
}

long CPlavexFilterVRXEngine::GetRenderingIntent() const { return m_nRenderingIntent; }

IPlavexError* CPlavexFilterVRXEngine::SetProofMode(bool proof) {
  if (m_bProofMode == proof) return nullptr;
  m_bProofMode = proof;
  Changed();
  return nullptr;
}

bool CPlavexFilterVRXEngine::IsProofMode() const { return m_bProofMode; }

void CPlavexFilterVRXEngine::Changed() {
  // The two records serve different readers. Each filter compares the count in CheckCache, while
  // the flag belongs to the one engine handle and is cleared by ResetParameters; a flag alone
  // would already be gone for the second filter.
  ++m_nChangeCount;
  m_bParametersChanged = true;
  TellUsers();
}

void CPlavexFilterVRXEngine::TellUsers() {
  // A user may not leave while it is told; a copy keeps the walk safe anyway.
  std::vector<CPlavexFilterVRX*> users(m_vecUsers);
  for (CPlavexFilterVRX* user : users) user->OnEngineChanged();
}

// ---------------------------------------------------------------------------
// Users and holders

long CPlavexFilterVRXEngine::GetUserCount() const { return static_cast<long>(m_vecUsers.size()); }

CPlavexFilterVRX* CPlavexFilterVRXEngine::GetUser(long index) const {
  if (index < 0 || index >= GetUserCount()) return nullptr;
  return m_vecUsers[static_cast<size_t>(index)];
}

long CPlavexFilterVRXEngine::GetAutoDeleteThreshold() const { return m_nAutoDeleteThreshold; }
void CPlavexFilterVRXEngine::SetAutoDeleteThreshold(long threshold) { m_nAutoDeleteThreshold = threshold; }
void CPlavexFilterVRXEngine::SetManager(IMgr* manager) { m_pManager = manager; }

// Duplicates are not checked for, and StopUse removes one entry per call, so each StartUse needs
// its own StopUse.
void CPlavexFilterVRXEngine::StartUse(CPlavexFilterVRX* filter) { m_vecUsers.push_back(filter); }

void CPlavexFilterVRXEngine::StopUse(CPlavexFilterVRX* filter) {
  auto it = std::find(m_vecUsers.begin(), m_vecUsers.end(), filter);
  if (it != m_vecUsers.end()) m_vecUsers.erase(it);
}

void CPlavexFilterVRXEngine::AddReferencedObjectPointer(Holder* holder) {
  m_vecHolders.push_back(holder);
  if (m_pManager) m_pManager->OnReferenceChanged(this, GetHolderCount());
}

void CPlavexFilterVRXEngine::RemoveReferencedObjectPointer(Holder* holder) {
  auto it = std::find(m_vecHolders.begin(), m_vecHolders.end(), holder);
  if (it != m_vecHolders.end()) m_vecHolders.erase(it);
  const long count = GetHolderCount();
  if (m_pManager) {
    // The manager may destroy the object: nothing of it is used afterwards.
    m_pManager->OnReferenceChanged(this, count);
    return;
  }
  // Reached only without a manager. At the default of -1 the object stays even with no holders; at
  // 0 it is deleted when the last one leaves. No member may be used after this.
  if (count <= m_nAutoDeleteThreshold) delete this;
}

// ---------------------------------------------------------------------------
// Engine

IPlavexError* CPlavexFilterVRXEngine::ResetParameters(bool* changed) {
  if (changed) *changed = m_bParametersChanged;
  if (!m_bParametersChanged) return nullptr;
  int r = 0;
  // Each step runs only while r is 0, so the first failing code is the one reported. The changed
  // flag then stays set, and the next call repeats all the settings, reusing the handle if it was
  // created.
  if (!m_pEngine) r = ZrcmCreate(&m_pEngine);
  // The engine opens the stored paths through the platform's file calls,
  // which resolve Windows-style and relative names themselves.
  if (r == 0) r = ZrcmSetSourceProfile(m_pEngine, m_fileSource.GetPath());
  if (r == 0) r = ZrcmSetDestinationProfile(m_pEngine, m_fileDestination.GetPath());
  if (r == 0) r = ZrcmSetInputBits(m_pEngine, m_nBitsIn);
  if (r == 0) r = ZrcmSetOutputBits(m_pEngine, m_nBitsOut);
  if (r == 0) r = ZrcmSetRenderingIntent(m_pEngine, m_nRenderingIntent);
  if (r == 0) r = ZrcmSetProofFlag(m_pEngine, m_bProofMode ? 1 : 0);
  if (r != 0) return EngineError(__LINE__, r);
  m_bParametersChanged = false;
  return nullptr;
}

void CPlavexFilterVRXEngine::FreeCurves(CurveSetup* setup) {
  for (unsigned short*& t : setup->tables) {
    delete[] t;
    t = nullptr;
  }
}

IPlavexError* CPlavexFilterVRXEngine::CopyCurves(CurveSetup* setup, const unsigned short* const* tables,
                                                 long bits, long channels) {
  // The old copies are freed before the new tables are read, so the tables passed in must not be
  // those of this same setup.
  FreeCurves(setup);
  // 2^bits entries; the filter keeps bits within the engine's 0 to 16.
  if (!tables || bits <= 0 || bits > 16) return nullptr;
  const uint32_t entries = 1u << bits;
  for (long i = 0; i < 4; ++i) {
    if (!tables[i] || i > channels) continue;
    unsigned short* copy = new (std::nothrow) unsigned short[entries];
    // Copies made so far stay in the setup and are freed by the next CopyCurves or by the
    // destructor.
    if (!copy) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    CopyStateBytes(tables[i], copy, static_cast<int32_t>(entries * sizeof(unsigned short)));
    setup->tables[i] = copy;
  }
  return nullptr;
}

IPlavexError* CPlavexFilterVRXEngine::SetupProcess(CPlavexFilterVRX* filter, long contentId, bool inChain,
                                                   const unsigned short* const* inTables, long inBits,
                                                   long inOutBits, bool outChain,
                                                   const unsigned short* const* outTables, long outBits,
                                                   long outOutBits) {
  m_pLastFilter = filter;
  m_nLastContentID = contentId;
  // Has to come before the curve calls, which need the handle that this creates on first use.
  IPlavexError* err = ResetParameters(nullptr);
  if (err) return PLAVEX_ADD(kSrc, err);
  m_inCurves.channels = m_nSourceChannels;
  m_outCurves.channels = m_nDestinationChannels;

  m_inCurves.bits = inBits;
  m_inCurves.outBits = inOutBits;
  m_inCurves.chain = inChain;
  m_outCurves.bits = outBits;
  m_outCurves.outBits = outOutBits;
  m_outCurves.chain = outChain;
  // These copies are what GetProcessSetup hands out; the engine is given the caller's own tables
  // further down.
  err = CopyCurves(&m_inCurves, inTables, inBits, m_inCurves.channels);
  if (!err) err = CopyCurves(&m_outCurves, outTables, outBits, m_outCurves.channels);
  if (err) return PLAVEX_ADD(kSrc, err);

  // Lets four elements be read below even when the caller passed no array.
  static const unsigned short* const kNone[4] = {nullptr, nullptr, nullptr, nullptr};
  const unsigned short* const* in = inTables ? inTables : kNone;
  const unsigned short* const* out = outTables ? outTables : kNone;
  // The chain flag picks one of two functions with the same parameters. The call is made for an
  // empty set too, since the engine may still hold the curves of another filter.
  int r = (inChain ? ZrcmChainInputCurves : ZrcmReplaceInputCurves)(m_pEngine, inBits, inOutBits, 15, in[0], in[1],
                                                                    in[2], in[3]);
  if (r != 0) return EngineError(__LINE__, r);
  r = (outChain ? ZrcmChainOutputCurves : ZrcmReplaceOutputCurves)(m_pEngine, outBits, outOutBits, 15, out[0],
                                                                   out[1], out[2], out[3]);
  if (r != 0) return EngineError(__LINE__, r);
  return nullptr;
}

IPlavexError* CPlavexFilterVRXEngine::Process(void* src, void* dst, long width, long height, long srcRowBytes,
                                              long dstRowBytes) {
  // Needs the handle, so a successful SetupProcess has to come first, as CheckVRX sees to for
  // ProcessTile. Whether the buffers match the profiles' channels and bits is checked by the
  // filter, not here.
  int r = ZrcmProcess(m_pEngine, width, height, src, dst, srcRowBytes, dstRowBytes);
  if (r != 0) return EngineError(__LINE__, r);
  return nullptr;
}

void CPlavexFilterVRXEngine::GetProcessSetup(CPlavexFilterVRX** filter, long* contentId, bool* inChain,
                                             const unsigned short** const inTables, long* inBits,
                                             long* inOutBits, bool* outChain,
                                             const unsigned short** const outTables, long* outBits,
                                             long* outOutBits) const {
  if (filter) *filter = m_pLastFilter;
  if (contentId) *contentId = m_nLastContentID;
  if (inChain) *inChain = m_inCurves.chain;
  if (inBits) *inBits = m_inCurves.bits;
  if (inOutBits) *inOutBits = m_inCurves.outBits;
  if (outChain) *outChain = m_outCurves.chain;
  if (outBits) *outBits = m_outCurves.bits;
  if (outOutBits) *outOutBits = m_outCurves.outBits;
  // The pointers handed out are this object's own copies and end with the next SetupProcess or the
  // destructor. The caller's arrays need room for 4.
  for (int i = 0; i < 4; ++i) {
    if (inTables) inTables[i] = m_inCurves.tables[i];
    if (outTables) outTables[i] = m_outCurves.tables[i];
  }
}

// ---------------------------------------------------------------------------
// Profile colour space

long CPlavexFilterVRXEngine::ChannelsOf(const char* signature) {
  static const struct {
    char sig[5];
    long channels;
  } kTable[] = {{"RGB ", 3}, {"CMYK", 4}, {"GRAY", 1}, {"Lab ", 3}, {"HLS ", 3}, {"Lch ", 3}, {"YCbr", 3}};
  // An unlisted signature gives 0 channels and no error here; the filter's pixel size check
  // refuses it later.
  for (const auto& e : kTable)
    if (std::memcmp(e.sig, signature, 4) == 0) return e.channels;
  return 0;
}

IPlavexError* CPlavexFilterVRXEngine::ReadProfileInfo(const PlavexFile& profile, char* const signature,
                                                      long* channels) {
  char sig[4] = {0, 0, 0, 0};
  // Binary mode keeps the C runtime from translating line ends or stopping at a Ctrl-Z byte inside
  // the profile.
  const int fd = zrwin::_open(profile.GetPath(), _O_RDONLY | _O_BINARY);
  if (fd == -1) return ErrnoError(__LINE__);
  IPlavexError* err = nullptr;
  // An ICC header has its colour space signature in bytes 16 to 19, so these four are enough.
  if (zrwin::_lseek(fd, 16, SEEK_SET) == -1) {
    err = ErrnoError(__LINE__);
  } else {
    // Seeking past the end is no failure by itself, so a short file shows up here: 18 bytes give n
    // = 2 and an empty file gives 0.
    const int n = zrwin::_read(fd, sig, 4);
    if (n == -1) {
      err = ErrnoError(__LINE__);
    } else if (n != 4) {
      // Shorter than a profile header: not a profile.
      err = EngineError(__LINE__, kZrcmBadProfile);
    }
  }
  // Runs on every path after a successful open. A close error is reported only if nothing failed
  // before, so the first cause is kept.
  if (zrwin::_close(fd) == -1 && !err) err = ErrnoError(__LINE__);
  if (err) return err;
  if (signature) std::memcpy(signature, sig, 4);
  if (channels) *channels = ChannelsOf(sig);
  return nullptr;
}
