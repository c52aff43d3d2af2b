// A uniform grid sampled once from an evaluation kernel. Nodes hold one value
// for one output channel and four for three or four (a three-output node's
// fourth value is zero); a kernel output y is stored as 8192 + 49151 y.
#pragma once
#include "color/engine/CZrcmGrid.h"

class CZrcmSampledGrid : public CZrcmGrid {
 public:
  CZrcmSampledGrid(uint32_t points, uint32_t inputs, uint32_t outputs)
      : CZrcmGrid(points, inputs, outputs) {}
  // Fills every node; 0, or 2 when the nodes cannot be allocated.
  virtual int32_t Sample(ZrcmKernel kernel, const CZrcmKernelContext* context);
  uint32_t NodeWidth() const { return m_outputs == 1 ? 1 : 4; }
  static uint16_t EncodeNode(double y);
};
