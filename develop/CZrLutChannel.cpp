/*
 * Keeps the parameters of one tone curve, edits and compares them, and moves them to and from a
 * nested record. Edits work on the live set m_set1, while TakeSnapshot copies that set whole into
 * m_set2, which Reset and Read leave alone. Edits to levels, gamma, brightness or points raise
 * m_changed, and so does a successful Read. Slopes are not computed here: code that adds or loads
 * points marks them stale through slopesDirty.
 */
#include "develop/CZrLutChannel.h"

#include <new>

#include "develop/CZrLutGroup.h"
#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
const uint8_t kId[16] = {0x9d, 0xdc, 0x7d, 0x03, 0x65, 0xd4, 0x11, 0xd1,
                         0x91, 0x94, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

void DefaultPoints(std::vector<ZrLutPoint>& pts) {
  pts.assign(2, ZrLutPoint());
  pts[1].x = 1.0;
  pts[1].y = 1.0;
}
}  // namespace

const uint8_t* CZrLutChannel::GetStateID() const { return kId; }
const uint8_t* CZrLutChannel::StateId() { return kId; }

CZrLutChannel::CZrLutChannel(CZrLutGroup* group, uint32_t channelId, const ZrRGB& curve, const ZrRGB& start,
                             const ZrRGB& end)
    : CZrLutChannelBase(group, channelId), m_curveColour(curve), m_startColour(start), m_endColour(end) {
  m_set1.points.reserve(2);
  Reset(0, 1);
  m_set1.brightness = 0.0;
  // Taken last, so that both parameter sets start out identical.
  TakeSnapshot();
}

CZrLutChannel::~CZrLutChannel() {}

void CZrLutChannel::Changed() { m_changed = true; }

// Brightness survives unless resetBrightness is set; without withPoints the curve is left with no
// points at all.
void CZrLutChannel::Reset(uint8_t resetBrightness, uint8_t withPoints) {
  m_set1.inputBlack = 0.0;
  m_set1.gamma = 1.0;
  m_set1.inputWhite = 1.0;
  m_set1.outputBlack = 0.0;
  m_set1.outputWhite = 1.0;
  if (withPoints)
    DefaultPoints(m_set1.points);
  else
    m_set1.points.clear();
  m_set1.slopesDirty = false;
  if (resetBrightness) m_set1.brightness = 0.0;
  m_currentPoint = 0;
}

void CZrLutChannel::TakeSnapshot() { m_set2 = m_set1; }

void CZrLutChannel::GetPoint(int32_t index, double* x, double* y) const {
  // An index out of range leaves *x and *y untouched, so the caller should preset them.
  if (index < 0 || index >= GetPointCount()) return;
  if (x) *x = m_set1.points[(size_t)index].x;
  if (y) *y = m_set1.points[(size_t)index].y;
}

int32_t CZrLutChannel::AddPoint(double x, double y) {
  // The limit counts only from 2 upwards; at the default 0 the number of points is not restricted.
  if (m_maxPoints >= 2 && GetPointCount() >= m_maxPoints) return 0;
  // Points are stored relative to the input levels: with black 0.2 and white 0.6, x = 0.3 is
  // stored as 0.25. y is kept as given.
  const double xn = (x - m_set1.inputBlack) / (m_set1.inputWhite - m_set1.inputBlack);
  std::vector<ZrLutPoint>& pts = m_set1.points;
  size_t i = 0;
  while (i < pts.size() && pts[i].x < xn) ++i;
  m_set1.slopesDirty = true;
  Changed();
  // A point at exactly this position is overwritten, which keeps the x values strictly ascending
  // instead of adding a duplicate.
  if (i < pts.size() && pts[i].x == xn) {
    pts[i].y = y;
    return (int32_t)i;
  }
  ZrLutPoint p;
  p.x = xn;
  p.y = y;
  try {
    pts.insert(pts.begin() + (std::ptrdiff_t)i, p);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return (int32_t)i;
}

// Compares the live parameters exactly, without a tolerance. Colours, channel id, snapshot, base
// table and slopes do not count.
uint8_t CZrLutChannel::IsEqual(const CZrLutChannel& o) const {
  const ZrLutParams& a = m_set1;
  const ZrLutParams& b = o.m_set1;
  if (a.inputBlack != b.inputBlack || a.gamma != b.gamma || a.inputWhite != b.inputWhite ||
      a.outputBlack != b.outputBlack || a.outputWhite != b.outputWhite || a.brightness != b.brightness ||
      a.points.size() != b.points.size())
    return 0;
  for (size_t i = 0; i < a.points.size(); ++i)
    if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y) return 0;
  return 1;
}

void CZrLutChannel::SetGradientColours(const ZrRGB& start, const ZrRGB& end) {
  m_startColour = start;
  m_endColour = end;
}

// Returns true when g had to be clamped: with the default limits 0.05 to 20, a request for 30
// stores 20.
bool CZrLutChannel::SetGamma(double g) {
  bool clamped = false;
  if (g < m_gammaMin) {
    g = m_gammaMin;
    clamped = true;
  } else if (g > m_gammaMax) {
    g = m_gammaMax;
    clamped = true;
  }
  m_set1.gamma = g;
  Changed();
  return clamped;
}

