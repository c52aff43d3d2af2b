/*
 * Builds the sine and cosine, chroma limit and arctangent tables that Lch rows look up, and keeps
 * each alive while something holds it. Acquire fills a table only on the step from no holders to
 * one, and Release empties it on the step back, so each successful Acquire needs one Release.
 */
#include "color/engine/CZrcmSharedTable.h"

#include <cmath>
#include <utility>

#include "color/engine/ZrcmFixedPoint.h"

CZrcmSharedTable& CZrcmSharedTable::SinCos() {
  static CZrcmSharedTable s_table(kSinCos);
  return s_table;
}
CZrcmSharedTable& CZrcmSharedTable::ChromaLimit() {
  static CZrcmSharedTable s_table(kChromaLimit);
  return s_table;
}
CZrcmSharedTable& CZrcmSharedTable::Atan() {
  static CZrcmSharedTable s_table(kAtan);
  return s_table;
}

int32_t CZrcmSharedTable::Compute() {
  const uint32_t n = m_kind == kSinCos ? 2 * 65537 : (m_kind == kChromaLimit ? 65537 : 8193);
  if (m_table.Resize(n) != kZrcmOk) return kZrcmOutOfMemory;
  int16_t* t = m_table.Data();
  if (m_kind == kAtan) {
    uint16_t* u = reinterpret_cast<uint16_t*>(t);
    u[zrcm::kAtanOne] = zrcm::kAtanOne;
    for (int v = zrcm::kAtanOne - 1; v >= 0; --v)
      u[v] = static_cast<uint16_t>(std::atan2(v, double(zrcm::kAtanOne)) * zrcm::kHuePerRadian + 0.5);
  } else {
    for (int v = 65536; v >= 0; --v) {
      double theta = v * zrcm::kRadiansPerHue;
      double s = std::sin(theta), c = std::cos(theta);
      if (m_kind == kSinCos) {
        double ss = s * 32768.0, cc = c * 32768.0;
        // A sine of +1 would scale to 32768, one more than int16_t holds; -1 fits as -32768.
        if (ss > 32767.0) ss = 32767.0;
        if (cc > 32767.0) cc = 32767.0;
        t[2 * v] = static_cast<int16_t>(ss);  // -32768 .. 32767: the conversion truncates
        t[2 * v + 1] = static_cast<int16_t>(cc);
      } else {
        double m = std::fabs(s) > std::fabs(c) ? std::fabs(s) : std::fabs(c);
        // The largest radius at this angle that keeps both axis products within 32768: 32768 along
        // an axis, about 46340 on a diagonal.
        reinterpret_cast<uint16_t*>(t)[v] = static_cast<uint16_t>(32768.0 / m);  // 32768 .. 46341
      }
    }
  }
  ++m_computed;
  return kZrcmOk;
}

int32_t CZrcmSharedTable::Acquire(CZrcmBuffer<int16_t>* saved) {
  if (m_count == 0) {
    if (saved && saved->Count() != 0) {
      if (m_table.Assign(*saved) != kZrcmOk) return kZrcmOutOfMemory;
      saved->Free();
    } else if (Compute() != kZrcmOk) {
      return kZrcmOutOfMemory;
    }
  }
  // Counted only after the table is filled, so a failed Acquire holds nothing and must not be
  // released.
  ++m_count;
  return kZrcmOk;
}

void CZrcmSharedTable::Release(CZrcmBuffer<int16_t>* saved) {
  if (m_count == 0) return;
  if (--m_count == 0) {
    if (saved) saved->Assign(m_table);
    m_table.Free();
  }
}
