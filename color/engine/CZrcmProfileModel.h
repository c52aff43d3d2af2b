// One side of a transform: a parsed profile turned, for one rendering intent
// and one direction (forward: data to connection space; reverse: the other
// way), into curves, a lookup grid and matrices that the kernels read.
#pragma once
#include <cstdint>
#include <string>
#include "color/engine/CZrcmBuffer.h"
#include "color/engine/CZrcmClutGrid.h"
#include "color/engine/CZrcmProfile.h"

class CZrcmProfileModel {
 public:
  enum Kind : uint32_t { kGray = 0, kLut = 1, kMatrixTrc = 2, kLutAB = 3 };

  CZrcmProfileModel();
  int32_t Load(CZrcmProfile& profile, long intent, bool forward);

  double illuminant[3] = {};
  double mediaWhite[3] = {};
  uint32_t kind = kMatrixTrc;
  std::string description;
  uint32_t inputSpace = 0, outputSpace = 0;
  uint32_t inputs = 0, outputs = 0;
  uint32_t precision = 16;
  // The profile's version, to read the connection-space encoding of 'mAB '
  // and 'mBA ' tables (the version 4 Lab scale).
  uint32_t version = 0;
  CZrcmBuffer<uint16_t> inputCurves[4];
  double inputIndexScale[4] = {};  // per channel: (entries - 1) / 65535
  double inputValueScale = 1.0;
  CZrcmClutGrid grid;
  CZrcmBuffer<uint16_t> outputCurves[4];
  double outputIndexScale[4] = {};
  double outputValueScale = 1.0;
  CZrcmBuffer<uint16_t> midCurves[4];
  double matrixOffset[3] = {};
  double midIndexScale[4] = {};
  double midValueScale = 1.0;
  CZrcmBuffer<uint16_t> toneCurves[3];
  double matrix[9] = {};

 private:
  int32_t LoadLut8(CZrcmProfile& profile, uint32_t tag);
  int32_t LoadLut16(CZrcmProfile& profile, uint32_t tag);
  int32_t LoadLutAB(CZrcmProfile& profile, uint32_t tag, bool atob);
  int32_t LoadMatrixTrc(CZrcmProfile& profile, bool forward);
  int32_t LoadGray(CZrcmProfile& profile, bool forward);
  // Device-side and connection-side channel counts must match the spaces.
  int32_t CheckChannels(uint32_t deviceChannels, uint32_t pcsChannels) const;
  uint32_t m_dataSpace = 0;
};

// Turns a parsed curve into a table of 16-bit values, forward or inverted.
// Not expanded, a gamma stays one u8.8 entry. Returns 0 or 2.
int32_t BuildCurveTable(const CZrcmCurve& curve, CZrcmBuffer<uint16_t>& table, bool forward,
                        bool expand);
// Channel count of a data colour space signature (0 when unknown).
uint32_t ZrcmSpaceChannels(uint32_t space);
