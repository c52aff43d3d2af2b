// The analysis passes of the dust process that find the shadows and the
// texture: the 8-bit luminance of the whole image and the fit of the map to
// it (state 5), spot classes (state 6) and texture flags (state 7).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devfilters/dust/CDustMapSampler.h"
#include "devfilters/dust/CDustProcess.h"
#include "devfilters/dust/CDustRowReader.h"
#include "devfilters/dust/ZrDustBuffers.h"
#include "devfilters/dust/ZrDustErrors.h"
#include "devfilters/dust/ZrDustGeometry.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kSlots = 4;
const long kSpotMargin = 7;      // the largest disc's half size
const long kFlagMargin = 13;     // stage 1 is needed 5 + 8 pixels beyond the tile
const long kVoteMargin = 5;      // stage 2 is needed 5 pixels beyond the tile
const long kRingReach = 73;      // the farthest ring point

// Luminance a pixel needs for its class to stay, by class.
const uint16_t kClassThreshold[8] = {65535, 6682, 2570, 2056, 1028, 514, 0, 0};

// Half widths of the disc rows, top to bottom, of classes 5, 4, 3 and 2.
const int kDisc5[15] = {2, 4, 5, 6, 6, 7, 7, 7, 7, 7, 6, 6, 5, 4, 2};
const int kDisc4[11] = {2, 3, 4, 5, 5, 5, 5, 5, 4, 3, 2};
const int kDisc3[7] = {1, 2, 3, 3, 3, 2, 1};
const int kDisc2[3] = {1, 1, 1};

// Column patterns of the disc test: for a column dx from the centre, one
// bit per row of the 15-row window (bit k is row offset k - 7) in a 16-bit
// field per class (5, 4, 3, 2 from the low field up) where the disc of that
// class covers (dx, row).
struct DiscPatterns {
  // Indexed by dx + 7. SpotTile ANDs each entry with the word of the column at that distance, so
  // both must use the same bit layout.
  uint64_t p[15];
  DiscPatterns() : p() {
    const int* discs[4] = {kDisc5, kDisc4, kDisc3, kDisc2};
    const int rows[4] = {15, 11, 7, 3};
    for (int f = 0; f < 4; ++f) {
      const int half = rows[f] / 2;
      for (int k = 0; k < rows[f]; ++k) {
        // Centres the disc's rows on bit 7 of its field. For class 3, f is 2 and half is 3, so the
        // top row (k = 0) gets bit 32 + 4 = 36, and its half width of 1 sets that bit in p[6],
        // p[7] and p[8].
        const int bit = 16 * f + (7 - half + k);
        for (int dx = -discs[f][k]; dx <= discs[f][k]; ++dx) p[dx + 7] |= uint64_t(1) << bit;
      }
    }
  }
};

// The 24 neighbours of the local difference and the 7 contrast rings.
struct Offset {
  int dx, dy;
};
const Offset kNeighbours[24] = {{-3, 0}, {-1, 0}, {1, 0},  {3, 0},  {-2, -1}, {-1, -1}, {0, -1}, {1, -1},
                                {2, -1}, {-2, 1}, {-1, 1}, {0, 1},  {1, 1},   {2, 1},   {-1, -2}, {1, -2},
                                {-1, 2}, {1, 2},  {-3, -3}, {0, -3}, {3, -3}, {-3, 3},  {0, 3},   {3, 3}};
