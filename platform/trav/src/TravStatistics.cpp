// The statistics run: the source read row by row, the mean log-luminance of
// every 16 x 16 cell of the rectangle written as one grey 16-bit pixel.
#include "TravObject.h"
#include "TravTone.h"

namespace trav {

namespace {

void StoreLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// The caller must have put the record's own size in its first two bytes; the grid size is written
// back even when the grant is then refused.
long InitStatistics(Object& o, uint8_t* result, void** errorOut) {
  if (!result || Load16(result) != kResultSize) {
    *errorOut = const_cast<char*>("no set-up result record");
    return kMessage;
  }
  const Block& s = o.setup.source;
  const uint64_t rw = static_cast<uint64_t>(s.Width());
  // Rounds up so that a partial cell at the edge still gets a pixel: a width of 33 gives 48 / 16 =
  // 3 cells.
  o.statsWidth = static_cast<uint32_t>((s.Width() + kCell - 1) / kCell);
  o.statsHeight = static_cast<uint32_t>((s.Height() + kCell - 1) / kCell);
  StoreLe32(result + kResWidth, o.statsWidth);
  StoreLe32(result + kResHeight, o.statsHeight);
  o.statsRecord = nullptr;
  // These are the sizes that BeginStatistics allocates; a buffer added or enlarged there must be
  // counted here too, or the grant may run short.
  const uint64_t bytes = uint64_t(kLogTableSize) * 2 + 3 * rw * 2 + uint64_t(o.statsWidth) * 4 + o.statsWidth * 2ull;
  return RequestGrant(o, bytes, errorOut);
}

long BeginStatistics(Object& o, void** errorOut) {
  const Block& s = o.setup.source;
  long status;
  if ((status = o.memory.Allocate(o.logTable, uint64_t(kLogTableSize) * 2, errorOut)) != kOk) return status;
  if ((status = o.memory.Allocate(o.planes, 3ull * s.Width() * 2, errorOut)) != kOk) return status;
  // Allocate zeroes the sums, and the first row of cells relies on that.
  if ((status = o.memory.Allocate(o.sums, uint64_t(o.statsWidth) * 4, errorOut)) != kOk) return status;
  if ((status = o.memory.Allocate(o.row, uint64_t(o.statsWidth) * 2, errorOut)) != kOk) return status;
  FillLogTable(o.logTable.As<uint16_t>());
  o.position = 0;
  o.total = s.Height();
  return kOk;
}

// Position and partial sums live in the object, so a call may stop in the middle of a cell and the
// next one carries on.
long ProcessStatistics(Object& o, long steps, void** errorOut) {
  const Block& s = o.setup.source;
  const long rw = s.Width();
  const uint16_t* logTable = o.logTable.As<uint16_t>();
  uint16_t* planes = o.planes.As<uint16_t>();
  uint32_t* sums = o.sums.As<uint32_t>();
  uint16_t* row = o.row.As<uint16_t>();
  for (long n = 0; n < steps && o.position < o.total; ++n) {
    const long y = s.top + o.position;
    const long rect[4] = {s.right, s.left, y, y + 1};
    if (void* err = o.setup.read(rect, planes, s.record)) {
      *errorOut = err;
      return kCallbackFailed;
    }
    const uint16_t* r = planes;
    const uint16_t* g = planes + rw;
    const uint16_t* b = planes + 2 * rw;
    // A full cell adds at most 256 values of 65535, which fits 32 bits.
    for (long x = 0; x < rw; ++x) sums[x / kCell] += logTable[Luminance(r[x], g[x], b[x])];
    ++o.position;
    // Rows gathered in the current cell, 1 to 16. With 20 source rows, row 16 closes the first
    // cell row, and row 20 closes the second with inCell 4.
    const long inCell = (o.position - 1) % kCell + 1;
    if (inCell == kCell || o.position == o.total) {
      const long cellRow = (o.position - 1) / kCell;
      for (uint32_t cx = 0; cx < o.statsWidth; ++cx) {
        // The last cell may be narrower: at a width of 33, cell 2 has one column, so its mean is
        // taken over the pixels really present.
        const long columns = rw - long(cx) * kCell < long(kCell) ? rw - long(cx) * kCell : long(kCell);
        const uint32_t count = static_cast<uint32_t>(columns * inCell);
        row[cx] = static_cast<uint16_t>((sums[cx] + count / 2) / count);
        sums[cx] = 0;
      }
      const long out[4] = {long(o.statsWidth), 0, cellRow, cellRow + 1};
      if (void* err = o.setup.write(out, row, o.statsRecord)) {
        *errorOut = err;
        return kCallbackFailed;
      }
    }
  }
  return kOk;
}

}  // namespace trav
