// Base of the colour engine's grids: 16-bit nodes over the unit cube of the
// input channels, last input varying fastest. Node buffers carry one slice
// more than the nodes need, so a neighbour read at the last node stays inside.
#pragma once
#include <cstdint>
#include "color/engine/CZrcmBuffer.h"

struct CZrcmKernelContext;
// An evaluation kernel: grid coordinates (0..1) in, nominal 0..1 outputs out.
typedef int32_t (*ZrcmKernel)(const CZrcmKernelContext* context, const double* inputs,
                              double* outputs);

class CZrcmGrid {
 public:
  CZrcmGrid() = default;
  CZrcmGrid(uint32_t points, uint32_t inputs, uint32_t outputs)
      : m_points(points), m_inputs(inputs), m_outputs(outputs) {}
  virtual ~CZrcmGrid() = default;
  virtual void Lock();
  virtual void Unlock();
  // Converts count pixels: inputs packed, outputs one value per pixel for one
  // output channel, four otherwise. The base does nothing.
  virtual int32_t Interpolate(const uint16_t* src, uint16_t* dst, uint32_t count);

  bool IsUniform() const { return m_uniform; }
  uint32_t Points() const { return m_points; }
  uint32_t AxisPoints(uint32_t k) const { return m_uniform ? m_points : m_axisPoints[k]; }
  uint32_t Inputs() const { return m_inputs; }
  uint32_t Outputs() const { return m_outputs; }
  const CZrcmBuffer<uint16_t>& Nodes() const { return m_nodes; }

 protected:
  CZrcmBuffer<uint16_t> m_nodes;
  bool m_uniform = true;
  uint32_t m_points = 0;
  uint32_t m_axisPoints[16] = {};
  uint32_t m_inputs = 0;
  uint32_t m_outputs = 0;
};
