/*
 * Walks and edits a block of tagged datasets held in one heap buffer. First and Next step through
 * it, check each dataset against the block's end and record its position as offsets. The find
 * methods build on that walk, and Replace, Insert and Remove use the offsets it leaves to cut or
 * splice bytes. An edit that succeeds resets the walk, since the offsets no longer fit, so a new
 * search has to start with First or FindFirst.
 */
#include "filelib/core/CZrIptcBlock.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

#include <cstdlib>
#include <cstring>


namespace {

const uint8_t kTagMarker = 0x1C;
// Largest data length the 2-byte length form holds.
const uint32_t kMaxShortLength = 0x7FFF;

// Writes five bytes, high byte first: tag 537 (0x0219) with length 300 (0x012C) gives 1C 02 19 01
// 2C. The length must not exceed 0x7FFF, as the top bit marks the extended form.
void PutDatasetHeader(uint8_t* p, uint16_t tag, uint32_t length) {
  p[0] = kTagMarker;
  p[1] = static_cast<uint8_t>(tag >> 8);
  p[2] = static_cast<uint8_t>(tag);
  p[3] = static_cast<uint8_t>(length >> 8);
  p[4] = static_cast<uint8_t>(length);
}

}  // namespace

CZrIptcBlock::~CZrIptcBlock() { std::free(m_data); }

void CZrIptcBlock::ResetWalk() {
  m_walking = false;
  m_cursor = 0;
  m_currentLength = 0;
  m_datasetStart = 0;
  m_extended = false;
}

IPlavexError* CZrIptcBlock::SetBlock(const uint8_t* data, uint32_t size) {
  // The old block is freed first, so data must not point into it, and a failed allocation leaves
  // the object empty.
  std::free(m_data);
  m_data = nullptr;
  m_size = 0;
  ResetWalk();
  if (size == 0) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(size));
  if (!block) return PLAVEX_NEW(zrsrc::kIptcBlock, 0, zrerr::kOutOfMemory);
  std::memcpy(block, data, size);
  m_data = block;
  m_size = size;
  return nullptr;
}

IPlavexError* CZrIptcBlock::GetBlock(uint8_t* buffer, uint32_t bufferSize) const {
  if (bufferSize < m_size) return PLAVEX_NEW(zrsrc::kIptcBlock, 0, zrerr::kBadArgument);
  if (m_size) std::memcpy(buffer, m_data, m_size);
  return nullptr;
}

uint16_t CZrIptcBlock::First() {
  if (!m_data) return 0;
  m_walking = true;
  m_cursor = 0;
  m_currentLength = 0;
  return Next();
}

uint16_t CZrIptcBlock::Next() {
  if (!m_data || !m_walking) return 0;
  // Every offset below stays within the block: cursor + length was checked
  // when the dataset was returned.
  uint32_t pos = m_cursor + m_currentLength;
  // Moved before the checks, so when the walk stops at the end or at a malformed dataset, the
  // cursor rests just behind the last good one. Insert and WalkPosition rely on this.
  m_cursor = pos;
  m_currentLength = 0;
  if (pos >= m_size) return 0;
  m_datasetStart = pos;
  uint32_t left = m_size - pos;
  const uint8_t* p = m_data + pos;
  if (p[0] != kTagMarker || left < 5) return 0;
  uint16_t tag = static_cast<uint16_t>((p[1] << 8) | p[2]);
  uint32_t field = static_cast<uint32_t>((p[3] << 8) | p[4]);
  uint32_t header = 5;
  uint32_t length = field;
  // With the top bit set, the low 15 bits say how many length bytes follow. A field of 0x8004
  // followed by 00 01 00 00 means 65536 data bytes after a 9-byte header.
  bool extended = (field & 0x8000u) != 0;
  if (extended) {
    uint32_t n = field & 0x7FFFu;
    if (n < 1 || n > 4) return 0;
    if (left < 5 + n) return 0;
    length = 0;
    for (uint32_t i = 0; i < n; ++i) length = (length << 8) | p[5 + i];
    header = 5 + n;
  }
  // Added in 64 bits because a 4-byte length near 0xFFFFFFFF would wrap in 32 bits and pass the
  // test.
  if (static_cast<uint64_t>(header) + length > left) return 0;
  m_extended = extended;
  m_cursor = pos + header;
  m_currentLength = length;
  return tag;
}

