/*
 * Turns profile and user curves into per-channel lookup tables and runs pixel rows through them.
 * BuildCurves works from the channel counts, spaces, path flags and profile curves already held in
 * the members, then picks the row routines that fit; ProcessRows refuses to run without them. Each
 * row is unpacked through the input tables into 16-bit working values, changed by the matrix, the
 * grid or a copy, and packed through the output tables. Lch data is converted to Lab just after
 * unpacking and back just before packing, using the shared tables.
 */
#include "color/engine/CZrcmTransform.h"

#include <cmath>
#include <cstring>
#include "color/engine/CZrcmGrid.h"
#include "color/engine/CZrcmProfile.h"
#include "color/engine/CZrcmSharedTable.h"
#include "color/engine/ZrcmColorMath.h"
#include "color/engine/ZrcmKernels.h"
#include "color/engine/ZrcmFixedPoint.h"
#include "framework/base/ZrFloor.h"

namespace {
constexpr uint32_t kSigLch = ZrcmSig('L', 'c', 'h', ' ');

// Copying through memcpy allows samples at odd addresses; the byte order is the machine's own.
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Rounding down keeps the result in the 0 to 1 turn for negative input too: -0.25 becomes 0.75.
double Frac(double v) { return v - ZrFloor(v); }

// The exact curves of the gammas 2.2 (563) and 1.8 (460), and plain powers.
double ForwardGamma(uint16_t e, double u) {
  // The exponent is u8.8, so 563 is about 2.2. Both special curves have a straight start of slope
  // 1/16, which meets the power part at the threshold and keeps the inverse from becoming
  // infinitely steep at black.
  if (e == 563)
    return u >= 0.053675662 ? std::pow(u, 2.22) * 0.9981564102468 + 0.0018435897532 : u * 0.0625;
  if (e == 460)
    return u >= 0.0154784267 ? std::pow(u, 1.807) * 0.999567961736986 + 0.000432038263014
                             : u * 0.0625;
  return std::pow(u, e / 256.0);
}

double InverseGamma(uint16_t e, double s) {
  // The thresholds are those of ForwardGamma divided by 16, the height of the straight part at its
  // end: 0.053675662 / 16 = 0.003354728875. Change both functions together or the round trip
  // breaks.
  if (e == 563)
    return s >= 0.003354728875
               ? std::pow((s - 0.0018435897532) * 1.001846994853987, 0.4504504504504504)
               : s * 16.0;
  if (e == 460)
    return s >= 0.00096740166875
               ? std::pow((s - 0.000432038263014) * 1.0004322250007525, 0.5534034311012729)
               : s * 16.0;
  // A zero exponent maps every input to 1 and has no inverse; returning 0 also avoids the division
  // below.
  if (e == 0) return 0.0;
  return std::pow(s, 256.0 / e);
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// A table of K >= 2 16-bit entries evaluated at u (0..1); periodic tables
// wrap and interpolate the shorter way round the circle.
double EvalProfileTable(const CZrcmBuffer<uint16_t>& t, double u, bool periodic) {
  const uint32_t K = t.Count();
  const uint16_t* d = t.Data();
  if (periodic) {
    // A periodic table has K intervals, the last one leading back to entry 0, while an open table
    // has K - 1.
    double p = Frac(u) * K;
    uint32_t i = static_cast<uint32_t>(p);
    // Frac(u) just below 1 can round up to K when multiplied.
    if (i >= K) i = K - 1;
    double f = p - i;
    // The difference is wrapped into -32768..32767. From 65000 to 500 it is 1036, a small step
    // over the seam, not -64500.
    int32_t diff = ((int32_t(d[(i + 1) % K]) - d[i] + 32768) & 65535) - 32768;
    return Frac((d[i] + diff * f) / 65536.0 + 1.0);
  }
  double p = Clamp01(u) * (K - 1);
  uint32_t i = static_cast<uint32_t>(p);
  // At u = 1 the index would be the last entry, with no right neighbour; stepping back one makes f
  // equal 1 and gives the same value.
  if (i > K - 2) i = K - 2;
  double f = p - i;
  return (d[i] + (double(d[i + 1]) - d[i]) * f) / 65535.0;
}

// One entry is enough on a circle because it is its own neighbour. An open curve needs two, since
// EvalUser computes E - 2 in unsigned arithmetic.
bool HasUserTable(const CZrcmUserCurve& c, bool periodic) {
  uint32_t n = c.table.Count();
  return c.table.HasStorage() && (periodic ? n >= 1 : n >= 2);
}

double EvalUser(const CZrcmUserCurve& c, double t, bool periodic) {
  const uint32_t E = c.table.Count();
  const uint16_t* U = c.table.Data();
  if (periodic) {
    const uint32_t b = c.bits ? c.bits : 16;
    const int64_t full = int64_t(1) << b, half = full / 2;
    double p = Frac(t) * E;
    uint32_t i = static_cast<uint32_t>(p);
    if (i >= E) i = E - 1;
    double f = p - i;
    // The second remainder is needed because % keeps the sign of a negative operand. With 10 bits,
    // going from 1000 to 20 gives 44, the short way through 1024.
    int64_t d = ((int64_t(U[(i + 1) % E]) - U[i] + half) % full + full) % full - half;
    return Frac((U[i] + d * f) / double(full) + 1.0);
  }
  // With 10 bits the divisor is 1023, so the top code reaches exactly 1. With bits at zero,
  // entries count as plain values and anything above 1 is clamped.
  const double maxValue = c.bits ? double((1u << c.bits) - 1) : 1.0;
  double p = Clamp01(t) * (E - 1);
  uint32_t i = static_cast<uint32_t>(p);
  if (i > E - 2) i = E - 2;
  double f = p - i;
  return Clamp01((U[i] + (double(U[i + 1]) - U[i]) * f) / maxValue);
}

bool SameTable(const CZrcmBuffer<uint16_t>& a, const CZrcmBuffer<uint16_t>& b) {
  const uint32_t n = a.Count();
  // Storage is compared before contents, so memcmp runs only when both tables have some.
  if (n != b.Count() || a.HasStorage() != b.HasStorage()) return false;
  return n == 0 || !a.HasStorage() || std::memcmp(a.Data(), b.Data(), n * sizeof(uint16_t)) == 0;
}

// Whether two channels' user curves give the same table: the kind and the
// bits only count where a table is there to apply.
bool SameUser(const CZrcmUserCurve& a, bool hasA, const CZrcmUserCurve& b, bool hasB) {
  if (hasA != hasB) return false;
  return !hasA || (a.kind == b.kind && a.bits == b.bits && SameTable(a.table, b.table));
}

uint16_t StoreClamped(double v, double maxValue) {
  // The negated test also sends NaN to 0 before the conversion to an integer.
  if (!(v > 0.0)) return 0;
  if (v > maxValue) v = maxValue;
  return zrcm::DoubleToU16(v);
}
}  // namespace

CZrcmTransform::CZrcmTransform() : m_fixedMatrix(32) {}

CZrcmTransform::~CZrcmTransform() {
  m_fixedMatrix.Unlock();
  delete m_grid;
  ReleaseLchTables(nullptr);
}

// The two spaces record which shared tables this object holds. Clearing them makes a second call
// harmless, and the counts must not be lowered twice. When given, saved must point to three
// buffers: sine and cosine, chroma limit, arctangent.
void CZrcmTransform::ReleaseLchTables(CZrcmBuffer<int16_t>* saved) {
  if (m_srcSpace == kSigLch) {
    CZrcmSharedTable::SinCos().Release(saved ? &saved[0] : nullptr);
    CZrcmSharedTable::ChromaLimit().Release(saved ? &saved[1] : nullptr);
  }
  if (m_dstSpace == kSigLch) CZrcmSharedTable::Atan().Release(saved ? &saved[2] : nullptr);
  m_srcSpace = m_dstSpace = 0;
}

int32_t CZrcmTransform::BuildCurves(long inBits, long outBits, const CZrcmUserCurve* inCurves,
                                    const CZrcmUserCurve* outCurves) {
  if (inBits < 8 || inBits > 16 || outBits < 8 || outBits > 16) return kZrcmBadArgument;
  m_inBits = static_cast<uint32_t>(inBits);
  m_outBits = static_cast<uint32_t>(outBits);
  // Cleared before anything can fail, so that after an allocation failure ProcessRows returns an
  // error instead of running old routines on resized tables.
  m_unpack = nullptr;
  m_pack = nullptr;
  const uint32_t N = 1u << m_inBits;
  if (m_inTables.Resize(m_inChannels * N, 1) != kZrcmOk ||
      m_outTables.Resize(m_outChannels * 65536, 1) != kZrcmOk)
    return kZrcmOutOfMemory;
  ++m_curveBuilds;
  // Only the grid path with m_srcTable clear gets CompressGridValue applied to its input tables;
  // the matrix and copy paths take the curve values plain.
  const bool compand = !m_srcTable && !m_matrixPath && !m_copyPath;
  uint16_t* inT = m_inTables.Data();
  // Channels are built from last to first, so the search below looks only at higher channels,
  // whose tables are already complete. The identity bit has to be copied along with the table.
  for (int c = static_cast<int>(m_inChannels) - 1; c >= 0; --c) {
    const bool periodic = m_srcSpace == kSigLch && c == 2;
    const CZrcmUserCurve& user = inCurves[c];
    const bool hasUser = HasUserTable(user, periodic);
    const CZrcmBuffer<uint16_t>& prof = m_inProfileCurves[c];
    const uint32_t K = prof.Count();
    uint16_t* t = inT + c * N;
    // A channel with the same curves as one already built (the channels of
    // most profiles share their gamma) takes a copy of its table.
    int same = -1;
    for (int d = static_cast<int>(m_inChannels) - 1; d > c && same < 0; --d) {
      const bool dPeriodic = m_srcSpace == kSigLch && d == 2;
      if (dPeriodic == periodic && SameTable(m_inProfileCurves[d], prof) &&
          SameUser(inCurves[d], HasUserTable(inCurves[d], dPeriodic), user, hasUser))
        same = d;
    }
    if (same >= 0) {
      std::memcpy(t, inT + same * N, N * sizeof(uint16_t));
      if (m_inIdentity & (1u << same)) m_inIdentity |= 1u << c; else m_inIdentity &= ~(1u << c);
      continue;
    }
    bool identity = true;
    for (uint32_t x = 0; x < N; ++x) {
      // Hue divides by N because code N would be a full turn, the same as 0; other channels divide
      // by N - 1 so the top code is 1. With 8 bits, 255 becomes 255/256 for hue and 1 elsewhere.
      double u = periodic ? double(x) / N : double(x) / (N - 1);
      bool replace = false;
      if (hasUser) {
        // On input the user curve comes before the profile curve; the output loop applies them the
        // other way round. A kReplace curve drops the profile curve in both.
        u = EvalUser(user, u, periodic);
        replace = user.kind == CZrcmUserCurve::kReplace;
      }
      if (!replace) {
        // A single entry is a u8.8 gamma, two or more are samples, and an empty profile curve
        // leaves the value as it is.
        if (K == 1) u = ForwardGamma(prof.Data()[0], Clamp01(u));
        else if (K >= 2) u = EvalProfileTable(prof, u, periodic);
      }
      if (compand) u = zrcm::CompressGridValue(Clamp01(u));
      double v = u * 65535.0;
      t[x] = periodic ? zrcm::DoubleToU16(v) : StoreClamped(v, 65535.0);
      // Identity means that the raw sample could stand in for the table value. A straight curve
      // passes with 16-bit input, but not with 8-bit input, where sample 255 maps to 65535.
      int32_t diff = int32_t(t[x]) - int32_t(x);
      if (diff < 0) diff = -diff;
      if (diff > (m_inBits > 8 ? 2 : 0)) identity = false;
    }
    if (identity) m_inIdentity |= 1u << c; else m_inIdentity &= ~(1u << c);
  }
  uint16_t* outT = m_outTables.Data();
  const double outMax = double((1u << m_outBits) - 1);
  for (int c = static_cast<int>(m_outChannels) - 1; c >= 0; --c) {
    const bool periodic = m_dstSpace == kSigLch && c == 2;
    // On the grid path working values lie in the node range, so a table's curve covers only
    // 8192..57343. Lch chroma and hue are the exception: LabToLchRow has already spread them over
    // all 16 bits.
    const bool full = m_matrixPath || m_copyPath || (m_dstSpace == kSigLch && (c == 1 || c == 2));
    const uint32_t lo = full ? 0 : zrcm::kGridLow, hi = full ? 65535 : zrcm::kGridHigh;
    const double D = periodic ? double(hi - lo + 1) : double(hi - lo);
    const CZrcmUserCurve& user = outCurves[c];
    const bool hasUser = HasUserTable(user, periodic);
    const CZrcmBuffer<uint16_t>& prof = m_outProfileCurves[c];
    const uint32_t K = prof.Count();
    uint16_t* t = outT + c * 65536;
    int same = -1;
    for (int d = static_cast<int>(m_outChannels) - 1; d > c && same < 0; --d) {
      const bool dPeriodic = m_dstSpace == kSigLch && d == 2;
      const bool dFull = m_matrixPath || m_copyPath || (m_dstSpace == kSigLch && (d == 1 || d == 2));
      if (dPeriodic == periodic && dFull == full && SameTable(m_outProfileCurves[d], prof) &&
          SameUser(outCurves[d], HasUserTable(outCurves[d], dPeriodic), user, hasUser))
        same = d;
    }
    if (same >= 0) {
      std::memcpy(t, outT + same * 65536, 65536 * sizeof(uint16_t));
      if (m_outIdentity & (1u << same)) m_outIdentity |= 1u << c; else m_outIdentity &= ~(1u << c);
      continue;
    }
    bool identity = true;
    for (uint32_t w = lo; w <= hi; ++w) {
      // Maps the first used index to 0 and the last to 1. For hue the divisor is one larger, so
      // the last index stays just short of a full turn.
      double s = (w - lo) / D;
      if (!(hasUser && user.kind == CZrcmUserCurve::kReplace)) {
        if (K == 1) s = InverseGamma(prof.Data()[0], Clamp01(s));
        else if (K >= 2) s = EvalProfileTable(prof, s, periodic);
      }
      if (hasUser) s = EvalUser(user, s, periodic);
      if (periodic) {
        // A turn spans all codes: without curves, a quarter turn at index 16384 gives 0.25 * 256 =
        // 64 for 8-bit output.
        t[w] = zrcm::DoubleToU16(Frac(s) * double(1u << m_outBits));
      } else {
        t[w] = StoreClamped(s * outMax, outMax);
      }
      int32_t diff = int32_t(t[w]) - int32_t(w);
      if (diff < 0) diff = -diff;
      if (diff > (m_inBits > 8 ? 2 : 0)) identity = false;
    }
    // A node-range channel cannot skip its table, since its working values are offset and the loop
    // above tested only part of the indices.
    if (full && identity) m_outIdentity |= 1u << c; else m_outIdentity &= ~(1u << c);
    // The entries outside the range repeat its ends, so every 16-bit working value is a valid
    // index. A grid overshoot of 60000 packs the same as 57343.
    for (uint32_t w = 0; w < lo; ++w) t[w] = t[lo];
    for (uint32_t w = hi + 1; w < 65536; ++w) t[w] = t[hi];
  }
  if (m_outBits == 8) {
    const uint32_t n = m_outChannels * 65536;
    if (m_outTables8.Resize(n, 1) != kZrcmOk) return kZrcmOutOfMemory;
    uint8_t* t8 = m_outTables8.Data();
    // Entries written by StoreClamped are at most 255 here, so their low byte is the whole value.
    for (uint32_t i = 0; i < n; ++i) t8[i] = static_cast<uint8_t>(outT[i]);
  } else {
    m_outTables8.Free();
  }
  // Must come last, because the choice depends on the identity masks and tables finished above.
  SelectRowRoutines();
  return kZrcmOk;
}

// The pointers are borrowed from the member buffers, so a context must be made anew after any of
// them is resized. ProcessRows takes a fresh one on each call.
CZrcmRowContext CZrcmTransform::Shape() const {
  CZrcmRowContext c = {};
  c.inTables = m_inTables.Data();
  c.outTables = m_outTables.Data();
  c.outTables8 = m_outBits == 8 ? m_outTables8.Data() : nullptr;
  c.inChannels = m_inChannels;
  c.outChannels = m_outChannels;
  c.srcSpace = m_srcSpace;
  c.dstSpace = m_dstSpace;
  c.inBits = m_inBits;
  c.outBits = m_outBits;
  c.fourWide = m_matrixPath != 0;
  c.copy = m_copyPath != 0;
  c.gridPath = !m_matrixPath && !m_copyPath;
  c.inIdentity = m_inIdentity;
  c.outIdentity = m_outIdentity;
  return c;
}

void CZrcmTransform::SelectRowRoutines() {
  const CZrcmRowContext shape = Shape();
  m_unpack = zrcm::SelectUnpackRow(shape);
  m_pack = zrcm::SelectPackRow(shape);
}

int32_t CZrcmTransform::ProcessRows(const void* src, void* dst, long width, long height,
                                    long srcRowBytes, long dstRowBytes) {
  if (width <= 0 || height <= 0) return kZrcmOk;
  const bool gridPath = !m_matrixPath && !m_copyPath;
  if (gridPath && !m_grid) return kZrcmBadProfile;
  if (m_matrixPath && (!m_fixedMatrix.Data() || !m_matrixRow)) return kZrcmBadProfile;
  if (!m_unpack || !m_pack) return kZrcmBadProfile;
  // Room for four values per pixel and for the groups of four pixels that
  // the one-output interpolators read and write beyond the width.
  const uint64_t values = (uint64_t(width) + 4) * 4 + 16;
  // Also keeps the casts to 32 bits below from losing anything.
  if (values > 0x10000000u) return kZrcmOutOfMemory;
  if (m_inRow.Resize(static_cast<uint32_t>(values), 8) != kZrcmOk ||
      m_outRow.Resize(static_cast<uint32_t>(values), 8) != kZrcmOk)
    return kZrcmOutOfMemory;
  // Unpacking writes at most four values per pixel of the width, so this sets the slack beyond it
  // to zero for interpolators that read there.
  m_inRow.Fill(0);
  const uint32_t inBytes = (m_inBits + 7) / 8, outBytes = (m_outBits + 7) / 8;
  // Zero row bytes means tightly packed rows. Samples of 9 to 16 bits take two bytes each. Other
  // strides are used as given, so a negative one steps backwards from src.
  const long srcStride = srcRowBytes ? srcRowBytes : long(inBytes * m_inChannels * width);
  const long dstStride = dstRowBytes ? dstRowBytes : long(outBytes * m_outChannels * width);
  CZrcmRowContext c = Shape();
  c.inRow = m_inRow.Data();
  c.outRow = m_outRow.Data();
  c.count = static_cast<uint32_t>(width);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  for (long y = 0; y < height; ++y) {
    // The whole source row is in the working buffer before any of the destination row is written.
    m_unpack(c, s);
    // The stride must equal the pixel width the unpack routine was chosen for: four values on the
    // matrix path, three otherwise.
    if (m_srcSpace == kSigLch) zrcm::LchToLabRow(c.inRow, c.count, c.fourWide ? 4 : 3);
    if (m_copyPath) {
      for (uint32_t i = c.count; i-- > 0;) {
        // Widens three values to four, because the pack routines read four-value pixels everywhere
        // except for one-channel grid output.
        c.outRow[4 * i] = c.inRow[3 * i];
        c.outRow[4 * i + 1] = c.inRow[3 * i + 1];
        c.outRow[4 * i + 2] = c.inRow[3 * i + 2];
        c.outRow[4 * i + 3] = 0;
      }
    } else if (m_matrixPath) {
      m_matrixRow(m_fixedMatrix.Data(), c.inRow, c.outRow, c.count);
    } else {
      m_grid->Interpolate(c.inRow, c.outRow, c.count);
    }
    // Grid results are in the node range and need stretching first; matrix and copy results
    // already use all 16 bits.
    if (m_dstSpace == kSigLch) zrcm::LabToLchRow(c.outRow, c.count, gridPath);
    m_pack(c, d);
    s += srcStride;
    d += dstStride;
  }
  return kZrcmOk;
}

namespace zrcm {

namespace {

inline uint32_t LoadSample(const uint8_t* src, uint32_t i, uint32_t mask, bool wide) {
  return wide ? (Load16(src + 2 * i) & mask) : src[i];
}

// One row through the input tables; CH channels in, WOUT values per pixel
// out (0 written where the working pixel is wider than the samples).
// Samples beyond the table's bits are masked, never used past it.
template <bool kWide, uint32_t CH, uint32_t WOUT, bool kIdentity>
void UnpackRowT(const CZrcmRowContext& c, const uint8_t* src) {
  const uint32_t N = 1u << c.inBits;
  const uint32_t mask = N - 1;
  // Input tables lie one after another, N entries per channel. Pointers for channels beyond CH are
  // formed but not read.
  const uint16_t* t0 = c.inTables;
  const uint16_t* t1 = t0 + N;
  const uint16_t* t2 = t1 + N;
  const uint16_t* t3 = t2 + N;
  uint16_t* w = c.inRow;
  const uint32_t n = c.count;
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t* o = w + WOUT * i;
    const uint32_t s = i * CH;
    if (CH == 1) {
      const uint32_t x = LoadSample(src, s, mask, kWide);
      const uint16_t v = static_cast<uint16_t>(kIdentity ? x : t0[x]);
      // One channel feeds the matrix path as three equal values, so gray enters it as a neutral
      // colour.
      if (WOUT == 4) {
        o[0] = o[1] = o[2] = v;
        o[3] = 0;
      } else {
        o[0] = v;
      }
    } else {
      const uint32_t x0 = LoadSample(src, s, mask, kWide), x1 = LoadSample(src, s + 1, mask, kWide),
                     x2 = LoadSample(src, s + 2, mask, kWide);
      o[0] = static_cast<uint16_t>(kIdentity ? x0 : t0[x0]);
      o[1] = static_cast<uint16_t>(kIdentity ? x1 : t1[x1]);
      o[2] = static_cast<uint16_t>(kIdentity ? x2 : t2[x2]);
      if (CH == 4) {
        const uint32_t x3 = LoadSample(src, s + 3, mask, kWide);
        o[3] = static_cast<uint16_t>(kIdentity ? x3 : t3[x3]);
      } else if (WOUT == 4) {
        o[3] = 0;
      }
    }
  }
}

template <bool kWide, bool kIdentity>
ZrcmUnpackRow SelectUnpackRowI(const CZrcmRowContext& c) {
  // Other channel counts yield a null routine, which ProcessRows reports as kZrcmBadProfile.
  switch (c.inChannels) {
    case 1: return c.fourWide ? UnpackRowT<kWide, 1, 4, kIdentity> : UnpackRowT<kWide, 1, 1, kIdentity>;
    case 3: return c.fourWide ? UnpackRowT<kWide, 3, 4, kIdentity> : UnpackRowT<kWide, 3, 3, kIdentity>;
    case 4: return UnpackRowT<kWide, 4, 4, kIdentity>;
    default: return nullptr;
  }
}

template <bool kWide>
ZrcmUnpackRow SelectUnpackRowW(const CZrcmRowContext& c) {
  // Tables are skipped only when every channel is an identity; with three channels the mask is 7,
  // and a single curved channel sends them all through tables.
  const uint32_t all = (1u << c.inChannels) - 1;
  return (c.inIdentity & all) == all ? SelectUnpackRowI<kWide, true>(c) : SelectUnpackRowI<kWide, false>(c);
}

inline void StoreSample(uint8_t* dst, uint32_t i, uint16_t v, bool wide) {
  if (wide) Store16(dst + 2 * i, v);
  else dst[i] = static_cast<uint8_t>(v);
}

// One row through the output tables: CH channels out from working pixels
// of WIN values, starting at component FIRST (1: the Y of a matrix result
// for one output channel).
template <bool kWide, uint32_t CH, uint32_t WIN, uint32_t FIRST, bool kIdentity, typename T>
void PackRowT(const CZrcmRowContext& c, const T* t0, uint8_t* dst) {
  // Output tables have 65536 entries per channel whatever the output depth, since they are indexed
  // by the working value.
  const T* t1 = t0 + 65536;
  const T* t2 = t1 + 65536;
  const T* t3 = t2 + 65536;
  const uint16_t* w = c.outRow;
  const uint32_t n = c.count;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t* px = w + WIN * i + FIRST;
    const uint32_t d = i * CH;
    StoreSample(dst, d, kIdentity ? px[0] : t0[px[0]], kWide);
    if (CH >= 3) {
      StoreSample(dst, d + 1, kIdentity ? px[1] : t1[px[1]], kWide);
      StoreSample(dst, d + 2, kIdentity ? px[2] : t2[px[2]], kWide);
    }
    if (CH == 4) StoreSample(dst, d + 3, kIdentity ? px[3] : t3[px[3]], kWide);
  }
}

// PackRowT over the 16-bit output tables or their low bytes.
template <bool kWide, uint32_t CH, uint32_t WIN, uint32_t FIRST, bool kIdentity, bool kLowBytes>
void PackRowS(const CZrcmRowContext& c, uint8_t* dst) {
  if (kLowBytes) PackRowT<kWide, CH, WIN, FIRST, kIdentity>(c, c.outTables8, dst);
  else PackRowT<kWide, CH, WIN, FIRST, kIdentity>(c, c.outTables, dst);
}

template <bool kWide, bool kIdentity, bool kLowBytes>
ZrcmPackRow SelectPackRowI(const CZrcmRowContext& c) {
  switch (c.outChannels) {
    case 1:
      // One-channel grid output is packed one value per pixel. The other paths leave four-value
      // pixels, from which the matrix path takes component 1 and the copy path component 0.
      if (c.gridPath) return PackRowS<kWide, 1, 1, 0, kIdentity, kLowBytes>;
      return c.fourWide ? PackRowS<kWide, 1, 4, 1, kIdentity, kLowBytes>
                        : PackRowS<kWide, 1, 4, 0, kIdentity, kLowBytes>;
    case 3: return PackRowS<kWide, 3, 4, 0, kIdentity, kLowBytes>;
    case 4: return PackRowS<kWide, 4, 4, 0, kIdentity, kLowBytes>;
    default: return nullptr;
  }
}

template <bool kWide>
ZrcmPackRow SelectPackRowW(const CZrcmRowContext& c) {
  const uint32_t all = (1u << c.outChannels) - 1;
  // Identity is tested first because it needs no table at all; the byte tables serve only 8-bit
  // output.
  if ((c.outIdentity & all) == all) return SelectPackRowI<kWide, true, false>(c);
  if (!kWide && c.outTables8) return SelectPackRowI<kWide, false, true>(c);
  return SelectPackRowI<kWide, false, false>(c);
}
}  // namespace

