/*
 * Fills a regular lattice by running a kernel at each node, with inputs spread evenly from 0 to 1,
 * and stores the outputs as 16-bit codes with headroom below 0 and above 1. The index vector, the
 * kernel's inputs and the write pointer advance together, which fixes the node order.
 */
#include "color/engine/CZrcmSampledGrid.h"

#include <cmath>

#include "color/engine/ZrcmFixedPoint.h"

uint16_t CZrcmSampledGrid::EncodeNode(double y) {
  // A y of 0 gives 8192 and 1 gives 57343, so overshoot down to about -1/6 and up to about 7/6
  // survives before clamping.
  double v = zrcm::kGridLow + double(zrcm::kGridSpan) * y;
  if (!(v > 0.0)) return 0;  // also NaN
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(v + 0.5);  // the conversion truncates
}

int32_t CZrcmSampledGrid::Sample(ZrcmKernel kernel, const CZrcmKernelContext* context) {
  if (m_points < 2 || m_inputs < 1 || m_inputs > 4 || m_outputs < 1 || m_outputs > 4)
    return kZrcmBadProfile;
  const uint32_t s = (m_outputs / 3) * 3 + 1;
  uint64_t n = 1;
  for (uint32_t k = 0; k < m_inputs; ++k) n *= m_points;
  uint64_t values = n * s + n * s / m_points;
  if (m_nodes.Resize(static_cast<uint32_t>(values), 8) != kZrcmOk) return kZrcmOutOfMemory;
  m_nodes.Fill(0);
  uint16_t* d = m_nodes.Lock();
  uint32_t index[4] = {0, 0, 0, 0};
  double in[4] = {0, 0, 0, 0}, out[4];
  const double step = 1.0 / (m_points - 1);
  for (uint64_t node = 0; node < n; ++node) {
    for (uint32_t j = 0; j < 4; ++j) out[j] = 0.0;
    kernel(context, in, out);
    for (uint32_t j = 0; j < m_outputs; ++j) d[j] = EncodeNode(out[j]);
    d += s;
    // Advance the index vector, last input fastest.
    for (int k = static_cast<int>(m_inputs) - 1; k >= 0; --k) {
      if (++index[k] < m_points) {
        in[k] = index[k] * step;
        break;
      }
      index[k] = 0;
      in[k] = 0.0;
    }
  }
  m_nodes.Unlock();
  return kZrcmOk;
}
