/*
 * Saves and restores the exposure and picture-control choices as a versioned record. Write and
 * Read must handle the fields in the same order, and Read takes in only the groups that the
 * record's version includes. Exposure is stored twice, as rounded-down hundredths for old readers
 * and as a full double.
 */
#include "develop/CZrExposureAdjustment.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {56A54260-049B-11D4-A90A-00AA00B1C1B7}
const uint8_t kId[16] = {0x60, 0x42, 0xA5, 0x56, 0x9B, 0x04, 0xD4, 0x11,
                         0xA9, 0x0A, 0x00, 0xAA, 0x00, 0xB1, 0xC1, 0xB7};
}

const uint8_t* CZrExposureAdjustment::GetStateID() const { return kId; }
const uint8_t* CZrExposureAdjustment::StateId() { return kId; }

void CZrExposureAdjustment::Reset() {
  m_exposureCompensation = 0.0;
  m_toneCompensation = 0;
  m_colourMode = 0;
  m_sharpening = 0;
  m_hueSet = 0;
  // Step 3 is the neutral hue, so zero would not do as a default.
  m_hueStep = 3;
  m_saturationSet = 0;
  m_saturationLevel = 0;
}

int32_t CZrExposureAdjustment::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Begin(kId, kVersion);
  // Hundredths of an EV, truncated toward zero, for readers of version 1.
  double hundredths = m_exposureCompensation * 100.0;
  // Only a NaN differs from itself. Converting a NaN or an out-of-range double to int16_t is
  // undefined, hence this test and the limits below; 400 EV is stored as 32767.
  if (!(hundredths == hundredths)) hundredths = 0.0;
  if (hundredths > 32767.0) hundredths = 32767.0;
  if (hundredths < -32768.0) hundredths = -32768.0;
  w.I16((int16_t)hundredths);
  w.U16((uint16_t)m_toneCompensation);
  w.U16((uint16_t)m_colourMode);
  w.U8(m_hueSet);
  w.U32(m_hueStep);
  w.U16((uint16_t)m_sharpening);
  w.U8(m_saturationSet);
  w.U32(m_saturationLevel);
  w.F64(m_exposureCompensation);
  return w.Finish();
}

int32_t CZrExposureAdjustment::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  if (!r.Begin(kId, &version)) return 0;
  r.SkipLength();
  // Starts from the Reset defaults, which remain for fields an older record lacks.
  CZrExposureAdjustment n;
  if (version >= 1) {
    int16_t ec;
    if (r.I16(&ec)) n.m_exposureCompensation = ec * 0.01;
    uint16_t v16;
    if (r.U16(&v16)) n.m_toneCompensation = v16;
  }
  if (version >= 2) {
    uint16_t v16;
    if (r.U16(&v16)) n.m_colourMode = v16;
    r.U8(&n.m_hueSet);
    r.U32(&n.m_hueStep);
  }
  if (version >= 3) {
    uint16_t v16;
    if (r.U16(&v16)) n.m_sharpening = v16;
  }
  if (version >= 4) {
    r.U8(&n.m_saturationSet);
    r.U32(&n.m_saturationLevel);
  }
  // Replaces the value from the hundredths: a third of an EV came back as 0.33 and regains its
  // full precision here.
  if (version >= 5) r.F64(&n.m_exposureCompensation);
  *this = n;
  return r.Result();
}