const Offset kRings[7][8] = {
    {{-7, -13}, {7, -13}, {-13, -7}, {13, -7}, {-13, 7}, {13, 7}, {-7, 13}, {7, 13}},
    {{-21, -21}, {0, -21}, {21, -21}, {-21, 0}, {21, 0}, {-21, 21}, {0, 21}, {21, 21}},
    {{-16, -33}, {16, -33}, {-33, -16}, {33, -16}, {-33, 16}, {33, 16}, {-16, 33}, {16, 33}},
    {{-43, -43}, {0, -43}, {43, -43}, {-43, 0}, {43, 0}, {-43, 43}, {0, 43}, {43, 43}},
    {{-27, -53}, {27, -53}, {-53, -27}, {53, -27}, {-53, 27}, {53, 27}, {-27, 53}, {27, 53}},
    {{-63, -63}, {0, -63}, {63, -63}, {-63, 0}, {63, 0}, {-63, 63}, {0, 63}, {63, 63}},
    {{-36, -73}, {36, -73}, {-73, -36}, {73, -36}, {-73, 36}, {73, 36}, {-36, 73}, {36, 73}}};
// The groups hold 2, 2 and 3 rings. The factors in the tests of StageOne count these rings, so the
// two must change together.
const int kRingGroup[7] = {0, 0, 1, 1, 2, 2, 2};
// The majority-vote points of stage 2.
const Offset kVote[8] = {{-6, -6}, {6, -6}, {0, -8}, {0, 8}, {8, 0}, {-6, 6}, {-8, 0}, {6, 6}};

// A point of the stage-1 patterns with its offset in the luminance buffer.
struct Point {
  int dx, dy;
  long offset;
};

// The stage-1 difference flags of a pixel of luminance c, its pattern
// points read through read.
template <class Read>
inline uint8_t StageOne(long c, long T, const Point (&neighbours)[24], const Point (&rings)[7][8], const Read& read) {
  // Adds absolute differences, so that a brighter and a darker neighbour do not cancel each other.
  long sum = 0;
  for (int k = 0; k < 24; ++k) {
    const long q = read(neighbours[k]);
    sum += q > c ? q - c : c - q;
  }
  const long D = sum / 24;
  long G[3] = {0, 0, 0};
  for (int g = 0; g < 7; ++g) {
    long s = 0;
    for (int k = 0; k < 8; ++k) s += read(rings[g][k]);
    // Comparing 8 * c with the ring's sum avoids rounding the ring's mean first: c = 100 and s =
    // 760 give |800 - 760| / 8 = 5. Unlike in D, bright and dark points of one ring can cancel
    // here.
    G[kRingGroup[g]] += std::labs(8 * c - s) / 8;
  }
  uint8_t f = 0;
  // Each limit n * T + n - 1 asks whether the truncated mean of n terms exceeds T: n is 7 for all
  // rings, 4 for the two inner groups, and 3 for the two rings of group 0 plus D. With T = 4 the
  // first test needs a sum of at least 35.
  if (G[0] + G[1] + G[2] > 7 * T + 6) f |= 0x08;
  if (G[0] + G[1] > 4 * T + 3) f |= 0x04;
  if (G[0] + D > 3 * T + 2) f |= 0x02;
  // Both bits start out equal. TextureTile later clears 0x01 inside spots but leaves 0x80, and its
  // last stage reads the pair to tell the cases apart.
  if (D > T) f |= 0x81;
  return f;
}

// Reflects v into [0, n) without repeating the edge, as often as needed.
long Mirror(long v, long n) {
  if (v >= 0 && v < n) return v;
  // A single row or column would make the period 0 and the modulo below undefined.
  if (n == 1) return 0;
  const long period = 2 * (n - 1);
  // The remainder keeps the sign of v, hence the correction. With n = 4 the period is 6: v = -1
  // becomes 5 and then 1, v = 4 gives 6 - 4 = 2, and v = 7 gives 1.
  long m = v % period;
  if (m < 0) m += period;
  return m >= n ? period - m : m;
}

