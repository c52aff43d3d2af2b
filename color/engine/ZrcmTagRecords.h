// Records filled by the profile reader's tag readers.
#pragma once
#include <cstdint>
#include <string>
#include "color/engine/CZrcmBuffer.h"

// XYZ triples (three s15Fixed16 values each) or single s15Fixed16 numbers.
struct CZrcmNumberArray {
  uint32_t count = 0;
  CZrcmBuffer<int32_t> values;
};

// The ASCII part of a 'desc' tag; the count includes the terminating NUL.
struct CZrcmDescTag {
  uint32_t asciiCount = 0;
  std::string text;
};

struct CZrcmCurve {
  enum Kind : uint32_t { kIdentity = 0, kGamma = 1, kTable = 2, kParametric = 3 };
  uint32_t kind = kIdentity;
  uint32_t functionType = 0;
  double g = 1.0, a = 0.0, b = 0.0, c = 0.0, d = 0.0, e = 0.0, f = 0.0;
  CZrcmBuffer<uint16_t> table;
};

// 'mft1'
struct CZrcmLut8Tag {
  uint8_t inputs = 0, outputs = 0, points = 0;
  int32_t matrix[9] = {};
  CZrcmBuffer<uint8_t> inTables[4];
  CZrcmBuffer<uint8_t> clut;
  CZrcmBuffer<uint8_t> outTables[4];
};

// 'mft2'
struct CZrcmLutTag {
  uint8_t inputs = 0, outputs = 0, points = 0;
  int32_t matrix[9] = {};
  uint16_t inEntries = 0, outEntries = 0;
  CZrcmBuffer<uint16_t> inTables[4];
  CZrcmBuffer<uint16_t> clut;
  CZrcmBuffer<uint16_t> outTables[4];
};

// 'mAB ' and 'mBA '
struct CZrcmLutABTag {
  uint8_t inputs = 0, outputs = 0;
  uint8_t precision = 0;  // 0 no CLUT, 1 bytes, 2 16-bit
  bool hasClut = false, hasMatrix = false;
  CZrcmCurve aCurves[4], bCurves[4], mCurves[4];
  int32_t matrix[12] = {};  // nine entries by rows, then three offsets
  uint8_t gridPoints[16] = {};
  CZrcmBuffer<uint16_t> clut16;
  CZrcmBuffer<uint8_t> clut8;
};
