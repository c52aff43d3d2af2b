// Lens data of one lens model: four radial tables of 4096 doubles that the
// fisheye filter maps positions through, in the byte form of a settings
// record (the lens file holds one). t0 and t1 map from the corrected image
// back into the source, t2 and t3 forward; the filter uses the pair (t0, t2)
// or (t1, t3).
//
// The object counts the holders (TReferencedObjectPointer) that point at it.
// With a manager, every change of that count is reported to the manager,
// which decides the object's life; without one, the object destroys itself
// when the count falls to the process-wide release threshold. The holder
// list is guarded by the process-wide lens lock.
#pragma once
#include <cstdint>
#include <vector>

#include "color/TReferencedObjectPointer.h"
#include "develop/IZrState.h"
#include "framework/ZrSyncCritical.h"

class CZrLensInformation final : public IZrState {
 public:
  class IMgr;
  typedef TReferencedObjectPointer<CZrLensInformation> Holder;

  enum : int32_t {
    kEntries = 4096,
    kVersion = 2,
    kHeaderSize = 23,  // state id, version, length, model id
    kTablesSize = 2 * kEntries * 2 * 8,
    kRecordSize = kHeaderSize + kTablesSize,  // 131095
  };

  CZrLensInformation();
  // Clears the manager, frees the tables and sets every registered holder
  // to null, the last registered first. Takes no lock.
  ~CZrLensInformation();

  // A write into no buffer: the size of a whole record.
  int32_t GetSize() override;
  // Writes the fields that fit wholly into (buffer, size) and returns the
  // size of a whole record; 0 when the buffer reaches a table field while
  // the tables are absent (nothing is written then).
  int32_t Write(uint8_t* buffer, int32_t size) override;
  // Takes exactly one whole version-2 record (returns its size); a record of
  // another id is refused with 0 and changes nothing; any other refusal
  // frees the tables and returns 0.
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();

  void GetTables(double** t0, double** t1, double** t2, double** t3) const;
  bool HasTables() const { return !m_tables.empty(); }
  uint8_t GetModelId() const { return m_modelId; }
  void SetModelId(uint8_t id) { m_modelId = id; }
  void SetManager(IMgr* manager) { m_pManager = manager; }
  IMgr* GetManager() const { return m_pManager; }

  // Holder registration (under the lens lock). Remove drops the first
  // registration of the holder; afterwards the object may be gone.
  void AddReferencedObjectPointer(Holder* holder);
  void RemoveReferencedObjectPointer(Holder* holder);
  long GetReferenceCount() const { return static_cast<long>(m_holders.size()); }

  // The process-wide release threshold: 0 at start, 1 once a fisheye filter
  // exists; -1 while the lens cache reacts to a count change.
  static long GetReleaseThreshold();
  static void SetReleaseThreshold(long threshold);
  // The process-wide lens lock "CZrLensInformation" (spin count -1).
  static Zr::CSyncCritical& LensLock();

 private:
  // Table storage: t0, t1, t2, t3 of kEntries each, or empty when absent.
  std::vector<double> m_tables;
  uint8_t m_modelId;
  std::vector<Holder*> m_holders;
  IMgr* m_pManager;

  CZrLensInformation(const CZrLensInformation&) = delete;
  CZrLensInformation& operator=(const CZrLensInformation&) = delete;
};

#include "devfilters/lens/CZrLensInformationMgr.h"