// The 8-bit luminance of the whole image, read at positions mirrored back
// into it through tables of the rows' and columns' mirrored offsets.
struct LumaView {
  const uint8_t* data;
  long width, height, stride;
  long reach;                       // how far outside a position may lie
  std::vector<long> rows, columns;  // offsets of positions -reach .. size + reach - 1
  void Build() {
    // Has to run before At. Row entries already include the stride, and both tables are shifted by
    // reach because positions start at -reach.
    rows.resize(static_cast<size_t>(height + 2 * reach));
    columns.resize(static_cast<size_t>(width + 2 * reach));
    for (long y = -reach; y < height + reach; ++y) rows[static_cast<size_t>(y + reach)] = Mirror(y, height) * stride;
    for (long x = -reach; x < width + reach; ++x) columns[static_cast<size_t>(x + reach)] = Mirror(x, width);
  }
  long At(long x, long y) const {
    return data[rows[static_cast<size_t>(y + reach)] + columns[static_cast<size_t>(x + reach)]];
  }
};

}  // namespace

// Looks up the difference above which a pixel counts as textured: sharpening and quality choose
// the row, ISO the column, and two models add a constant. Model 260 at ISO 400 with sharpening 5
// and quality factor 20 takes row 2 + 4 = 6, column 4, value 5, and returns 5 + 3 = 8.
long CFltDust::CDustProcess::TextureThreshold(long model, long iso, long sharpening, long qualityFactor,
                                              bool sensorOriented) {
  static const uint8_t kBase[8][16] = {
      {3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 6, 6, 7, 9, 12, 4}, {4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 9, 12, 5},
      {5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7, 7, 9, 12, 6}, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 9, 12, 6},
      {3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 7, 11, 4}, {4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 7, 11, 4},
      {4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 7, 11, 5}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 7, 11, 5}};
  static const uint8_t k259[8][15] = {
      {3, 3, 4, 4, 4, 4, 5, 5, 5, 6, 6, 7, 9, 12, 4}, {4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 9, 12, 5},
      {5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7, 9, 12, 6}, {6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 9, 12, 6},
      {3, 3, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 7, 11, 4}, {4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 7, 11, 4},
      {4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 7, 11, 5}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 7, 11, 5}};
  static const long kIsos[15] = {200, 250, 280, 320, 400, 500, 570, 630, 800, 1010, 1130, 1270, 1600, -1, -2};
  static const long kIsos259[14] = {125, 140, 160, 200, 250, 280, 320, 400, 500, 570, 630, 800, -1, -2};
  long row = 0;
  // SpotTile passes m_bLinear for this flag; when it is set, sharpening and quality are ignored
  // and row 0 applies.
  if (!sensorOriented) {
    switch (sharpening) {
      case 1:
      case 2:
      case 4: row = 1; break;
      case 5: row = 2; break;
      case 3: row = 3; break;
      default: row = 0; break;
    }
    if (qualityFactor > 15) row += 4;
  }
  const bool is259 = model == 259;
  const long* isos = is259 ? kIsos259 : kIsos;
  const long count = is259 ? 14 : 15;
  // An ISO that is not listed keeps this index, the extra last column, so each table needs one
  // column more than its ISO list.
  long column = count;
  for (long i = 0; i < count; ++i)
    if (isos[i] == iso) {
      column = i;
      break;
    }
  if (is259) return k259[row][column];
  const long add = model == 260 ? 3 : model == 1025 ? 1 : 0;
  return kBase[row][column] + add;
}

