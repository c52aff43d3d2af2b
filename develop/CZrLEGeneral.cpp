/*
 * Writes four values as an identified, versioned record and loads them back, also from older
 * records that hold fewer of them.
 */
#include "develop/CZrLEGeneral.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {E55C1D00-261B-11D6-BFF7-00D0B7924146}
const uint8_t kId[16] = {0x00, 0x1D, 0x5C, 0xE5, 0x1B, 0x26, 0xD6, 0x11,
                         0xBF, 0xF7, 0x00, 0xD0, 0xB7, 0x92, 0x41, 0x46};
}

const uint8_t* CZrLEGeneral::GetStateID() const { return kId; }
const uint8_t* CZrLEGeneral::StateId() { return kId; }

int32_t CZrLEGeneral::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Begin(kId, kVersion);
  // The members are 32 bits wide but only the low 16 bits are stored: 0x12345 goes out as 0x2345.
  for (uint32_t v : m_values) w.U16((uint16_t)v);
  return w.Finish();
}

int32_t CZrLEGeneral::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  if (!r.Begin(kId, &version)) return 0;
  r.SkipLength();
  CZrLEGeneral n;
  // Version 1 supplies two values, so the last two stay 0 from the fresh object.
  int count = version == 0 ? 0 : version == 1 ? 2 : 4;
  for (int i = 0; i < count; ++i) {
    uint16_t v;
    if (r.U16(&v)) n.m_values[i] = v;
  }
  *this = n;
  return r.Result();
}
