/*
 * Stores one sharpening pass as a fixed 27-byte record, id and version first, and reads it back in
 * the same field order.
 */
#include "develop/CZrUSM.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {E42B5160-5DDF-11D2-A90A-00AA00B1C1B7}
const uint8_t kId[16] = {0x60, 0x51, 0x2B, 0xE4, 0xDF, 0x5D, 0xD2, 0x11,
                         0xA9, 0x0A, 0x00, 0xAA, 0x00, 0xB1, 0xC1, 0xB7};
}

const uint8_t* CZrUSM::GetStateID() const { return kId; }

int32_t CZrUSM::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Bytes(kId, 16);
  w.U16(kVersion);
  w.U16((uint16_t)m_colour);
  w.U16((uint16_t)m_second);
  w.U16(m_amount);  // amount is stored before radius
  w.U16(m_radius);
  w.U8(m_threshold);
  return w.Finish();
}

int32_t CZrUSM::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  if (!r.Begin(kId, &version) || version != kVersion) return 0;
  // Fields go into a fresh object, so one cut off by a short buffer keeps its default: 20 bytes
  // give a colour, radius 5 and still a result of 27.
  CZrUSM n;
  uint16_t v;
  if (r.U16(&v)) n.m_colour = v;
  if (r.U16(&v)) n.m_second = v;
  r.U16(&n.m_amount);
  r.U16(&n.m_radius);
  r.U8(&n.m_threshold);
  *this = n;
  return r.Result();
}
