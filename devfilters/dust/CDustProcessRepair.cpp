// The analysis passes of the dust process that decide the correction:
// repair levels (state 8), the texture mask (state 9) and the gain map
// (state 10).
#include <cmath>
#include <vector>

#include "devfilters/dust/CDustProcess.h"
#include "devfilters/dust/CDustRowReader.h"
#include "devfilters/dust/ZrDustBuffers.h"
#include "devfilters/dust/ZrDustErrors.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kSlots = 4;
const long kLumaSlots = 9;

// Repair level by the low four texture flags: 4 minus the set bits counted
// down from 0x08 to the first clear one.
const uint8_t kRepairLevel[16] = {4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 1, 0};

// The 44 points of the texture ring, at distance about 8.
struct Point {
  int dx, dy;
};
// The constructor adds 2 x (7 + 8) + 2 x 7 = 44 distinct offsets, which fills p exactly. No offset
// goes beyond 8 in either direction, and MaskTile's border of 8 pixels relies on that.
struct TextureRing {
  Point p[44];
  int n = 0;
  TextureRing() {
    auto add = [this](int dx, int dy) { p[n++] = {dx, dy}; };
    for (int s = -1; s <= 1; s += 2) {
      for (int dx = -3; dx <= 3; ++dx) add(dx, 8 * s);
      for (int k = 4; k <= 7; ++k) {
        add(-k, (11 - k) * s);
        add(k, (11 - k) * s);
      }
    }
    for (int dy = -3; dy <= 3; ++dy) {
      add(-8, dy);
      add(8, dy);
    }
  }
};


}  // namespace

// The caller must supply level readable pixels on each side of centre. With level 1, a pixel of
// 900 among eight of 1000 gives 9 x 900 / 8900 x 128 = 116.49, stored as 116.
uint8_t CFltDust::CDustProcess::GainOfPixel(long level, const uint16_t* centre, long stride) {
  if (level <= 0) return 128;
  // The ratio of the pixel to the mean of its (2L + 1)^2 square.
  const long n = (2 * level + 1) * (2 * level + 1);
  long sum = 0;
  for (long dy = -level; dy <= level; ++dy)
    for (long dx = -level; dx <= level; ++dx) sum += centre[dy * stride + dx];
  // The 0.001 here and in the numerator keeps an all-black square from dividing zero by zero: the
  // ratio becomes 1 and the gain 128.
  const double s = 0.001 + static_cast<double>(sum);
  const double g = std::floor((n * static_cast<double>(*centre) + 0.001) / s * 128 + 0.5);
  // The cap comes before the cast because a bright pixel in a dark square can give a ratio far
  // above what 8 bits hold.
  return static_cast<uint8_t>(g >= 128 ? 128 : g);
}

uint8_t CFltDust::CDustProcess::SmoothedGain(const uint8_t* g, long stride, bool masked) {
  if (masked) return 128;
  // A strong correction is kept because averaging would dilute it: 80 among eight gains of 128
  // would become 122.
  if (*g <= 90) return *g;
  const long sum = g[-stride - 1] + g[-stride] + g[-stride + 1] + g[-1] + g[0] + g[1] + g[stride - 1] + g[stride] +
                   g[stride + 1];
  return static_cast<uint8_t>(static_cast<long>(sum * (1.0 / 9.0)));
}

// Slides a window sum of the spot classes over the tile, first down the columns and then along the
// row, so the work per pixel does not grow with the window. A pixel gets a level only if a nonzero
// spot class lies in the window centred on it.
IPlavexError* CFltDust::CDustProcess::RepairTile(long* done, long* total) {
  // The repair window: 7 x 7, 11 x 5 for the camera with the oblong pixels.
  const long hx = m_nModel == 259 ? 5 : 3;
  const long hy = m_nModel == 259 ? 2 : 3;
  IPlavexError* err = m_walk.WriteTile(m_pLevels, [&](const PlavexRect& r, uint8_t* data, long rowBytes) -> IPlavexError* {
    const long tw = r.right - r.left, th = r.bottom - r.top;
    const long ww = tw + 2 * hx;
    std::vector<uint8_t> spots, flags;
    std::vector<uint32_t> columns;
    // The border lets pixels at the tile's edge see spots in neighbouring tiles. The flags are
    // read without one, so they are indexed by tw and the spots by ww.
    IPlavexError* e = CDustRowReader::ReadPlane(m_pSpots, r.left - hx, r.top - hy, r.right + hx, r.bottom + hy,
                                CSourcePixelCursor::kEdgeMirror, kSlots, &spots);
    if (!e) e = CDustRowReader::ReadPlane(m_pFlags, r.left, r.top, r.right, r.bottom, CSourcePixelCursor::kEdgeClamp, kSlots, &flags);
    if (!e) e = zrdust::SizeBuffer(&columns, ww);
    if (e) return e;
    for (long x = 0; x < ww; ++x) {
      uint32_t s = 0;
      for (long k = 0; k <= 2 * hy; ++k) s += spots[static_cast<size_t>(k * ww + x)];
      columns[static_cast<size_t>(x)] = s;
    }
    for (long y = 0; y < th; ++y) {
      // Moving down a row adds the row that enters and subtracts the one that leaves. A negative
      // difference wraps in 32 bits and the addition wraps it back: 5 + (0 - 2) gives 3.
      if (y > 0)
        for (long x = 0; x < ww; ++x)
          columns[static_cast<size_t>(x)] += spots[static_cast<size_t>((y + 2 * hy) * ww + x)] -
                                              static_cast<uint32_t>(spots[static_cast<size_t>((y - 1) * ww + x)]);
      uint8_t* out = data + y * rowBytes;
      uint32_t s = 0;
      for (long k = 0; k <= 2 * hx; ++k) s += columns[static_cast<size_t>(k)];
      for (long x = 0; x < tw; ++x) {
        if (x > 0) s += columns[static_cast<size_t>(x + 2 * hx)] - columns[static_cast<size_t>(x - 1)];
        // Flags 0x0C near a spot give level 2, a 5 x 5 square in GainOfPixel. Level 0 makes the
        // gain 128, so low flags of 0x0F prevent a correction even beside a spot.
        out[x] = s > 0 ? kRepairLevel[flags[static_cast<size_t>(y * tw + x)] & 15] : 0;
      }
    }
    return nullptr;
  });
  if (err || !PassProgress(done, total)) return err;
  return NextPass(kStateMask, &m_pMask);
}

