// The settings of one colour conversion, shared by colour-management
// filters: source, destination and proof profile paths, bits per component
// in and out, rendering intent and proof mode. Owns one colour engine, fed
// lazily with the settings, and prepares its input and output curves for
// the filter that converts next. Counts the filters that use it and the
// holders that point to it; a manager (the engine cache) or the object
// itself decides its lifetime from the holder count.
//
// When its profiles are set it reads their data colour spaces and decides
// whether the conversion between them is an identity (two matrix/TRC
// profiles with pure-gamma curves and the same colorants, white point and
// gammas), which lets a filter pass its pixels through.
#pragma once
#include <vector>

#include "color/TReferencedObjectPointer.h"
#include "plavex/Plavex.h"

class CZrcmEngine;
class CPlavexFilterVRX;
class CVRXEngMgr;

class ZR_EXPORT CPlavexFilterVRXEngine {
 public:
  typedef TReferencedObjectPointer<CPlavexFilterVRXEngine> Holder;

  // Told of every change of an object's holder count.
  class IMgr {
   public:
    virtual void OnReferenceChanged(CPlavexFilterVRXEngine* engine, long holderCount) = 0;

   protected:
    ~IMgr() {}
  };

  // Source tag of the object's errors; colour-engine results travel in the
  // domain 'ZRCM' with the engine's result code.
  enum : long {
    kErrorSource = PLAVEX_FOURCC('v', 'r', 'x', 'e'),
    kEngineDomain = PLAVEX_FOURCC('Z', 'R', 'C', 'M'),
  };

  CPlavexFilterVRXEngine();
  // Destroys the colour engine and sets every registered holder to null
  // (last registered first); the manager is not told.
  virtual ~CPlavexFilterVRXEngine();

  // Stores the three paths unless the full source and destination paths
  // equal the stored ones without regard to case; then reads both profiles'
  // colour spaces and runs the equivalence test. The paths are stored even
  // when a profile cannot be read; the error is returned.
  IPlavexError* SetProfiles(const PlavexFile& source, const PlavexFile& destination, const PlavexFile& proof);
  // The destination serves as proof profile.
  IPlavexError* SetProfiles(const PlavexFile& source, const PlavexFile& destination);
  IPlavexError* GetProfiles(PlavexFile* source, PlavexFile* destination, PlavexFile* proof) const;
  // Data colour-space signature (4 bytes, not terminated) and channel count
  // of the source (false) or destination (true) profile.
  IPlavexError* GetProfileInfo(bool destination, char* const signature, long* channels) const;

  IPlavexError* SetBitsPerComponent(bool output, long bits);
  long GetBitsPerComponent(bool output) const;
  IPlavexError* SetRenderingIntent(long intent);
  long GetRenderingIntent() const;
  IPlavexError* SetProofMode(bool proof);
  bool IsProofMode() const;

  long GetUserCount() const;
  CPlavexFilterVRX* GetUser(long index) const;

  long GetAutoDeleteThreshold() const;
  void SetAutoDeleteThreshold(long threshold);
  void SetManager(IMgr* manager);

  // Incremented by every effective setter call.
  long GetChangeCount() const { return m_nChangeCount; }
  // Result of the equivalence test of the current profiles.
  bool AreProfilesEquivalent() const { return m_bProfilesEquivalent; }
  // Whether both current profiles could be read; a pair that cannot be
  // read always goes to the engine, which then reports the failure.
  bool AreProfilesReadable() const { return m_bProfilesReadable; }
  long GetHolderCount() const { return static_cast<long>(m_vecHolders.size()); }

 protected:
  friend class CPlavexFilterVRX;
  friend class CVRXEngMgr;
  friend class TReferencedObjectPointer<CPlavexFilterVRXEngine>;

  void StartUse(CPlavexFilterVRX* filter);
  void StopUse(CPlavexFilterVRX* filter);
  void AddReferencedObjectPointer(Holder* holder);
  // May delete the object (no manager, holder count at or below the
  // threshold) or let the manager delete it; nothing of the object is
  // used after the manager is told.
  void RemoveReferencedObjectPointer(Holder* holder);

  // Gives the engine the settings when they changed since it last had them;
  // changed receives whether they had.
  IPlavexError* ResetParameters(bool* changed);
  // Sets the engine up for filter (its content id and LUT sets).
  IPlavexError* SetupProcess(CPlavexFilterVRX* filter, long contentId, bool inChain,
                             const unsigned short* const* inTables, long inBits, long inOutBits, bool outChain,
                             const unsigned short* const* outTables, long outBits, long outOutBits);
  // Converts height rows of width pixels; row bytes of 0 mean tightly packed.
  IPlavexError* Process(void* src, void* dst, long width, long height, long srcRowBytes, long dstRowBytes);
  // The last set-up and the LUT sets it handed to the engine.
  void GetProcessSetup(CPlavexFilterVRX** filter, long* contentId, bool* inChain,
                       const unsigned short** const inTables, long* inBits, long* inOutBits, bool* outChain,
                       const unsigned short** const outTables, long* outBits, long* outOutBits) const;

  // Data colour-space signature (header bytes 16 to 19) and its channel
  // count (0 for a signature not known here).
  static IPlavexError* ReadProfileInfo(const PlavexFile& profile, char* const signature, long* channels);

 private:
  class CProfileFile;

  // A LUT set as last handed to the engine: the object's own table copies.
  struct CurveSetup {
    unsigned short* tables[4];
    long bits;
    long outBits;
    long channels;
    bool chain;
  };

  // The profile-equivalence test; result in m_bProfilesEquivalent.
  IPlavexError* CompareProfileTags();
  // Marks a change and tells the filters that use the object.
  void Changed();
  void TellUsers();
  static void FreeCurves(CurveSetup* setup);
  static IPlavexError* CopyCurves(CurveSetup* setup, const unsigned short* const* tables, long bits,
                                  long channels);
  static long ChannelsOf(const char* signature);

  long m_nChangeCount;
  CPlavexFilterVRX* m_pLastFilter;
  long m_nLastContentID;
  PlavexFile m_fileSource;
  long m_nBitsIn;
  char m_szSourceSignature[4];
  long m_nSourceChannels;
  PlavexFile m_fileDestination;
  long m_nBitsOut;
  char m_szDestinationSignature[4];
  long m_nDestinationChannels;
  bool m_bProofMode;
  long m_nRenderingIntent;
  CZrcmEngine* m_pEngine;
  bool m_bParametersChanged;
  bool m_bProfilesEquivalent;
  bool m_bProfilesReadable;
  PlavexFile m_fileProof;
  std::vector<CPlavexFilterVRX*> m_vecUsers;
  std::vector<Holder*> m_vecHolders;
  long m_nAutoDeleteThreshold;
  IMgr* m_pManager;
  CurveSetup m_inCurves;
  CurveSetup m_outCurves;

  CPlavexFilterVRXEngine(const CPlavexFilterVRXEngine&) = delete;
  CPlavexFilterVRXEngine& operator=(const CPlavexFilterVRXEngine&) = delete;
};
