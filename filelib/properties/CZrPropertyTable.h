// A session's host-visible properties: one accessor per property id, made
// from the fixed table of property rows for the keys the store holds, in
// ascending id order (commands 81 and 82).
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "filelib/properties/CZrPropertyAccessor.h"
#include "filelib/core/ZrflResult.h"

class CZrImageInfo;

class CZrPropertyTable {
 public:
  enum : uint32_t { kIccProfileId = 34675, kResolutionX = 282, kResolutionY = 283 };

  // One row of the fixed table.
  struct Row {
    int classId;
    int32_t valueType;
    int32_t propertyId;
    ZrInfoKey key;
  };
  // The property rows in table order, ending with a row whose id and key are -1.
  static const Row* GetRows();

  CZrPropertyTable() = default;
  CZrPropertyTable(const CZrPropertyTable&) = delete;
  CZrPropertyTable& operator=(const CZrPropertyTable&) = delete;

  // Makes the accessors of the rows whose keys the store holds. 4 without a
  // store or for an id met twice, 1 when an accessor cannot be made.
  // colourModeOverride: the colour-mode field of the development settings'
  // exposure part (0 when they carry none), for the default profile.
  ZrflResult Build(CZrImageInfo* store, uint32_t colourModeOverride);
  // Command 81 with an array: word 2 the count, the array at word 3 the ids.
  ZrflResult ListIds(uint32_t* block) const;
  // Command 82.
  ZrflResult GetProperty(uint32_t* block) const;
  // The accessor of an id, or null.
  CZrPropertyAccessor* Find(int32_t id) const;
  uint32_t GetCount() const { return static_cast<uint32_t>(m_accessors.size()); }
  void Clear() { m_accessors.clear(); }

 private:
  ZrflResult AddRows(const Row* rows, CZrImageInfo* store, bool skipPresentIds);

  std::map<int32_t, std::unique_ptr<CZrPropertyAccessor>> m_accessors;
  CZrImageInfo* m_store = nullptr;
  uint32_t m_colourModeOverride = 0;
};
