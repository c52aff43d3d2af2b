/*
 * Stores one signed amount behind the id, version and length, and reads it back from a record of
 * any version with a matching id.
 */
#include "develop/CZrVignette.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {AC6BD5C0-8CF6-11D6-B137-00D0B7924146}
const uint8_t kId[16] = {0xC0, 0xD5, 0x6B, 0xAC, 0xF6, 0x8C, 0xD6, 0x11,
                         0xB1, 0x37, 0x00, 0xD0, 0xB7, 0x92, 0x41, 0x46};
}

const uint8_t* CZrVignette::GetStateID() const { return kId; }
const uint8_t* CZrVignette::StateId() { return kId; }

int32_t CZrVignette::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Begin(kId, kVersion);
  w.I16(m_amount);
  return w.Finish();
}

int32_t CZrVignette::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  if (!r.Begin(kId, &version)) return 0;
  r.SkipLength();
  CZrVignette n;
  // Version 0, which is also what a record ending before its version reads as, keeps the default
  // 80 and returns 22.
  if (version != 0) r.I16(&n.m_amount);
  *this = n;
  return r.Result();
}
