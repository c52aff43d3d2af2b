/*
 * Computes one output row of the window filter in portable code, with the radius and the
 * arithmetic form fixed as template arguments. The two public functions pick the form,
 * WindowRowFor turns the run-time radius into a constant, and WindowRow does the sums. No state is
 * kept between calls.
 */
#include "devfilters/noise/ColorNoiseRows.h"

#include <cstdlib>

namespace zrnoise {

namespace {

template <long K, bool Mmx>
void WindowRow(const LabSample* centre, long stride, long count, const uint16_t* table, uint16_t* out) {
  for (long i = count - 1; i >= 0; --i) {
    const LabSample& c = centre[i];
    uint32_t W0 = 0, W1 = 0, W2 = 0, S0 = 0, S1 = 0, S2 = 0;
    for (long dy = -K; dy <= K; ++dy) {
      const LabSample* row = centre + i + dy * stride;
      for (long dx = -K; dx <= K; ++dx) {
        const LabSample& n = row[dx];
        // Each channel is weighted by its own difference alone. The largest index is 65535 >> 4 =
        // 4095, so the table needs 4096 entries.
        const uint32_t w0 = table[static_cast<uint32_t>(std::abs(static_cast<int>(n.L) - c.L)) >> 4];
        const uint32_t w1 = table[static_cast<uint32_t>(std::abs(static_cast<int>(n.a) - c.a)) >> 4];
        const uint32_t w2 = table[static_cast<uint32_t>(std::abs(static_cast<int>(n.b) - c.b)) >> 4];
        W0 += w0;
        W1 += w1;
        W2 += w2;
        if (Mmx) {
          S0 += w0 * (n.L >> 1u);
          S1 += w1 * (n.a >> 1u);
          S2 += w2 * (n.b >> 1u);
        } else {
          S0 += w0 * n.L;
          S1 += w1 * n.a;
          S2 += w2 * n.b;
        }
      }
    }
    // The weights of at most 49 samples sum to at most 65513: 16 bits.
    uint16_t* o = out + 3 * i;
    // Halving before the sum costs odd samples a unit: a flat area of 101 gives 2 * 50 = 100 here,
    // 101 in the plain form. Sums fit 32 bits, as 65513 * 65535 is below 2^32. The centre always
    // adds table[0], which must not be 0 or the divisions fail.
    const uint32_t f = Mmx ? 2u : 1u;
    o[0] = static_cast<uint16_t>(f * S0 / (W0 & 0xFFFFu));
    o[1] = static_cast<uint16_t>(f * S1 / (W1 & 0xFFFFu));
    o[2] = static_cast<uint16_t>(f * S2 / (W2 & 0xFFFFu));
  }
}

template <bool Mmx>
void WindowRowFor(const LabSample* centre, long stride, long count, long radius, const uint16_t* table, uint16_t* out) {
  switch (radius) {
    case 1: WindowRow<1, Mmx>(centre, stride, count, table, out); break;
    case 2: WindowRow<2, Mmx>(centre, stride, count, table, out); break;
    // Any radius other than 1 or 2 runs as 3, so the caller must provide three readable rows and
    // columns around the pixels.
    default: WindowRow<3, Mmx>(centre, stride, count, table, out); break;
  }
}

}  // namespace

void WindowRowPlain(const LabSample* centre, long stride, long count, long radius, const uint16_t* table,
                    uint16_t* out) {
  WindowRowFor<false>(centre, stride, count, radius, table, out);
}

void WindowRowMmx(const LabSample* centre, long stride, long count, long radius, const uint16_t* table, uint16_t* out) {
  WindowRowFor<true>(centre, stride, count, radius, table, out);
}

}  // namespace zrnoise
