// Walker and editor of a raw IPTC-NAA block: a sequence of datasets
// {0x1C, record, dataset, big-endian length (or extended length), data}.
// A dataset is named by its tag, record * 256 + dataset number; tag 0 ends a
// walk.
#pragma once
#include <cstdint>

#include "plavex/PlavexError.h"

class CZrIptcBlock {
 public:
  CZrIptcBlock() = default;
  CZrIptcBlock(const CZrIptcBlock&) = delete;
  CZrIptcBlock& operator=(const CZrIptcBlock&) = delete;
  virtual ~CZrIptcBlock();

  IPlavexError* SetBlock(const uint8_t* data, uint32_t size);
  IPlavexError* GetBlock(uint8_t* buffer, uint32_t bufferSize) const;
  uint32_t GetSize() const { return m_size; }
  const uint8_t* GetData() const { return m_data; }

  uint16_t First();
  uint16_t Next();
  bool FindFirst(uint16_t tag);
  bool FindNext(uint16_t tag);

  bool Replace(uint16_t tag, const uint8_t* data, uint32_t length, int32_t occurrence);
  bool Insert(uint16_t tag, const uint8_t* data, uint32_t length);
  bool Remove(uint16_t tag, int32_t occurrence);

 protected:
  // Data of the dataset last returned by the walk.
  const uint8_t* CurrentData() const { return m_data + m_cursor; }
  uint32_t CurrentLength() const { return m_currentLength; }
  // Offset where the walk stands: the end of the well-formed datasets once
  // Next has returned 0.
  uint32_t WalkPosition() const { return m_cursor; }
  void Truncate(uint32_t size);

 private:
  bool FindOccurrence(uint16_t tag, int32_t occurrence);
  void ResetWalk();

  uint8_t* m_data = nullptr;  // C heap
  uint32_t m_size = 0;
  // Walk state as offsets into the block: the first data byte and data
  // length of the dataset last returned, and its tag marker.
  bool m_walking = false;
  uint32_t m_cursor = 0;
  uint32_t m_currentLength = 0;
  uint32_t m_datasetStart = 0;
  bool m_extended = false;
};
