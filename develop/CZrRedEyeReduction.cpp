/*
 * Keeps a list of three-value entries plus one value and moves them to and from a settings record.
 * The record carries the value, a 16-bit count and then three 32-bit numbers per entry, so Add,
 * Write and Read must agree on the width of the count.
 */
#include "develop/CZrRedEyeReduction.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {3CFC73C6-181F-7C49-85A7-0715FCD2C7E3}
const uint8_t kId[16] = {0xC6, 0x73, 0xFC, 0x3C, 0x1F, 0x18, 0x49, 0x7C,
                         0x85, 0xA7, 0x07, 0x15, 0xFC, 0xD2, 0xC7, 0xE3};
}

const uint8_t* CZrRedEyeReduction::GetStateID() const { return kId; }
const uint8_t* CZrRedEyeReduction::StateId() { return kId; }

bool CZrRedEyeReduction::Add(const Entry& e) {
  // The 65535th entry is accepted and the next refused, since Write casts the size to 16 bits and
  // 65536 would wrap to 0.
  if (m_entries.size() >= (size_t)kMaxEntries) return false;
  m_entries.push_back(e);
  return true;
}

int32_t CZrRedEyeReduction::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Begin(kId, kVersion);
  w.U32(m_value);
  w.U16((uint16_t)m_entries.size());
  for (const Entry& e : m_entries)
    for (uint32_t v : e) w.U32(v);
  return w.Finish();
}

int32_t CZrRedEyeReduction::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  if (!r.Begin(kId, &version)) return 0;
  r.SkipLength();
  if (version == 0) {
    m_value = 0;
    return r.Result();
  }
  uint32_t value = 0;
  r.U32(&value);
  uint16_t count = 0;
  // Without a readable count no entry is read.
  if (!r.U16(&count)) count = 0;
  // The count is 16 bits wide, so the entries it names stay small; entries
  // the data lacks are kept with zero values.
  std::vector<Entry> entries;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Entry e = {0, 0, 0};
    for (uint32_t& v : e) r.U32(&v);
    entries.push_back(e);
  }
  m_value = value;
  // Swapped in after the loop, so the old list stays whole during parsing.
  m_entries.swap(entries);
  return r.Result();
}