void CZrLutChannel::SetLevels(double inputBlack, double inputWhite, double outputBlack, double outputWhite) {
  m_set1.inputBlack = inputBlack;
  m_set1.inputWhite = inputWhite;
  m_set1.outputBlack = outputBlack;
  m_set1.outputWhite = outputWhite;
  Changed();
}

void CZrLutChannel::SetBrightness(double b) {
  m_set1.brightness = b;
  Changed();
}

// The old table is dropped first, so null data serves to remove it. The result is 1 only when
// memory runs out.
uint32_t CZrLutChannel::SetBaseTable(const void* data, int32_t kind, int32_t count, int32_t maximum, uint8_t before) {
  m_baseTable.clear();
  m_baseBefore = before != 0;
  if (!data || count < 2 || (kind != 1 && kind != 2)) return 0;
  try {
    m_baseTable.resize((size_t)count);
  } catch (const std::bad_alloc&) {
    m_baseTable.clear();
    return 1;
  }
  // maximum is the number of levels, not the highest value: 256 gives a scale of 255, so entry 255
  // becomes 1.0 and 51 becomes 0.2.
  const double scale = (double)(maximum - 1);
  for (int32_t i = 0; i < count; ++i) {
    double v = kind == 1 ? ((const uint8_t*)data)[i] : ((const uint16_t*)data)[i];
    m_baseTable[(size_t)i] = v / scale;
  }
  Changed();
  return 0;
}

uint32_t CZrLutChannel::GetModifiedFlags(uint32_t mask) const {
  uint32_t f = 0;
  const std::vector<ZrLutPoint>& pts = m_set1.points;
  // Only the two-point line from (0,0) to (1,1), or fewer than two points, counts as an unmodified
  // curve.
  if (pts.size() > 2 || (pts.size() == 2 && (pts[0].x != 0.0 || pts[0].y != 0.0 || pts[1].x != 1.0 || pts[1].y != 1.0)))
    f |= 0x3;
  if (m_set1.gamma != 1.0) f |= 0x20;
  bool brightness = m_set1.brightness != 0.0;
  if (m_group) {
    const CZrLutChannelBase* master = m_group->GetChannel(0);
    // Brightness on channel 0 or contrast on the group marks this channel as modified too. The hue
    // check must come before the cast, which is valid only for a tone-curve channel.
    if (master && !master->IsHueChannel() && static_cast<const CZrLutChannel*>(master)->m_set1.brightness != 0.0)
      brightness = true;
    if (m_group->m_contrast1 != 0.0) brightness = true;
  }
  // Bit 0x1 is shared with the curve test above; 0x2 is what tells changed points from mere
  // brightness.
  if (brightness) f |= 0x1;
  if (m_set1.inputBlack != 0.0) f |= 0x10;
  if (m_set1.inputWhite != 1.0) f |= 0x40;
  if (m_set1.outputBlack != 0.0) f |= 0x400;
  if (m_set1.outputWhite != 1.0) f |= 0x800;
  return f & mask;
}

// The size adds up as 20 base, 3 mark, 36 colours, 40 levels and gamma, 4 count, 16 per point and
// 8 brightness: 143 bytes for two points.
int32_t CZrLutChannel::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  WriteBase(w);
  w.U8(0xFF);
  w.U16(kVersion);
  const ZrRGB* colours[3] = {&m_curveColour, &m_startColour, &m_endColour};
  for (const ZrRGB* c : colours) {
    w.U32(c->r);
    w.U32(c->g);
    w.U32(c->b);
  }
  w.F64(m_set1.inputBlack);
  w.F64(m_set1.inputWhite);
  w.F64(m_set1.gamma);
  w.F64(m_set1.outputBlack);
  w.F64(m_set1.outputWhite);
  w.U32((uint32_t)m_set1.points.size());
  for (const ZrLutPoint& p : m_set1.points) {
    w.F64(p.x);
    w.F64(p.y);
  }
  w.F64(m_set1.brightness);
  return w.Finish();
}

int32_t CZrLutChannel::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  if (!ReadBase(r)) return 0;
  const uint16_t version = ReadVersionMark(r);  // 0: old layout without a mark
  // A later version passes the id check but its body is not read, so the parameters keep their
  // present values.
  if (version <= 3) {
    ZrRGB* colours[3] = {&m_curveColour, &m_startColour, &m_endColour};
    for (ZrRGB* c : colours) {
      r.U32(&c->r);
      r.U32(&c->g);
      r.U32(&c->b);
    }
    r.F64(&m_set1.inputBlack);
    r.F64(&m_set1.inputWhite);
    r.F64(&m_set1.gamma);
    // Layouts before version 3 have no output levels; the channel's present ones stay.
    if (version == 3) {
      r.F64(&m_set1.outputBlack);
      r.F64(&m_set1.outputWhite);
    }
    ReadPoints(r, 16, &m_set1.points, [](const uint8_t* b, ZrLutPoint* p) {
      p->x = ZrLoadF64(b);
      p->y = ZrLoadF64(b + 8);
    });
    r.F64(&m_set1.brightness);
  }
  // The record holds no slopes, so they must be recomputed. Tracking and selection are cleared
  // because their indices referred to the former points.
  m_set1.slopesDirty = true;
  m_tracking = 0;
  m_nearest = -1;
  m_changed = true;
  m_currentPoint = -1;
  return r.Result();
}
