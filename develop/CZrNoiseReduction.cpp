/*
 * Stores a noise level and a flag as a settings record and loads them back, turning the level
 * codes of version 1 into levels on the way.
 */
#include "develop/CZrNoiseReduction.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {926F13E0-AC19-11D4-BFF7-000103208145}
const uint8_t kId[16] = {0xE0, 0x13, 0x6F, 0x92, 0x19, 0xAC, 0xD4, 0x11,
                         0xBF, 0xF7, 0x00, 0x01, 0x03, 0x20, 0x81, 0x45};
}

const uint8_t* CZrNoiseReduction::GetStateID() const { return kId; }
const uint8_t* CZrNoiseReduction::StateId() { return kId; }

int32_t CZrNoiseReduction::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Begin(kId, kVersion);
  w.U32(m_level);
  w.U8(m_fineEdge ? 1 : 0);
  return w.Finish();
}

int32_t CZrNoiseReduction::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  // When Begin fails or the version is neither 1 nor 2, the object stays untouched.
  if (!r.Begin(kId, &version) || (version != 1 && version != 2)) return 0;
  r.SkipLength();
  // Parsing into a fresh object leaves fields the data lacks at their defaults.
  CZrNoiseReduction n;
  if (version == 2) {
    r.U32(&n.m_level);
  } else {
    // Version 1 stored a level code.
    uint16_t code;
    if (r.U16(&code)) {
      // Code 2 becomes level 5; a code of 4 or more becomes 0.
      static const uint32_t kLevels[4] = {0, 4, 5, 8};
      n.m_level = code < 4 ? kLevels[code] : 0;
    }
  }
  uint8_t flag;
  if (r.U8(&flag)) n.m_fineEdge = flag ? 1 : 0;
  *this = n;
  return r.Result();
}
