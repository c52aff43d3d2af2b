// The colour lookup table of a profile model, as its ICC tag stores it (one
// value per output channel per node), interpolated in double precision.
#pragma once
#include "color/engine/CZrcmGrid.h"

class CZrcmClutGrid : public CZrcmGrid {
 public:
  CZrcmClutGrid() = default;
  // Loaders: 0, 2 (memory) or 9 (source too short, geometry out of range).
  int32_t LoadUniform16(uint32_t points, uint32_t inputs, uint32_t outputs,
                        const CZrcmBuffer<uint16_t>& source);
  int32_t LoadUniform8(uint32_t points, uint32_t inputs, uint32_t outputs,
                       const CZrcmBuffer<uint8_t>& source, bool connectionSpace);
  int32_t LoadPerAxis16(const uint8_t* points, uint32_t inputs, uint32_t outputs,
                        const CZrcmBuffer<uint16_t>& source);
  int32_t LoadPerAxis8(const uint8_t* points, uint32_t inputs, uint32_t outputs,
                       const CZrcmBuffer<uint8_t>& source, bool connectionSpace);
  // Inputs and outputs on the 0..65535 scale; outputs neither rounded nor clamped.
  void Evaluate(const double* inputs, double* outputs) const;
  // Nodes (L, C, h) on the Lch16 scale become (L, a, b) on the Lab16 scale.
  int32_t ConvertLchNodesToLab();
  uint32_t Stride(uint32_t k) const { return m_strides[k]; }

 private:
  int32_t Prepare(const uint32_t* points, bool uniform, uint32_t inputs, uint32_t outputs,
                  uint32_t sourceCount, uint32_t* nodeCount);
  uint32_t m_strides[4] = {};
};
