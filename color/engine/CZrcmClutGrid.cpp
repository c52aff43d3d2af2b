/*
 * Loads a profile's lookup table into 16-bit nodes and interpolates it multilinearly in double
 * precision. The four loaders share Prepare, which checks the geometry, sets the strides and sizes
 * the node buffer; they then copy 16-bit values or widen 8-bit ones. Evaluate depends on that
 * geometry and those nodes, so a loader has to run first. ConvertLchNodesToLab rewrites the nodes
 * in place and belongs between loading and evaluation.
 */
#include "color/engine/CZrcmClutGrid.h"

#include <cmath>
#include "color/engine/ZrcmColorMath.h"

int32_t CZrcmClutGrid::Prepare(const uint32_t* points, bool uniform, uint32_t inputs,
                               uint32_t outputs, uint32_t sourceCount, uint32_t* nodeCount) {
  if (inputs < 1 || inputs > 4 || outputs < 1 || outputs > 4) return kZrcmBadProfile;
  uint64_t n = 1;
  for (uint32_t k = 0; k < inputs; ++k) {
    if (points[k] < 2) return kZrcmBadProfile;
    n *= points[k];
  }
  // The source may be longer than needed but not shorter: 17 points, 3 inputs and 3 outputs need
  // 17 * 17 * 17 * 3 = 14739 values.
  if (n * outputs > sourceCount) return kZrcmBadProfile;
  m_uniform = uniform;
  m_points = uniform ? points[0] : 0;
  for (uint32_t k = 0; k < 16; ++k) m_axisPoints[k] = k < inputs ? points[k] : 0;
  m_inputs = inputs;
  m_outputs = outputs;
  uint32_t stride = outputs;
  // The last input varies fastest, so strides grow from the last axis to the first; the same
  // example gives 867, 51 and 3.
  for (int k = static_cast<int>(inputs) - 1; k >= 0; --k) {
    m_strides[k] = stride;
    stride *= points[k];
  }
  for (uint32_t k = inputs; k < 4; ++k) m_strides[k] = 0;
  // One spare slice along axis 0 follows the nodes (867 values in that example). It stays zero, as
  // the loaders write just n * outputs values.
  uint64_t values = n * outputs + n * outputs / points[0];
  if (m_nodes.Resize(static_cast<uint32_t>(values), 1) != kZrcmOk) return kZrcmOutOfMemory;
  m_nodes.Fill(0);
  *nodeCount = static_cast<uint32_t>(n);
  return kZrcmOk;
}

int32_t CZrcmClutGrid::LoadUniform16(uint32_t points, uint32_t inputs, uint32_t outputs,
                                     const CZrcmBuffer<uint16_t>& source) {
  uint32_t p[4] = {points, points, points, points}, n = 0;
  int32_t r = Prepare(p, true, inputs, outputs, source.Count(), &n);
  if (r != kZrcmOk) return r;
  const uint16_t* s = source.Data();
  uint16_t* d = m_nodes.Data();
  for (uint32_t i = 0; i < n * outputs; ++i) d[i] = s[i];
  return kZrcmOk;
}

int32_t CZrcmClutGrid::LoadPerAxis16(const uint8_t* points, uint32_t inputs, uint32_t outputs,
                                     const CZrcmBuffer<uint16_t>& source) {
  uint32_t p[4] = {}, n = 0;
  // Prepare has yet to check inputs, so the bound of 4 keeps this copy inside p.
  for (uint32_t k = 0; k < inputs && k < 4; ++k) p[k] = points[k];
  int32_t r = Prepare(p, false, inputs, outputs, source.Count(), &n);
  if (r != kZrcmOk) return r;
  const uint16_t* s = source.Data();
  uint16_t* d = m_nodes.Data();
  for (uint32_t i = 0; i < n * outputs; ++i) d[i] = s[i];
  return kZrcmOk;
}

namespace {
// Shifting maps 255 to 65280, the code ConvertLchNodesToLab reads as L = 100; multiplying by 257
// maps 255 to 65535, the full scale.
void Widen8(const uint8_t* s, uint16_t* d, uint32_t count, bool shift) {
  for (uint32_t i = 0; i < count; ++i)
    d[i] = shift ? static_cast<uint16_t>(s[i] << 8) : static_cast<uint16_t>(s[i] * 257);
}
}  // namespace

