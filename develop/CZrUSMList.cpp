/*
 * Stores the passes as a header, a count byte and their own records back to back, so two passes
 * take 23 + 2 * 27 = 77 bytes.
 */
#include "develop/CZrUSMList.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {E42B5161-5DDF-11D2-A90A-00AA00B1C1B7}
const uint8_t kId[16] = {0x61, 0x51, 0x2B, 0xE4, 0xDF, 0x5D, 0xD2, 0x11,
                         0xA9, 0x0A, 0x00, 0xAA, 0x00, 0xB1, 0xC1, 0xB7};
}

const uint8_t* CZrUSMList::GetStateID() const { return kId; }
const uint8_t* CZrUSMList::StateId() { return kId; }

bool CZrUSMList::Add(const CZrUSM& pass) {
  // The count is stored in one byte, where 256 passes would read as 0.
  if (m_passes.size() >= (size_t)kMaxPasses) return false;
  m_passes.push_back(pass);
  return true;
}

int32_t CZrUSMList::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Begin(kId, kVersion);
  w.U8((uint8_t)m_passes.size());
  for (CZrUSM& pass : m_passes) w.Nested(pass);
  return w.Finish();
}

int32_t CZrUSMList::Read(const uint8_t* buffer, int32_t size) {
  if (size < 18) return 0;
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  if (!r.Begin(kId, &version) || (version != 1 && version != 2)) return 0;
  // Version 1 has no length field, so its count byte sits at offset 18 instead of 22.
  if (version == 2) r.SkipLength();
  m_passes.clear();
  uint8_t count = 0;
  if (!r.U8(&count)) count = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t* at = r.Bytes(CZrUSM::kSize);
    // A pass cut off by the buffer is dropped, but its 27 bytes still count in the result.
    if (!at) continue;
    CZrUSM pass;
    if (pass.Read(at, CZrUSM::kSize) == 0) return r.Result();
    m_passes.push_back(pass);
  }
  return r.Result();
}
