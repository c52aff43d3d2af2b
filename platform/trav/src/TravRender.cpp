// The render run of one band. First the band and a margin of 24 pixels
// (the image's edge repeated where the margin leaves it) are staged into the
// work image, row by row; then each band row is developed from a window of
// work rows read back: the local mean luminance over a box of the type's
// radius (at most 22) and the regional level from the statistics steer a
// gain applied to the pixel's channels. No source pixel farther than 24
// from the band is read, so bands of any height give the same pixels.
#include "TravObject.h"
#include "TravTone.h"

namespace trav {

namespace {

long Clamp(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Position of a source coordinate in the statistics grid: the cell below and
// the weight (0..255) of the next one.
void StatPosition(long x, long size, long cells, long* index, long* weight) {
  int64_t p = ((2 * int64_t(x) + 1) * cells * 256) / (2 * int64_t(size)) - 128;
  if (p < 0) p = 0;
  long i = static_cast<long>(p >> 8);
  long f = static_cast<long>(p & 255);
  if (i >= cells - 1) {
    i = cells - 1;
    f = 0;
  }
  *index = i;
  *weight = f;
}

struct RenderGeometry {
  long W, H;            // source image
  long bandW, bandH;    // band
  long ww, wh;          // work image
  long segLeft, segRight;  // source columns staged
  long radius, window;
  long statsW, statsH;
};

RenderGeometry GeometryOf(const Object& o) {
  const Setup& s = o.setup;
  RenderGeometry g;
  g.W = s.source.width;
  g.H = s.source.height;
  g.bandW = s.source.Width();
  g.bandH = s.source.Height();
  g.ww = s.work.width;
  g.wh = s.work.height;
  g.segLeft = s.source.left - kBandMargin < 0 ? 0 : s.source.left - kBandMargin;
  g.segRight = s.source.right + kBandMargin > g.W ? g.W : s.source.right + kBandMargin;
  g.radius = RadiusOfType(o.type);
  g.window = 2 * g.radius + 1;
  g.statsW = s.statistics.width;
  g.statsH = s.statistics.height;
  return g;
}

long Failed(void* err, void** errorOut) {
  *errorOut = err;
  return kCallbackFailed;
}

// One work row: the source row of the margin-extended band.
long StageRow(Object& o, const RenderGeometry& g, long k, void** errorOut) {
  const Setup& s = o.setup;
  const long sy = Clamp(s.source.top - kBandMargin + k, 0, g.H - 1);
  const long segW = g.segRight - g.segLeft;
  uint16_t* staged = o.planes.As<uint16_t>();
  const long in[4] = {g.segRight, g.segLeft, sy, sy + 1};
  if (void* err = s.read(in, staged, s.source.record)) return Failed(err, errorOut);
  uint16_t* work = o.row.As<uint16_t>();
  for (long c = 0; c < 3; ++c) {
    const uint16_t* from = staged + c * segW;
    uint16_t* to = work + c * g.ww;
    for (long wx = 0; wx < g.ww; ++wx) to[wx] = from[Clamp(s.source.left - kBandMargin + wx, 0, g.W - 1) - g.segLeft];
  }
  const long out[4] = {g.ww, 0, k, k + 1};
  if (void* err = s.write(out, work, s.work.record)) return Failed(err, errorOut);
  return kOk;
}

uint16_t* RingRow(Object& o, const RenderGeometry& g, long q) {
  return o.ring.As<uint16_t>() + static_cast<size_t>(q % g.window) * 3 * g.ww;
}

// Adds (sign +1) or takes away (-1) the luminance of a ring row.
void AccumulateRow(Object& o, const RenderGeometry& g, const uint16_t* row, int sign) {
  uint32_t* sums = o.sums.As<uint32_t>();
  const uint16_t* r = row;
  const uint16_t* gr = row + g.ww;
  const uint16_t* b = row + 2 * g.ww;
  for (long x = 0; x < g.ww; ++x) {
    const uint32_t y = Luminance(r[x], gr[x], b[x]);
    sums[x] = sign > 0 ? sums[x] + y : sums[x] - y;
  }
}

long LoadWorkRow(Object& o, const RenderGeometry& g, long q, void** errorOut) {
  const long in[4] = {g.ww, 0, q, q + 1};
  if (void* err = o.setup.read(in, RingRow(o, g, q), o.setup.work.record)) return Failed(err, errorOut);
  AccumulateRow(o, g, RingRow(o, g, q), +1);
  return kOk;
}

long LoadStatRows(Object& o, const RenderGeometry& g, long y0, void** errorOut) {
  if (o.statRowCached == y0) return kOk;
  uint16_t* rows = o.statRows.As<uint16_t>();
  const long y1 = y0 + 1 < g.statsH ? y0 + 1 : y0;
  const long pick[2] = {y0, y1};
  for (int i = 0; i < 2; ++i) {
    const long in[4] = {g.statsW, 0, pick[i], pick[i] + 1};
    if (void* err = o.setup.read(in, rows + i * g.statsW, o.setup.statistics.record)) return Failed(err, errorOut);
  }
  o.statRowCached = y0;
  return kOk;
}

// One band row j from the window of work rows around work row j + 24.
long RenderRow(Object& o, const RenderGeometry& g, long j, void** errorOut) {
  const Setup& s = o.setup;
  const long wy = j + kBandMargin;
  long status;
  if (j == 0) {
    for (long q = wy - g.radius; q <= wy + g.radius; ++q)
      if ((status = LoadWorkRow(o, g, q, errorOut)) != kOk) return status;
  } else {
    // The leaving row shares its ring slot with the entering one.
    AccumulateRow(o, g, RingRow(o, g, wy - g.radius - 1), -1);
    if ((status = LoadWorkRow(o, g, wy + g.radius, errorOut)) != kOk) return status;
  }

  long sy, fy;
  StatPosition(s.source.top + j, g.H, g.statsH, &sy, &fy);
  if ((status = LoadStatRows(o, g, sy, errorOut)) != kOk) return status;
  const uint16_t* s0 = o.statRows.As<uint16_t>();
  const uint16_t* s1 = s0 + g.statsW;

  const uint16_t* logTable = o.logTable.As<uint16_t>();
  const uint32_t* expTable = o.expTable.As<uint32_t>();
  const uint32_t* sums = o.sums.As<uint32_t>();
  const int32_t* columns = o.columns.As<int32_t>();
  const uint16_t* centre = RingRow(o, g, wy);
  uint16_t* out = o.out.As<uint16_t>();
  const uint32_t count = static_cast<uint32_t>(g.window * g.window);

  // At most 45 x 45 luminances of 65535: the box sum fits 32 bits.
  uint32_t box = 0;
  for (long k = -g.radius; k <= g.radius; ++k) box += sums[kBandMargin + k];
  for (long bx = 0; bx < g.bandW; ++bx) {
    const long wx = bx + kBandMargin;
    if (bx > 0) box += sums[wx + g.radius] - sums[wx - g.radius - 1];
    const uint32_t mean = (box + count / 2) / count;
    const int32_t localLog = logTable[mean > 65535 ? 65535 : mean];
    const long x0 = columns[2 * bx], fx = columns[2 * bx + 1];
    const long x1 = x0 + 1 < g.statsW ? x0 + 1 : x0;
    const uint32_t top = uint32_t(s0[x0]) * (256 - fx) + uint32_t(s0[x1]) * fx;
    const uint32_t bottom = uint32_t(s1[x0]) * (256 - fx) + uint32_t(s1[x1]) * fx;
    const int32_t regionalLog = static_cast<int32_t>((uint64_t(top) * (256 - fy) + uint64_t(bottom) * fy + 32768) >> 16);
    const uint64_t factor = expTable[ToneGain(localLog, regionalLog, s.a, s.b, s.c, o.type) + kGainRange];
    for (long c = 0; c < 3; ++c) {
      const uint64_t v = (uint64_t(centre[c * g.ww + wx]) * factor + 32768) >> 16;
      out[c * g.bandW + bx] = static_cast<uint16_t>(v > 65535 ? 65535 : v);
    }
  }
  const long dy = s.destination.top + j;
  const long rect[4] = {s.destination.right, s.destination.left, dy, dy + 1};
  if (void* err = s.write(rect, out, s.destination.record)) return Failed(err, errorOut);
  return kOk;
}

}  // namespace

long InitRender(Object& o, void** errorOut) {
  const RenderGeometry g = GeometryOf(o);
  const uint64_t bytes = uint64_t(kLogTableSize) * 2 + uint64_t(kExpTableSize) * 4 +
                         3ull * (g.segRight - g.segLeft) * 2 + uint64_t(g.ww) * 4 + 3ull * g.ww * 2 +
                         uint64_t(g.window) * 3 * g.ww * 2 + 3ull * g.bandW * 2 + 2ull * g.statsW * 2 +
                         2ull * g.bandW * 4;
  return RequestGrant(o, bytes, errorOut);
}

long BeginRender(Object& o, void** errorOut) {
  const RenderGeometry g = GeometryOf(o);
  long status;
  if ((status = o.memory.Allocate(o.logTable, uint64_t(kLogTableSize) * 2, errorOut)) != kOk) return status;
  if ((status = o.memory.Allocate(o.expTable, uint64_t(kExpTableSize) * 4, errorOut)) != kOk) return status;
  if ((status = o.memory.Allocate(o.planes, 3ull * (g.segRight - g.segLeft) * 2, errorOut)) != kOk) return status;
  if ((status = o.memory.Allocate(o.sums, uint64_t(g.ww) * 4, errorOut)) != kOk) return status;
  if ((status = o.memory.Allocate(o.row, 3ull * g.ww * 2, errorOut)) != kOk) return status;
  if ((status = o.memory.Allocate(o.ring, uint64_t(g.window) * 3 * g.ww * 2, errorOut)) != kOk) return status;
  if ((status = o.memory.Allocate(o.out, 3ull * g.bandW * 2, errorOut)) != kOk) return status;
  if ((status = o.memory.Allocate(o.statRows, 2ull * g.statsW * 2, errorOut)) != kOk) return status;
  if ((status = o.memory.Allocate(o.columns, 2ull * g.bandW * 4, errorOut)) != kOk) return status;
  FillLogTable(o.logTable.As<uint16_t>());
  FillExpTable(o.expTable.As<uint32_t>());
  int32_t* columns = o.columns.As<int32_t>();
  for (long bx = 0; bx < g.bandW; ++bx) {
    long index, weight;
    StatPosition(o.setup.source.left + bx, g.W, g.statsW, &index, &weight);
    columns[2 * bx] = static_cast<int32_t>(index);
    columns[2 * bx + 1] = static_cast<int32_t>(weight);
  }
  o.statRowCached = -1;
  o.position = 0;
  o.total = g.wh + g.bandH;
  return kOk;
}

long ProcessRender(Object& o, long steps, void** errorOut) {
  const RenderGeometry g = GeometryOf(o);
  for (long n = 0; n < steps && o.position < o.total; ++n) {
    const long status = o.position < g.wh ? StageRow(o, g, o.position, errorOut)
                                          : RenderRow(o, g, o.position - g.wh, errorOut);
    if (status != kOk) return status;
    ++o.position;
  }
  return kOk;
}

}  // namespace trav