ZrcmUnpackRow SelectUnpackRow(const CZrcmRowContext& c) {
  return c.inBits == 8 ? SelectUnpackRowW<false>(c) : SelectUnpackRowW<true>(c);
}
ZrcmPackRow SelectPackRow(const CZrcmRowContext& c) {
  return c.outBits == 8 ? SelectPackRowW<false>(c) : SelectPackRowW<true>(c);
}

void LchToLabRow(uint16_t* row, uint32_t count, uint32_t stride) {
  const int16_t* sc = CZrcmSharedTable::SinCos().Data();
  const uint16_t* limit = reinterpret_cast<const uint16_t*>(CZrcmSharedTable::ChromaLimit().Data());
  // The tables exist only while held, so without an Acquire the row stays unconverted.
  if (!sc || !limit) return;
  for (uint32_t i = count; i-- > 0;) {
    uint16_t* p = row + stride * i;
    uint32_t h = p[2];
    int32_t C = p[1];
    // Chroma beyond the limit is cut back along its hue, so neither a nor b leaves the 16-bit
    // range and the products below fit in int32_t. At h = 16384 the cosine is 0, which puts a at
    // kSignedOffset, its zero, and all chroma into b.
    if (C > limit[h]) C = limit[h];
    int32_t sine = sc[2 * h], cosine = sc[2 * h + 1];
    p[1] = static_cast<uint16_t>(cosine * C / kSignedOffset + kSignedOffset);
    p[2] = static_cast<uint16_t>(sine * C / kSignedOffset + kSignedOffset);
  }
}

