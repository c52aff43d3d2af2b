/*
 * Keeps the settings of a colour conversion and rebuilds the transform only when pixels are
 * processed or Prepare is called. Setters record a value and raise one of two flags: a profile
 * change makes Prepare read both files and build everything, a curve change rebuilds just the
 * curves. A flag falls only after a successful build, so a failed one is tried again on the next
 * call.
 */
#include "color/engine/CZrcmEngine.h"

#include <cstring>
#include "color/engine/ZrcmProfileFile.h"

int32_t CZrcmEngine::SetPath(bool destination, const char* path) {
  if (!path) return kZrcmBadArgument;
  CZrcmBuffer<char>& b = destination ? m_dstPath : m_srcPath;
  // Raised before the copy, so even a failed copy forces a rebuild.
  m_profilesChanged = 1;
  if (b.SetFrom(path, static_cast<uint32_t>(std::strlen(path) + 1)) != kZrcmOk)
    return kZrcmOutOfMemory;
  return kZrcmOk;
}

int32_t CZrcmEngine::SetBits(bool output, long bits) {
  if (bits < 8 || bits > 16) return kZrcmBadArgument;
  (output ? m_outBits : m_inBits) = bits;
  m_curvesChanged = 1;
  return kZrcmOk;
}

int32_t CZrcmEngine::SetIntent(long intent) {
  if (intent < 0 || intent > 4) return kZrcmBadArgument;
  m_intent = intent;
  m_profilesChanged = 1;
  return kZrcmOk;
}

void CZrcmEngine::SetProof(long flag) {
  m_proof = flag;
  m_profilesChanged = 1;
}

int32_t CZrcmEngine::SetCurves(bool output, uint32_t kind, long log2, long bits, long channelMask,
                               const unsigned short* const* tables) {
  if (log2 < 0 || log2 > 16 || bits < 0 || bits > 16 || channelMask < 1 || channelMask > 15)
    return kZrcmBadArgument;
  CZrcmUserCurve* set = output ? m_outCurves : m_inCurves;
  int next = 0;
  int32_t result = kZrcmOk;
  for (int c = 0; c < 4; ++c) {
    if (!(channelMask & (1 << c))) continue;
    // Tables are packed, not indexed by channel: mask 5 takes tables[0] for channel 0 and
    // tables[1] for channel 2. A null entry drops that channel's table.
    const unsigned short* t = tables[next++];
    CZrcmUserCurve& curve = set[c];
    if (t) {
      if (curve.table.SetFrom(t, 1u << log2) != kZrcmOk) {
        result = kZrcmOutOfMemory;
        break;
      }
      curve.bits = static_cast<uint32_t>(bits);
    } else {
      curve.table.Free();
    }
    curve.kind = kind;
  }
  // Set on failure too, because channels before the failing one already hold new tables.
  m_curvesChanged = 1;
  return result;
}

int32_t CZrcmEngine::Prepare() {
  if (!m_profilesChanged) {
    if (!m_curvesChanged) return kZrcmOk;
    int32_t r = m_transform.BuildCurves(m_inBits, m_outBits, m_inCurves, m_outCurves);
    if (r == kZrcmOk) m_curvesChanged = 0;
    return r;
  }
  if (!m_srcPath.HasStorage() || !m_dstPath.HasStorage()) return kZrcmFileError;
  CZrcmBuffer<uint8_t> srcImage, dstImage;
  int32_t r = zrcm::ReadProfileFile(m_srcPath.Data(), srcImage);
  if (r != kZrcmOk) return r;
  r = zrcm::ReadProfileFile(m_dstPath.Data(), dstImage);
  if (r != kZrcmOk) return r;
  // Build receives the curves as well, so success clears both flags.
  r = m_transform.Build(srcImage, dstImage, m_intent, m_proof, m_inBits, m_outBits, m_inCurves,
                        m_outCurves);
  if (r == kZrcmOk) {
    m_profilesChanged = 0;
    m_curvesChanged = 0;
  }
  return r;
}

int32_t CZrcmEngine::Process(long width, long height, const void* src, void* dst,
                             long srcRowBytes, long dstRowBytes) {
  if (width < 0 || height < 0) return kZrcmBadArgument;
  // An empty area may come with null buffers, yet Prepare still runs and can report an error.
  if (width > 0 && height > 0 && (!src || !dst)) return kZrcmBadArgument;
  int32_t r = Prepare();
  if (r != kZrcmOk) return r;
  return m_transform.ProcessRows(src, dst, width, height, srcRowBytes, dstRowBytes);
}
