/*
 * Stores the white balance fields ordered by the lowest version that holds them, so Read can stop
 * early on an older record and leave the rest as Reset set them.
 */
#include "develop/CZrWBAdjustment.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {BF3C6C20-04CA-11D4-A90A-00AA00B1C1B7}
const uint8_t kId[16] = {0x20, 0x6C, 0x3C, 0xBF, 0xCA, 0x04, 0xD4, 0x11,
                         0xA9, 0x0A, 0x00, 0xAA, 0x00, 0xB1, 0xC1, 0xB7};
}

const uint8_t* CZrWBAdjustment::GetStateID() const { return kId; }
const uint8_t* CZrWBAdjustment::StateId() { return kId; }

void CZrWBAdjustment::Reset() {
  m_red = 0.0;
  m_blue = 0.0;
  m_mode = 1;
  m_preset = 0;
  m_kelvin = 0;
  m_cameraModel = 0;
  m_reserved = 0;
}

int32_t CZrWBAdjustment::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Begin(kId, kVersion);
  w.F64(m_red);
  w.F64(m_blue);
  w.U32(m_mode);
  w.U32(m_preset);
  w.U16(m_kelvin);
  w.U16(m_cameraModel);
  w.U8(m_reserved);
  return w.Finish();
}

int32_t CZrWBAdjustment::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  // A record too short to hold a version reads as version 0 and is refused before anything
  // changes.
  if (!r.Begin(kId, &version) || version == 0) return 0;
  r.SkipLength();
  CZrWBAdjustment n;
  r.F64(&n.m_red);
  r.F64(&n.m_blue);
  // The result follows the stored version: 38 bytes for 1, 48 for 2, 50 for 3 and 51 from 4 on.
  if (version >= 2) {
    r.U32(&n.m_mode);
    r.U32(&n.m_preset);
    r.U16(&n.m_kelvin);
  }
  if (version >= 3) r.U16(&n.m_cameraModel);
  if (version >= 4) r.U8(&n.m_reserved);
  *this = n;
  return r.Result();
}
