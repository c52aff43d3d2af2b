/*
 * Handles the record prefix and the start of a pointer drag, which both kinds of curve channel
 * share.
 */
#include "develop/CZrLutChannelBase.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

void CZrLutChannelBase::WriteBase(CZrStateWriter& w) const {
  w.Bytes(GetStateID(), 16);
  w.U32(m_channelId);
}

bool CZrLutChannelBase::ReadBase(CZrStateReader& r) {
  if (!r.BeginId(GetStateID())) return false;
  r.U32(&m_channelId);
  m_currentPoint = -1;
  return true;
}

uint16_t CZrLutChannelBase::ReadVersionMark(CZrStateReader& r) {
  if (r.Remaining() >= 3) {
    const uint8_t* p = r.Here();
    // The bytes are only peeked at: unless they form a valid mark the reader stays put, so an old
    // record's data is still read from its first byte.
    uint16_t v = ZrLoadU16(p + 1);
    if (p[0] == 0xFF && v >= 2 && v <= 199) {
      r.Skip(3);
      return v;
    }
  }
  return 0;
}

int32_t CZrLutChannelBase::StartTracking(IZrCurveView* view, ZrCurvePixel px, int32_t state, int32_t nearest,
                                         int32_t* tracking) {
  if (state == kZrHitPoint) {
    m_currentPoint = nearest;
    state = kZrHitCurrentPoint;
  }
  *tracking = state;
  if (state) {
    view->BeginTracking(state);
    TrackPointer(view, px);
  }
  // Read again because TrackPointer may have changed the state.
  return *tracking;
}
