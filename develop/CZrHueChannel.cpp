/*
 * Holds the stored form, reset and comparison of a hue curve. Write and Read must agree field by
 * field: base part, version mark, points, offset, range. Read also ends any drag in progress,
 * because the tracking state refers to points that it may have replaced.
 */
#include "develop/CZrHueChannel.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
const uint8_t kId[16] = {0x9d, 0xdc, 0x7d, 0x02, 0x65, 0xd4, 0x11, 0xd1,
                         0x91, 0x94, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
}

const uint8_t* CZrHueChannel::GetStateID() const { return kId; }
const uint8_t* CZrHueChannel::StateId() { return kId; }

CZrHueChannel::CZrHueChannel(CZrLutGroup* group, uint32_t channelId) : CZrLutChannelBase(group, channelId) {
  Reset(0, 0);
}

uint32_t CZrHueChannel::GetModifiedFlags(uint32_t mask) const {
  uint32_t f = 0;
  // The display range sets no flag, so changing it alone does not count as a modification here.
  if (!m_points.empty()) f |= 0x3;
  if (m_offset != 0.0) f |= 0x80;
  return f & mask;
}

// Both arguments are ignored, and m_range keeps its value.
void CZrHueChannel::Reset(uint8_t, uint8_t) {
  m_points.clear();
  m_offset = 0.0;
  m_currentPoint = -1;
  m_changed = true;
}

// Points are compared by index and exact value; selection and drag state do not count.
bool CZrHueChannel::IsEqual(const CZrHueChannel& o) const {
  if (m_offset != o.m_offset || m_points.size() != o.m_points.size() || m_range != o.m_range) return false;
  for (size_t i = 0; i < m_points.size(); ++i) {
    const ZrHuePoint& a = m_points[i];
    const ZrHuePoint& b = o.m_points[i];
    if (a.position != b.position || a.value != b.value || a.width != b.width) return false;
  }
  return true;
}

int32_t CZrHueChannel::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  WriteBase(w);
  w.U8(0xFF);
  w.U16(kVersion);
  w.U32((uint32_t)m_points.size());
  // Each point adds 24 bytes, three doubles in the order that Read's decoder expects at offsets 0,
  // 8 and 16.
  for (const ZrHuePoint& p : m_points) {
    w.F64(p.position);
    w.F64(p.value);
    w.F64(p.width);
  }
  w.F64(m_offset);
  w.U32((uint32_t)m_range);
  return w.Finish();
}

int32_t CZrHueChannel::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  if (!ReadBase(r)) return 0;
  const uint16_t version = ReadVersionMark(r);
  if (version <= 2) {
    ReadPoints(r, 24, &m_points, [](const uint8_t* b, ZrHuePoint* p) {
      p->position = ZrLoadF64(b);
      p->value = ZrLoadF64(b + 8);
      p->width = ZrLoadF64(b + 16);
    });
    r.F64(&m_offset);
    int32_t range;
    // The editor divides by the range: a stored range outside 1..3 is not taken.
    if (r.I32(&range) && range >= 1 && range <= 3) m_range = range;
  }
  m_tracking = 0;
  m_nearest = -1;
  m_pressed = false;
  m_newPoint = false;
  m_changed = true;
  Show(0.0, 0.0, 0.0);
  if (!m_points.empty()) m_currentPoint = 0;
  return r.Result();
}
