// Sampled grid interpolated by the MMX kernels: index and fraction from a
// 64-bit product, node values halved, steps rounded toward minus infinity in
// 16-bit lanes, results doubled. The lane arithmetic is reproduced with
// integer code and SSE2 lanes, bit for bit (no MMX instruction is emitted).
#pragma once
#include "color/engine/CZrcmSampledGrid.h"

typedef int32_t (*ZrcmMmxKernel)(const uint16_t* src, uint16_t* dst, const uint16_t* nodes,
                                 uint32_t count);

class CZrcmMmxGrid : public CZrcmSampledGrid {
 public:
  CZrcmMmxGrid(uint32_t points, uint32_t inputs, uint32_t outputs);
  int32_t Interpolate(const uint16_t* src, uint16_t* dst, uint32_t count) override;
  bool HasKernel() const { return m_kernel != nullptr; }

 private:
  ZrcmMmxKernel m_kernel = nullptr;
};