void LabToLchRow(uint16_t* row, uint32_t count, bool gridRange) {
  const uint16_t* atanT = reinterpret_cast<const uint16_t*>(CZrcmSharedTable::Atan().Data());
  if (!atanT) return;
  for (uint32_t i = count; i-- > 0;) {
    uint16_t* p = row + 4 * i;
    int32_t a, b;
    if (gridRange) {
      // Stretch the node range 8192..57343 to 0..65535 (values outside it
      // are taken at its ends).
      uint32_t ga = p[1] < kGridLow ? kGridLow : (p[1] > kGridHigh ? kGridHigh : p[1]);
      uint32_t gb = p[2] < kGridLow ? kGridLow : (p[2] > kGridHigh ? kGridHigh : p[2]);
      // The product reaches 49151 * 65535 = 3221110785, which fits unsigned 32 bits but not
      // signed, hence the 65535u.
      a = int32_t(MulFixed32((ga - kGridLow) * 65535u, kGridStretch)) - kSignedOffset;
      b = int32_t(MulFixed32((gb - kGridLow) * 65535u, kGridStretch)) - kSignedOffset;
    } else {
      a = int32_t(p[1]) - kSignedOffset;
      b = int32_t(p[2]) - kSignedOffset;
    }
    long C = RoundedHypot(a, b);
    uint32_t hue;
    // Points on an axis are settled first. A neutral colour has no angle and gets hue 0, and it
    // would otherwise divide by zero below.
    if (a == 0 && b == 0) hue = 0;
    else if (a == 0) hue = b > 0 ? kHueQuarter : kHueThreeQuarters;
    else if (b == 0) hue = a > 0 ? 0 : kHueHalf;
    else {
      int32_t aa = a < 0 ? -a : a, bb = b < 0 ? -b : b;
      int32_t mn = aa < bb ? aa : bb, mx = aa < bb ? bb : aa;
      // The smaller side over the larger is at most 1, so the index stays within the table and T
      // is at most 45 degrees.
      uint32_t T = atanT[(mn * kAtanOne) / mx];
      bool aBig = aa > bb;
      // T is measured from the nearest axis and folded into the right octant. For a = -3000, b =
      // 4000 the ratio 0.75 gives 36.87 degrees, and the hue is 90 + 36.87 = 126.87. The mask in
      // the last case turns a full turn, when T is 0, back into hue 0.
      if (a > 0 && b > 0) hue = aBig ? T : kHueQuarter - T;
      else if (a < 0 && b > 0) hue = aBig ? kHueHalf - T : kHueQuarter + T;
      else if (a < 0 && b < 0) hue = aBig ? kHueHalf + T : kHueThreeQuarters - T;
      else hue = aBig ? (kHueTurn - T) & 0xFFFF : kHueThreeQuarters + T;
    }
    p[1] = static_cast<uint16_t>(C > 65535 ? 65535 : C);
    p[2] = static_cast<uint16_t>(hue);
  }
}
}  // namespace zrcm