// Yields the step in the map per image pixel. For equal shapes near 1.5:1 it snaps width /
// mapWidth to the nearest of 3/4, 1 and 4/3 and returns the reciprocal, a tie going to 1; two wide
// shapes get 1 whatever their sizes.
void CFltDust::CDustProcess::FitScales(long mapWidth, long mapHeight, long width, long height, double* sx, double* sy) {
  const double am = static_cast<double>(mapWidth) / mapHeight;
  const double ai = static_cast<double>(width) / height;
  const double s = static_cast<double>(width) / mapWidth;
  // Ratios above 2.25 count as wide; exactly 2.25 does not.
  auto wide = [](double a) { return std::fabs(a - 3.0) < std::fabs(a - 1.5); };
  const bool mapWide = wide(am), imageWide = wide(ai);
  if (!mapWide && !imageWide) {
    const double d75 = std::fabs(s - 0.75), d1 = std::fabs(s - 1.0), d43 = std::fabs(s - 4.0 / 3.0);
    if (d75 < d1 && d75 < d43) {
      *sx = *sy = 4.0 / 3.0;
    } else if (d43 < d1 && d43 < d75) {
      *sx = *sy = 0.75;
    } else {
      *sx = *sy = 1.0;
    }
  } else if (mapWide && !imageWide) {
    // A wide map has half the height for the same width, so the vertical step is half the
    // horizontal one. A 3000 x 1000 map under a 3000 x 2000 image gives 1 and 0.5: 2000 image rows
    // cover 1000 map rows.
    const bool small = std::fabs(s - 0.75) < std::fabs(s - 1.0);
    *sx = small ? 4.0 / 3.0 : 1.0;
    *sy = small ? 2.0 / 3.0 : 0.5;
  } else if (!mapWide && imageWide) {
    // The reverse case doubles the vertical step: a 3000 x 2000 map and a 3000 x 1000 image give 1
    // and 2.
    const bool large = std::fabs(s - 4.0 / 3.0) < std::fabs(s - 1.0);
    *sx = large ? 0.75 : 1.0;
    *sy = large ? 1.5 : 2.0;
  } else {
    *sx = *sy = 1.0;
  }
}

// Handles a full row of tiles per call, as the result is one plain buffer. The walk's index must
// stand at the start of a tile row, which stepping by m_across preserves.
IPlavexError* CFltDust::CDustProcess::ReduceBand(long* done, long* total) {
  long column = 0, row = 0;
  m_walk.Current(&column, &row);
  const long tile = m_walk.m_tileSize;
  const long top = row * tile;
  const long bottom = top + tile < m_nHeight ? top + tile : m_nHeight;
  std::vector<uint16_t> band;
  IPlavexError* err = zrdust::SizeBuffer(&band, static_cast<int64_t>(bottom - top) * m_nWidth);
  if (err) return err;
  const PlavexRect rect = {0, top, m_nWidth, bottom};
  if ((err = m_pLuminance->GetData(band.data(), m_nWidth * 2, rect)) != nullptr) return DUST_ADD(err);
  const uint8_t* root = m_rootTable.data();
  for (long y = top; y < bottom; ++y) {
    const uint16_t* in = band.data() + (y - top) * m_nWidth;
    uint8_t* out = m_luma8.GetData() + static_cast<int64_t>(y) * m_nStride;
    for (long x = 0; x < m_nWidth; ++x) out[x] = root[in[x]];
  }
  m_walk.m_index += m_walk.m_across;
  if (!PassProgress(done, total)) return nullptr;
  // The spot classes read the map fitted to the image.
  FitScales(m_nMapWidth, m_nMapHeight, m_nWidth, m_nHeight, &m_dScaleX, &m_dScaleY);
  try {
    // Entry i belongs to image column i - kSpotMargin. SpotTile therefore starts at entry r.left
    // to sample from column r.left - 7 on.
    zrdust::BuildCoordinateTable(&m_xTable, m_nWidth + 2 * kSpotMargin, m_dScaleX, m_nMapWidth);
    zrdust::BuildCoordinateTable(&m_yTable, m_nHeight + 2 * kSpotMargin, m_dScaleY, m_nMapHeight);
  } catch (const std::bad_alloc&) {
    return DUST_FAIL(zrerr::kOutOfMemory);
  }
  return NextPass(kStateSpots, &m_pSpots);
}

