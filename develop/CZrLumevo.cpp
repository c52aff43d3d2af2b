/*
 * Saves three 16-bit filter parameters as a versioned record and restores them, replacing the
 * object only once the record's id and version are accepted.
 */
#include "develop/CZrLumevo.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {AF62868E-B5DC-4D09-961C-699DD054FA0A}
const uint8_t kId[16] = {0x8E, 0x86, 0x62, 0xAF, 0xDC, 0xB5, 0x09, 0x4D,
                         0x96, 0x1C, 0x69, 0x9D, 0xD0, 0x54, 0xFA, 0x0A};
}

const uint8_t* CZrLumevo::GetStateID() const { return kId; }
const uint8_t* CZrLumevo::StateId() { return kId; }

int32_t CZrLumevo::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Begin(kId, kVersion);
  w.U16(m_a);
  // Read must take the values in this same order, m_c before m_b.
  w.U16(m_c);
  w.U16(m_b);
  return w.Finish();
}

int32_t CZrLumevo::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  if (!r.Begin(kId, &version) || version != kVersion) return 0;
  r.SkipLength();
  CZrLumevo n;
  r.U16(&n.m_a);
  r.U16(&n.m_c);
  r.U16(&n.m_b);
  *this = n;
  return r.Result();
}