int32_t CZrcmClutGrid::LoadUniform8(uint32_t points, uint32_t inputs, uint32_t outputs,
                                    const CZrcmBuffer<uint8_t>& source, bool connectionSpace) {
  uint32_t p[4] = {points, points, points, points}, n = 0;
  int32_t r = Prepare(p, true, inputs, outputs, source.Count(), &n);
  if (r != kZrcmOk) return r;
  Widen8(source.Data(), m_nodes.Data(), n * outputs, connectionSpace && outputs == 3);
  return kZrcmOk;
}

int32_t CZrcmClutGrid::LoadPerAxis8(const uint8_t* points, uint32_t inputs, uint32_t outputs,
                                    const CZrcmBuffer<uint8_t>& source, bool connectionSpace) {
  uint32_t p[4] = {}, n = 0;
  for (uint32_t k = 0; k < inputs && k < 4; ++k) p[k] = points[k];
  int32_t r = Prepare(p, false, inputs, outputs, source.Count(), &n);
  if (r != kZrcmOk) return r;
  Widen8(source.Data(), m_nodes.Data(), n * outputs, connectionSpace && outputs == 3);
  return kZrcmOk;
}

void CZrcmClutGrid::Evaluate(const double* inputs, double* outputs) const {
  const uint16_t* nodes = m_nodes.Data();
  if (!nodes || m_inputs == 0) {
    for (uint32_t c = 0; c < m_outputs; ++c) outputs[c] = 0.0;
    return;
  }
  uint32_t base = 0;
  uint32_t offset[4];
  double frac[4];
  for (uint32_t k = 0; k < m_inputs; ++k) {
    uint32_t p = AxisPoints(k);
    double x = inputs[k];
    uint32_t index;
    double f;
    if (!(x > 0.0)) {  // also NaN
      index = 0;
      f = 0.0;
    } else if (x >= 65535.0) {
      index = p - 1;
      f = 0.0;
    } else {
      // With 17 points, x = 10000 gives pos 2.44, hence node 2 and fraction 0.44.
      double pos = x * (p - 1) / 65535.0;
      index = static_cast<uint32_t>(pos);
      // Should pos round up to p - 1, the cell below is used with fraction 1, which still yields
      // the last node.
      if (index > p - 2) index = p - 2;
      f = pos - index;
    }
    base += index * m_strides[k];
    // At the ends the neighbour is the node itself: nothing outside is read.
    offset[k] = (f == 0.0) ? 0 : m_strides[k];
    frac[k] = f;
  }
  const uint32_t corners = 1u << m_inputs;
  // The corners' node offsets are the same for every output.
  uint32_t corner[16];
  for (uint32_t j = 0; j < corners; ++j) {
    uint32_t off = base;
    for (uint32_t k = 0; k < m_inputs; ++k)
      if (j & (1u << k)) off += offset[k];
    corner[j] = off;
  }
  for (uint32_t c = 0; c < m_outputs; ++c) {
    double v[16];
    for (uint32_t j = 0; j < corners; ++j) v[j] = nodes[corner[j] + c];
    uint32_t count = corners;
    // Each pass blends pairs that differ in axis k alone and halves the list, 8 to 4 to 2 to 1 for
    // 3 inputs. Storing in v[m] overwrites no value still to be read, since m never exceeds 2 * m.
    for (uint32_t k = 0; k < m_inputs; ++k) {
      count >>= 1;
      for (uint32_t m = 0; m < count; ++m) {
        double a = v[2 * m], b = v[2 * m + 1];
        v[m] = frac[k] == 0.0 ? a : a + (b - a) * frac[k];
      }
    }
    outputs[c] = v[0];
  }
}

// Run this once per load: a second run would take the stored a and b for chroma and hue.
int32_t CZrcmClutGrid::ConvertLchNodesToLab() {
  if (m_outputs != 3) return kZrcmBadProfile;
  uint64_t n = 1;
  for (uint32_t k = 0; k < m_inputs; ++k) n *= AxisPoints(k);
  uint16_t* d = m_nodes.Data();
  if (!d) return kZrcmOk;
  for (uint64_t i = n; i-- > 0;) {
    uint16_t* node = d + i * 3;
    double L = node[0] * 100.0 / 65280.0;
    double C = node[1] / 256.0;
    // Wraps the hue into -pi up to pi: code 49152 is 1.5 pi and becomes -0.5 pi.
    double h = std::fmod(node[2] * 6.283185307179586 / 65536.0 + 3.141592653589793,
                         6.283185307179586) - 3.141592653589793;
    double v[3] = {L, C * std::cos(h), C * std::sin(h)};
    zrcm::EncodeLab16(v);
    for (int j = 0; j < 3; ++j) node[j] = static_cast<uint16_t>(std::trunc(v[j] + 0.5));
  }
  return kZrcmOk;
}