// Gives each pixel the highest class from 5 down to 2 whose disc, centred on it, touches a raw
// sample of that class. One 64-bit word per column holds the 15 window rows for all four classes,
// so a pixel costs 15 ANDs instead of a visit to each sample under the discs. Needs the coordinate
// tables ReduceBand builds at its end.
IPlavexError* CFltDust::CDustProcess::SpotTile(long* done, long* total) {
  static const DiscPatterns patterns;
  const uint8_t* classOf = zrdust::SpotClassTable();
  IPlavexError* err = m_walk.WriteTile(m_pSpots, [&](const PlavexRect& r, uint8_t* data, long rowBytes) -> IPlavexError* {
    const long tw = r.right - r.left, th = r.bottom - r.top;
    const long ww = tw + 2 * kSpotMargin, wh = th + 2 * kSpotMargin;
    std::vector<uint8_t> raw, map;
    std::vector<uint16_t> lum;
    std::vector<uint64_t> words;
    IPlavexError* e = zrdust::SizeBuffer(&raw, static_cast<int64_t>(ww) * wh);
    if (!e) e = zrdust::SizeBuffer(&map, ww);
    if (!e) e = zrdust::SizeBuffer(&words, ww);
    if (!e)
      e = CDustRowReader::ReadPlane(m_pLuminance, r.left - kSpotMargin, r.top - kSpotMargin, r.right + kSpotMargin,
                    r.bottom + kSpotMargin, CSourcePixelCursor::kEdgeClamp, kSlots, &lum);
    if (e) return e;
    // Raw classes over the tile widened by the largest disc.
    CDustMapSampler sampler(m_pCurrentMap, m_xTable.data() + r.left, ww);
    for (long j = 0; j < wh; ++j) {
      if ((e = sampler.SampleRow(m_yTable[static_cast<size_t>(r.top + j)], map.data())) != nullptr) return e;
      uint8_t* out = raw.data() + j * ww;
      const uint16_t* l = lum.data() + j * ww;
      for (long i = 0; i < ww; ++i) {
        const uint8_t c = classOf[map[static_cast<size_t>(i)]];
        out[i] = kClassThreshold[c] < l[i] ? c : 0;
      }
    }
    // Per column, one bit per window row and class; the window slides down
    // one row per output row.
    auto addRow = [&](long j, int bit) {
      const uint8_t* in = raw.data() + j * ww;
      for (long i = 0; i < ww; ++i) {
        const uint8_t c = in[i];
        // Class 5 goes to the field at bit 0 and class 2 to the one at bit 48, as in DiscPatterns.
        // Class 1 has no disc and is taken from the pixel itself below.
        if (c >= 2) words[static_cast<size_t>(i)] |= uint64_t(1) << (16 * (5 - c) + bit);
      }
    };
    for (long k = 0; k < 15 && k < wh; ++k) addRow(k, static_cast<int>(k));
    for (long y = 0; y < th; ++y) {
      if (y > 0) {
        // The shift pushes bit 0 of a field into bit 15 of the field below. Without the mask, a
        // class 4 sample would show up in the class 5 window one row later.
        for (long i = 0; i < ww; ++i) words[static_cast<size_t>(i)] = (words[static_cast<size_t>(i)] >> 1) & 0x7FFF7FFF7FFF7FFFull;
        // For y = 1 the window covers raw rows 1 to 15, so row 15 enters at bit 14.
        addRow(y + 14, 14);
      }
      uint8_t* out = data + y * rowBytes;
      const uint8_t* own = raw.data() + (y + kSpotMargin) * ww + kSpotMargin;
      for (long x = 0; x < tw; ++x) {
        uint64_t hit = 0;
        // Word x belongs to image column r.left + x - 7, which makes dx = 7 the pixel's own
        // column.
        const uint64_t* w = words.data() + x;
        for (int dx = 0; dx < 15; ++dx) hit |= w[dx] & patterns.p[dx];
        uint8_t c = 0;
        // Testing from the highest class down lets the larger disc win where discs overlap.
        if (hit & 0xFFFFull)
          c = 5;
        else if (hit & 0xFFFF0000ull)
          c = 4;
        else if (hit & 0xFFFF00000000ull)
          c = 3;
        else if (hit & 0xFFFF000000000000ull)
          c = 2;
        else if (own[x] == 1)
          c = 1;
        out[x] = c;
      }
    }
    return nullptr;
  });
  if (err || !PassProgress(done, total)) return err;
  m_nThreshold = TextureThreshold(m_nModel, m_nIso, m_nSharpening, m_nQualityFactor, m_bLinear);
  return NextPass(kStateTexture, &m_pFlags);
}

