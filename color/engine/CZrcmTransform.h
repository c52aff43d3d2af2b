// The conversion an engine holds between its source and destination
// profiles: per-channel input tables, then a fixed-point matrix, a sampled
// grid or a plain copy, then per-channel output tables, applied row by row.
#pragma once
#include <cstdint>
#include <string>
#include "color/engine/CZrcmBuffer.h"
#include "color/engine/CZrcmUserCurve.h"

class CZrcmGrid;

// What the row functions read.
struct CZrcmRowContext {
  uint16_t* inRow;
  uint16_t* outRow;
  const uint16_t* inTables;
  const uint16_t* outTables;
  const uint8_t* outTables8;  // low bytes of outTables, for 8-bit output
  uint32_t count;
  uint32_t inChannels, outChannels;
  uint32_t srcSpace, dstSpace;
  uint32_t inBits, outBits;
  bool fourWide;
  bool copy;
  bool gridPath;
  uint32_t inIdentity, outIdentity;
};

class CZrcmTransform {
 public:
  CZrcmTransform();
  ~CZrcmTransform();
  CZrcmTransform(const CZrcmTransform&) = delete;
  CZrcmTransform& operator=(const CZrcmTransform&) = delete;

  int32_t Build(CZrcmBuffer<uint8_t>& source, CZrcmBuffer<uint8_t>& destination, long intent,
                long proof, long inBits, long outBits, const CZrcmUserCurve* inCurves,
                const CZrcmUserCurve* outCurves);
  int32_t BuildCurves(long inBits, long outBits, const CZrcmUserCurve* inCurves,
                      const CZrcmUserCurve* outCurves);
  int32_t ProcessRows(const void* src, void* dst, long width, long height, long srcRowBytes,
                      long dstRowBytes);

  // State for callers and tests.
  bool IsMatrixPath() const { return m_matrixPath != 0; }
  bool IsCopyPath() const { return m_copyPath != 0; }
  const CZrcmGrid* Grid() const { return m_grid; }
  const int16_t* FixedMatrix() const { return m_fixedMatrix.Data(); }
  uint32_t InputChannels() const { return m_inChannels; }
  uint32_t OutputChannels() const { return m_outChannels; }
  uint32_t InputIdentityMask() const { return m_inIdentity; }
  // True when the transform was built with the MMX-form arithmetic.
  bool UsesMmxForm() const { return m_mmx; }
  uint32_t OutputIdentityMask() const { return m_outIdentity; }
  const uint16_t* InputTables() const { return m_inTables.Data(); }
  const uint16_t* OutputTables() const { return m_outTables.Data(); }
  const std::string& SourceDescription() const { return m_srcDescription; }
  const std::string& DestinationDescription() const { return m_dstDescription; }
  uint32_t CurveBuildCount() const { return m_curveBuilds; }

 private:
  void ReleaseLchTables(CZrcmBuffer<int16_t>* saved);
  // The row context of the current build, rows and width not yet set.
  CZrcmRowContext Shape() const;
  // Chooses the row routines for the current channels, bits and tables.
  void SelectRowRoutines();

  uint32_t m_intent = 0, m_proof = 0;
  uint8_t m_srcTable = 0, m_dstTable = 0, m_matrixPath = 0, m_copyPath = 0;
  uint32_t m_inIdentity = 0, m_outIdentity = 0;
  std::string m_srcDescription, m_dstDescription;
  CZrcmBuffer<uint16_t> m_inProfileCurves[4];
  CZrcmBuffer<uint16_t> m_outProfileCurves[4];
  uint32_t m_srcSpace = 0, m_dstSpace = 0;
  uint32_t m_inChannels = 0, m_outChannels = 0;
  uint32_t m_inBits = 8, m_outBits = 8;
  CZrcmBuffer<uint16_t> m_inTables;
  CZrcmGrid* m_grid = nullptr;
  CZrcmBuffer<int16_t> m_fixedMatrix;
  CZrcmBuffer<uint16_t> m_outTables;
  // Low bytes of the output tables when the output has 8 bits: half the
  // cache footprint for the per-pixel lookups of PackRow8.
  CZrcmBuffer<uint8_t> m_outTables8;
  CZrcmBuffer<uint16_t> m_inRow, m_outRow;
  uint32_t m_curveBuilds = 0;
  // Row routines, chosen once per build: the arithmetic form from the
  // processor, the specialisation from the transform's shape.
  bool m_mmx = false;
  void (*m_unpack)(const CZrcmRowContext&, const uint8_t*) = nullptr;
  void (*m_pack)(const CZrcmRowContext&, uint8_t*) = nullptr;
  void (*m_matrixRow)(const int16_t*, const uint16_t*, uint16_t*, uint32_t) = nullptr;
};

namespace zrcm {
// The specialised routine that moves one row through the input tables, or
// through the output tables, for a row context of this shape (bits,
// channels, working-pixel width, identity masks, 8-bit output tables).
using ZrcmUnpackRow = void (*)(const CZrcmRowContext& c, const uint8_t* src);
using ZrcmPackRow = void (*)(const CZrcmRowContext& c, uint8_t* dst);
ZrcmUnpackRow SelectUnpackRow(const CZrcmRowContext& shape);
ZrcmPackRow SelectPackRow(const CZrcmRowContext& shape);
// Lch (L, C, h) to Lab16 in a working row of `stride` values per pixel.
void LchToLabRow(uint16_t* row, uint32_t count, uint32_t stride);
// Lab to Lch in an output working row of four values per pixel; gridRange
// stretches the grid's node range (8192..57343) to the full range first.
void LabToLchRow(uint16_t* row, uint32_t count, bool gridRange);
}  // namespace zrcm
