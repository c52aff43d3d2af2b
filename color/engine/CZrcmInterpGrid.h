// Sampled grids interpolated in 16-bit fixed point through an index table of
// (node index, 15-bit fraction) pairs, one per 16-bit input value. One class
// per combination of 1, 3 or 4 inputs with 1, 3 or 4 outputs.
#pragma once
#include "color/engine/CZrcmSampledGrid.h"

class CZrcmInterpGrid : public CZrcmSampledGrid {
 public:
  CZrcmInterpGrid(uint32_t points, uint32_t inputs, uint32_t outputs)
      : CZrcmSampledGrid(points, inputs, outputs) {}
  void Lock() override;
  void Unlock() override;
  int32_t Sample(ZrcmKernel kernel, const CZrcmKernelContext* context) override;
  const CZrcmBuffer<uint16_t>& IndexTable() const { return m_index; }

 protected:
  CZrcmBuffer<uint16_t> m_index;
};

template <int I, int O>
class TZrcmInterpGrid : public CZrcmInterpGrid {
 public:
  static constexpr uint32_t kPoints = I == 1 ? 256 : (I == 3 ? 32 : 16);
  TZrcmInterpGrid() : CZrcmInterpGrid(kPoints, I, O) {}
  int32_t Interpolate(const uint16_t* src, uint16_t* dst, uint32_t count) override;
};

using CZrcmInterpGrid1x1 = TZrcmInterpGrid<1, 1>;
using CZrcmInterpGrid1x3 = TZrcmInterpGrid<1, 3>;
using CZrcmInterpGrid1x4 = TZrcmInterpGrid<1, 4>;
using CZrcmInterpGrid3x1 = TZrcmInterpGrid<3, 1>;
using CZrcmInterpGrid3x3 = TZrcmInterpGrid<3, 3>;
using CZrcmInterpGrid3x4 = TZrcmInterpGrid<3, 4>;
using CZrcmInterpGrid4x1 = TZrcmInterpGrid<4, 1>;
using CZrcmInterpGrid4x3 = TZrcmInterpGrid<4, 3>;
using CZrcmInterpGrid4x4 = TZrcmInterpGrid<4, 4>;

// Creates the interpolating class for the channel counts, or null.
CZrcmInterpGrid* CreateInterpGrid(uint32_t inputs, uint32_t outputs);
