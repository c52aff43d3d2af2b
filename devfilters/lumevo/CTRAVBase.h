// One object of the TRAV library: the process-wide loading of the library
// (loaded while any object lives), creating, aborting and deleting the
// object, the memory callbacks and the conversion of TRAV statuses into
// error chains. Errors raised here carry the tag 'TRAV'.
#pragma once
#include <cstdint>

#include "framework/CQuiroChrono.h"
#include "plavex/Plavex.h"

class CTRAVBase {
 public:
  enum : long {
    kErrorSource = PLAVEX_FOURCC('T', 'R', 'A', 'V'),
    kDomain = PLAVEX_FOURCC('T', 'R', 'A', 'V'),
    kNoObject = -5,               // domain 'TRAV': no TRAV object could be made
    kMemoryGrant = 33554432,      // the most the memory-limit callback grants, unless TRAV needs more
  };

  CTRAVBase(IPlavexManager* manager, uint8_t banded);
  // Closes the object (its result is dropped).
  virtual ~CTRAVBase();

  // Writes the allocate, free and memory-limit callbacks into a set-up record.
  virtual void FillMemoryCallbacks(uint8_t* setup);

  bool IsIdle() const { return !m_bRunning; }
  // Makes sure a TRAV object of type exists (loading the library for the
  // first object); -5 in domain 'TRAV' when TRAV makes none.
  IPlavexError* Open(long type);
  // Ends the run in progress (1001 when none); an aborted statistics run
  // drops its statistics image.
  IPlavexError* Abort();
  // Ends any run, deletes the object (unloading the library after the last)
  // and destroys the statistics and work images.
  IPlavexError* Close();

  // TRAV's status convention: 0 success; -19 the text in errorOut; -16 the
  // callback's error chain in errorOut (none: success); any other status an
  // error of domain 'TRAV' with the status as its code.
  static IPlavexError* StatusToError(long status, void* errorOut);
  // Any non-zero status of TRAVLoad and TRAVSetStatisticsImageInfo.
  static IPlavexError* PlainStatusToError(long status);

  // The callbacks TRAV calls (plain C functions); results are error chains.
  static void* AllocateCallback(void** out, uint32_t size);
  static void* FreeCallback(void* p);
  static void* MemoryLimitCallback(uint32_t minimum, uint32_t requested, uint32_t ignored, uint32_t* granted);

  // Live TRAV objects of the process.
  static long GetUseCount();
  // The rectangle callers pass to ask for the whole source (all zero).
  static const PlavexRect& WholeImage();

 protected:
  IPlavexManager* m_pManager;
  uint8_t m_bBanded;
  long m_nType;
  void* m_pObject;
  IPlavexImage* m_pStatistics;
  IPlavexImage* m_pWork;
  bool m_bRunning;
  bool m_bStatisticsPhase;
  bool m_bBandPending;
  double m_dResolution;
  long m_nA, m_nB, m_nC;
  uint8_t m_bFlag;
  uint8_t m_bWholeSize;
  uint32_t m_nBandCount;
  uint32_t m_nBandIndex;
  uint32_t m_nBandHeight;
  PlavexRect m_rcRender;
  uint8_t m_source[36];
  uint8_t m_work[36];
  uint8_t m_destination[36];
  uint8_t m_statistics[36];
  CQuiroChrono m_chrono;

 private:
  void DestroyImages();

  CTRAVBase(const CTRAVBase&) = delete;
  CTRAVBase& operator=(const CTRAVBase&) = delete;
};
