// The development settings record of dust removal ({F852757D-654C-460B-
// 9D02-64665E45696B}, version 1): the host's dust-map blob ("DstR"), eight
// stored parameters and, once prepared, the dust process context that the
// dust filter applies. Stored form: id, u16 version, u32 length (the bytes
// from the length field to the end), u32 blob size n, the blob, then the
// parameters u16, five u8, u16, u16; n + 37 bytes in all. The context never
// travels in the stored form; reading, copying and resetting drop it.
#pragma once
#include <cstdint>
#include <memory>

#include "develop/IZrState.h"
#include "devfilters/dust/CFltDust.h"
#include "plavex/Plavex.h"

class IZrImageInfo;

// Progress of CZrDustRemoval::Prepare: phase 0 start (percent 0), 1 a step,
// 2 the end (100); false cancels.
typedef bool (*DustProgressProc)(long phase, long percent, void* user);

class CZrDustRemoval : public IZrState {
 public:
  enum { kVersion = 1 };
  // Results of Prepare and RestoreProcess.
  enum DustPrepareResult : long {
    kPrepared = 0,
    kStageError = 1,
    kMissingArgument = 2,
    kNoMemory = 3,
    kCancelled = 4,
    kBadDustMap = 5,
    kBadStoredContext = 7,
  };

  CZrDustRemoval();
  CZrDustRemoval(const CZrDustRemoval& other);
  ~CZrDustRemoval();
  CZrDustRemoval& operator=(const CZrDustRemoval& other);

  int32_t Write(uint8_t* buffer, int32_t size) override;  // 1
  int32_t Read(const uint8_t* buffer, int32_t size) override;  // 2
  const uint8_t* GetStateID() const override;  // 3
  static const uint8_t* StateId();

  // Frees the blob, destroys the context, resets the parameters.
  void Reset();
  bool IsEmpty() const { return m_nSize == 0 && !m_pBlob; }
  // A blob of size bytes (the old one is freed); false when it cannot be
  // had or when its stored form would not fit a 32-bit size.
  bool AllocateBlob(uint32_t size);

  // Loads the map, runs the detector, builds the context, reporting
  // progress to callback (may be null). Results as DustPrepareResult.
  long Prepare(IPlavexManager* manager, const IPlavexDataSource* source, IZrImageInfo* info, bool linearRequest,
               bool rawShot, DustProgressProc callback, void* user);
  // Rebuilds the context from its stored form ("DstL").
  long RestoreProcess(IPlavexManager* manager, const void* buffer, long size);

  CFltDust::CDustProcess* GetProcess() const { return m_pProcess.get(); }
  uint32_t GetBlobSize() const { return m_nSize; }
  const uint8_t* GetBlob() const { return m_pBlob.get(); }
  uint8_t* GetBlob() { return m_pBlob.get(); }

  // The eight stored parameters (the library only keeps them).
  uint16_t m_word1;
  uint8_t m_byte1;
  uint8_t m_byte2;
  uint8_t m_byte3;
  uint8_t m_byte4;
  uint8_t m_byte5;
  uint16_t m_word2;
  uint16_t m_word3;

 private:
  void ResetParameters();

  uint32_t m_nSize;
  std::unique_ptr<uint8_t[]> m_pBlob;
  std::unique_ptr<CFltDust::CDustProcess> m_pProcess;
};