// Masks a pixel that has flag 0x80 when at least 4 of its 44 ring points have flag 0x01;
// SmoothedGain then leaves it at 128.
IPlavexError* CFltDust::CDustProcess::MaskTile(long* done, long* total) {
  static const TextureRing ring;
  const long m = 8;
  IPlavexError* err = m_walk.WriteTile(m_pMask, [&](const PlavexRect& r, uint8_t* data, long rowBytes) -> IPlavexError* {
    const long tw = r.right - r.left, ww = tw + 2 * m;
    std::vector<uint8_t> flags;
    IPlavexError* e = CDustRowReader::ReadPlane(m_pFlags, r.left - m, r.top - m, r.right + m, r.bottom + m,
                                CSourcePixelCursor::kEdgeMirror, kSlots, &flags);
    if (e) return e;
    for (long y = 0; y < r.bottom - r.top; ++y) {
      uint8_t* out = data + y * rowBytes;
      // row points past the border at the tile's own pixels, so negative ring offsets stay inside
      // the buffer.
      const uint8_t* row = flags.data() + (y + m) * ww + m;
      for (long x = 0; x < tw; ++x) {
        uint8_t v = 0;
        if (row[x] & 0x80) {
          int count = 0;
          for (int k = 0; k < ring.n; ++k) count += row[x + ring.p[k].dy * ww + ring.p[k].dx] & 1;
          v = count >= 4 ? 255 : 0;
        }
        out[x] = v;
      }
    }
    return nullptr;
  });
  if (err || !PassProgress(done, total)) return err;
  return NextPass(kStateGain, &m_pGainMap);
}

// Computes raw gains for the tile and a one-pixel border, then smooths them, so the 3 x 3 mean at
// a tile's edge has all its neighbours.
IPlavexError* CFltDust::CDustProcess::GainTile(long* done, long* total) {
  IPlavexError* err = m_walk.WriteTile(m_pGainMap, [&](const PlavexRect& r, uint8_t* data, long rowBytes) -> IPlavexError* {
    const long tw = r.right - r.left, th = r.bottom - r.top;
    // g is needed one pixel around the tile, its window four more.
    const long lm = 5, gw = tw + 2, gh = th + 2, lw = tw + 2 * lm;
    std::vector<uint16_t> lum;
    std::vector<uint8_t> levels, mask, g;
    IPlavexError* e = CDustRowReader::ReadPlane(m_pLuminance, r.left - lm, r.top - lm, r.right + lm, r.bottom + lm,
                                CSourcePixelCursor::kEdgeMirror, kLumaSlots, &lum);
    if (!e)
      e = CDustRowReader::ReadPlane(m_pLevels, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1, CSourcePixelCursor::kEdgeClamp, kSlots,
                    &levels);
    if (!e) e = CDustRowReader::ReadPlane(m_pMask, r.left, r.top, r.right, r.bottom, CSourcePixelCursor::kEdgeClamp, kSlots, &mask);
    if (!e) e = zrdust::SizeBuffer(&g, static_cast<int64_t>(gw) * gh);
    if (e) return e;
    for (long j = 0; j < gh; ++j) {
      for (long i = 0; i < gw; ++i) {
        // Entry (0, 0) of g is the pixel up and left of the tile, at (4, 4) in lum. A level 4
        // square there starts exactly at lum's first sample, so a higher level would need a larger
        // lm.
        const uint16_t* centre = lum.data() + (j + lm - 1) * lw + (i + lm - 1);
        g[static_cast<size_t>(j * gw + i)] = GainOfPixel(levels[static_cast<size_t>(j * gw + i)], centre, lw);
      }
    }
    for (long y = 0; y < th; ++y) {
      uint8_t* out = data + y * rowBytes;
      for (long x = 0; x < tw; ++x) {
        out[x] = SmoothedGain(g.data() + (y + 1) * gw + (x + 1), gw, mask[static_cast<size_t>(y * tw + x)] != 0);
      }
    }
    return nullptr;
  });
  if (err || !PassProgress(done, total)) return err;
  // The clean-up acts on the current step, so it must run before the state moves on to
  // compression.
  if ((err = CleanUp(false)) != nullptr) return err;
  m_nState = kStateStartCompress;
  return nullptr;
}