bool CZrIptcBlock::FindFirst(uint16_t tag) {
  for (uint16_t t = First(); t != 0; t = Next()) {
    if (t == tag) return true;
  }
  return false;
}

// Goes on behind the current dataset, so it needs a walk already begun by First or FindFirst.
bool CZrIptcBlock::FindNext(uint16_t tag) {
  for (uint16_t t = Next(); t != 0; t = Next()) {
    if (t == tag) return true;
  }
  return false;
}

// Occurrences count from 0: occurrence 2 takes one FindFirst and two FindNext calls. On success
// the walk stands on the dataset, whose offsets the callers then use.
bool CZrIptcBlock::FindOccurrence(uint16_t tag, int32_t occurrence) {
  if (occurrence < 0) return false;
  if (!FindFirst(tag)) return false;
  for (int32_t i = 0; i < occurrence; ++i) {
    if (!FindNext(tag)) return false;
  }
  return true;
}

bool CZrIptcBlock::Replace(uint16_t tag, const uint8_t* data, uint32_t length, int32_t occurrence) {
  if (length > kMaxShortLength) return false;
  if (!FindOccurrence(tag, occurrence)) return false;
  // Only a two-byte length field is patched below, so a dataset with an extended length is
  // refused.
  if (m_extended) return false;
  uint32_t lengthField = m_datasetStart + 3;
  uint32_t oldDataEnd = m_cursor + m_currentLength;
  uint32_t tail = m_size - oldDataEnd;
  // For a 30-byte block whose dataset shrinks from 10 data bytes to 4, this gives 24. The marker
  // and tag are copied unchanged with the bytes before the length field.
  uint32_t newSize = m_size - m_currentLength + length;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(newSize ? newSize : 1));
  if (!block) return false;
  std::memcpy(block, m_data, lengthField);
  block[lengthField] = static_cast<uint8_t>(length >> 8);
  block[lengthField + 1] = static_cast<uint8_t>(length);
  if (length) std::memcpy(block + lengthField + 2, data, length);
  if (tail) std::memcpy(block + lengthField + 2 + length, m_data + oldDataEnd, tail);
  std::free(m_data);
  m_data = block;
  m_size = newSize;
  ResetWalk();
  return true;
}

bool CZrIptcBlock::Insert(uint16_t tag, const uint8_t* data, uint32_t length) {
  if (length > kMaxShortLength) return false;
  uint32_t at;
  if (tag == 537) {
    // Keywords go after the walk: where it ended, normally after the last
    // dataset.
    bool found = FindFirst(tag);
    while (found) found = FindNext(tag);
    at = m_data ? m_cursor : 0;
  } else {
    // Tags other than 537 may occur once, so a second one is refused.
    if (FindFirst(tag)) return false;
    at = m_size;
  }
  uint32_t newSize = m_size + length + 5;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(newSize));
  if (!block) return false;
  if (at) std::memcpy(block, m_data, at);
  PutDatasetHeader(block + at, tag, length);
  if (length) std::memcpy(block + at + 5, data, length);
  if (m_size > at) std::memcpy(block + at + 5 + length, m_data + at, m_size - at);
  std::free(m_data);
  m_data = block;
  m_size = newSize;
  ResetWalk();
  return true;
}

bool CZrIptcBlock::Remove(uint16_t tag, int32_t occurrence) {
  if (!FindOccurrence(tag, occurrence)) return false;
  uint32_t start = m_datasetStart;
  uint32_t end = m_cursor + m_currentLength;
  uint32_t newSize;
  // If another dataset follows, the rest moves down over the removed one. Otherwise the block is
  // cut at the removed dataset, which also drops any bytes behind it.
  if (end < m_size && m_data[end] == kTagMarker) {
    std::memmove(m_data + start, m_data + end, m_size - end);
    newSize = m_size - (end - start);
  } else {
    newSize = start;
  }
  Truncate(newSize);
  return true;
}

void CZrIptcBlock::Truncate(uint32_t size) {
  ResetWalk();
  if (size >= m_size) return;
  m_size = size;
  if (size == 0) {
    // An empty block is a null pointer, which First and Next test for.
    std::free(m_data);
    m_data = nullptr;
    return;
  }
  uint8_t* block = static_cast<uint8_t*>(std::realloc(m_data, size));
  // If shrinking fails, the old buffer is still valid and merely larger than m_size.
  if (block) m_data = block;
}
