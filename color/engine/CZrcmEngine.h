// The engine object behind the C interface: settings, change flags, user
// curves and the transform, prepared lazily.
#pragma once
#include <cstdint>
#include "color/engine/CZrcmBuffer.h"
#include "color/engine/CZrcmTransform.h"
#include "color/engine/CZrcmUserCurve.h"

class CZrcmEngine {
 public:
  CZrcmEngine() = default;
  int32_t SetPath(bool destination, const char* path);
  int32_t SetBits(bool output, long bits);
  int32_t SetIntent(long intent);
  void SetProof(long flag);
  int32_t SetCurves(bool output, uint32_t kind, long log2, long bits, long channelMask,
                    const unsigned short* const* tables);
  // Builds what the changes require; 0 or the first failure.
  int32_t Prepare();
  int32_t Process(long width, long height, const void* src, void* dst, long srcRowBytes,
                  long dstRowBytes);

  const CZrcmTransform& Transform() const { return m_transform; }
  bool ProfilesChanged() const { return m_profilesChanged != 0; }
  bool CurvesChanged() const { return m_curvesChanged != 0; }
  long InputBits() const { return m_inBits; }
  long OutputBits() const { return m_outBits; }

 private:
  CZrcmBuffer<char> m_srcPath;
  CZrcmBuffer<char> m_dstPath;
  long m_inBits = 8;
  long m_outBits = 8;
  long m_intent = 0;
  long m_proof = 1;
  CZrcmUserCurve m_inCurves[4];
  CZrcmUserCurve m_outCurves[4];
  uint32_t m_profilesChanged = 1;
  uint32_t m_curvesChanged = 0;
  CZrcmTransform m_transform;
};