// Turns luminance and spot classes into flags in three stages on shrinking margins: 13 pixels,
// then 5, then none. Bits 0x01 to 0x08 stand for texture judged over growing distances, and 0x80
// ends up on certain spot pixels only.
IPlavexError* CFltDust::CDustProcess::TextureTile(long* done, long* total) {
  LumaView u = {m_luma8.GetData(), m_nWidth, m_nHeight, m_nStride, kRingReach + kFlagMargin, {}, {}};
  try {
    u.Build();
  } catch (const std::bad_alloc&) {
    return DUST_FAIL(zrerr::kOutOfMemory);
  }
  const long T = m_nThreshold;
  IPlavexError* err = m_walk.WriteTile(m_pFlags, [&](const PlavexRect& r, uint8_t* data, long rowBytes) -> IPlavexError* {
    const long m1 = kFlagMargin, m2 = kVoteMargin;
    const long w1 = r.right - r.left + 2 * m1, h1 = r.bottom - r.top + 2 * m1;
    const long w2 = r.right - r.left + 2 * m2, h2 = r.bottom - r.top + 2 * m2;
    std::vector<uint16_t> lum;
    std::vector<uint8_t> classes, f1, f2, hor;
    IPlavexError* e = CDustRowReader::ReadPlane(m_pLuminance, r.left - m1, r.top - m1, r.right + m1, r.bottom + m1,
                                                CSourcePixelCursor::kEdgeClamp, kSlots, &lum);
    if (!e)
      e = CDustRowReader::ReadPlane(m_pSpots, r.left - m1, r.top - m1, r.right + m1, r.bottom + m1, CSourcePixelCursor::kEdgeClamp, kSlots, &classes);
    if (!e) e = zrdust::SizeBuffer(&f1, static_cast<int64_t>(w1) * h1);
    if (!e) e = zrdust::SizeBuffer(&f2, static_cast<int64_t>(w2) * h2);
    if (!e) e = zrdust::SizeBuffer(&hor, static_cast<int64_t>(r.right - r.left) * h2);
    if (e) return e;

    // Stage 1: local difference and contrast at three scales.
    Point neighbours[24], rings[7][8];
    for (int k = 0; k < 24; ++k) neighbours[k] = {kNeighbours[k].dx, kNeighbours[k].dy, kNeighbours[k].dy * u.stride + kNeighbours[k].dx};
    for (int g = 0; g < 7; ++g)
      for (int k = 0; k < 8; ++k) rings[g][k] = {kRings[g][k].dx, kRings[g][k].dy, kRings[g][k].dy * u.stride + kRings[g][k].dx};
    for (long j = 0; j < h1; ++j) {
      const long y = r.top - m1 + j;
      for (long i = 0; i < w1; ++i) {
        const long x = r.left - m1 + i;
        const long at = j * w1 + i;
        uint8_t f;
        if (x < 0 || y < 0 || x >= u.width || y >= u.height) {
          // Positions beyond the image count as textured at each scale, unless the clamped class
          // clears the low bits below.
          f = 0x8F;
        } else {
          const uint8_t* p = u.data + y * u.stride + x;
          // Plain offsets are allowed only where the farthest ring point lies inside on all four
          // sides; nearer the border the points are mirrored.
          if (x >= kRingReach && y >= kRingReach && x < u.width - kRingReach && y < u.height - kRingReach)
            f = StageOne(*p, T, neighbours, rings, [p](const Point& q) -> long { return p[q.offset]; });
          else
            f = StageOne(*p, T, neighbours, rings, [&u, x, y](const Point& q) { return u.At(x + q.dx, y + q.dy); });
          // Dark pixels get the four low bits whatever their differences; 0x80 stays as StageOne
          // left it.
          if (lum[static_cast<size_t>(at)] < 1800) f |= 0x0F;
        }
        // Inside a spot the difference may come from the spot itself, so the low bits go and only
        // the votes of stage 2 can bring them back. Bit 0x80 still records the local result.
        if (classes[static_cast<size_t>(at)] >= 2) f &= 0x80;
        f1[static_cast<size_t>(at)] = f;
      }
    }
    // Stage 2: a bit a majority of the eight points at distance 8 has.
    for (long j = 0; j < h2; ++j) {
      for (long i = 0; i < w2; ++i) {
        // The margins differ by 8 pixels, just the reach of the farthest vote point, so c needs no
        // bounds test.
        const uint8_t* c = f1.data() + (j + m1 - m2) * w1 + (i + m1 - m2);
        int votes[4] = {0, 0, 0, 0};
        for (const Offset& o : kVote) {
          const uint8_t v = c[o.dy * w1 + o.dx];
          for (int b = 0; b < 4; ++b) votes[b] += (v >> b) & 1;
        }
        // Votes only add bits. A spot pixel left with 0x80 becomes 0x81 if five of its eight
        // points carry 0x01; with four it stays 0x80.
        uint8_t f = *c;
        for (int b = 0; b < 4; ++b)
          if (votes[b] >= 5) f |= static_cast<uint8_t>(1 << b);
        f2[static_cast<size_t>(j * w2 + i)] = f;
      }
    }
    // Stage 3: bits 0x01 and 0x02 over 7 x 7, 0x04 over 9 x 9, 0x08 over
    // 11 x 11, as row ORs then column ORs.
    const long tw = r.right - r.left;
    // Includes the 5 rows above and below the tile, which the column pass reads.
    for (long j = 0; j < h2; ++j) {
      const uint8_t* row = f2.data() + j * w2 + m2;
      for (long x = 0; x < tw; ++x) {
        uint8_t acc = 0;
        for (long dx = -5; dx <= 5; ++dx) {
          const long a = dx < 0 ? -dx : dx;
          // Masking by distance runs three window sizes in one loop: up to 3 pixels away all four
          // bits count, at 4 only 0x04 and 0x08, at 5 only 0x08. It also keeps 0x80 from
          // spreading.
          acc |= row[x + dx] & (a <= 3 ? 0x0F : a == 4 ? 0x0C : 0x08);
        }
        hor[static_cast<size_t>(j * tw + x)] = acc;
      }
    }
    for (long y = 0; y < r.bottom - r.top; ++y) {
      uint8_t* out = data + y * rowBytes;
      for (long x = 0; x < tw; ++x) {
        uint8_t acc = 0;
        for (long dy = -5; dy <= 5; ++dy) {
          const long a = dy < 0 ? -dy : dy;
          acc |= hor[static_cast<size_t>((y + m2 + dy) * tw + x)] & (a <= 3 ? 0x0F : a == 4 ? 0x0C : 0x08);
        }
        const uint8_t own = f2[static_cast<size_t>((y + m2) * w2 + x + m2)];
        const uint8_t cls = classes[static_cast<size_t>((y + m1) * w1 + x + m1)];
        // Marks a spot pixel whose local difference exceeded the threshold while the votes around
        // it did not confirm texture. It reads the pixel's stage 2 value, because acc already
        // mixes in the neighbours.
        if (cls >= 2 && (own & 0x80) && !(own & 0x01)) acc |= 0x80;
        out[x] = acc;
      }
    }
    return nullptr;
  });
  if (err || !PassProgress(done, total)) return err;
  return NextPass(kStateRepair, &m_pLevels);
}
