/*
 * Loads ICC profiles for LittleCMS and swaps the two gammas that EngineGammaCurve models for
 * 4096-point tables; other tags stay as read.
 */
#include "support/icc/LcmsReference.h"

#include <cmath>

namespace zrtest {

// A straight segment near black joins a power segment without a step: for 563 both give about
// 0.003355 at the threshold, and u = 1 gives 1.
double EngineGammaCurve(int storedGamma, double u) {
  if (storedGamma == 563)
    return u >= 0.053675662 ? std::pow(u, 2.22) * 0.9981564102468 + 0.0018435897532 : u * 0.0625;
  return u >= 0.0154784267 ? std::pow(u, 1.807) * 0.999567961736986 + 0.000432038263014 : u * 0.0625;
}

cmsHPROFILE OpenReferenceProfile(const std::vector<uint8_t>& bytes) {
  cmsHPROFILE p = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  if (!p) return nullptr;
  const cmsTagSignature sigs[4] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag,
                                   cmsSigGrayTRCTag};
  for (cmsTagSignature sig : sigs) {
    if (!cmsIsTag(p, sig)) continue;
    cmsToneCurve* c = static_cast<cmsToneCurve*>(cmsReadTag(p, sig));
    if (!c || cmsGetToneCurveParametricType(c) != 1) continue;
    const cmsFloat64Number* params = cmsGetToneCurveParams(c);
    if (!params) continue;
    // Truncation also catches a parametric gamma of 2.2, as 2.2 * 256 = 563.2 becomes 563.
    int e = static_cast<int>(std::trunc(params[0] * 256.0));
    if (e != 563 && e != 460) continue;
    std::vector<cmsFloat32Number> t(4096);
    for (int i = 0; i < 4096; ++i) t[i] = static_cast<cmsFloat32Number>(EngineGammaCurve(e, i / 4095.0));
    cmsToneCurve* exact = cmsBuildTabulatedToneCurveFloat(nullptr, 4096, t.data());
    cmsWriteTag(p, sig, exact);
    // cmsWriteTag keeps its own copy, so this one is freed here.
    cmsFreeToneCurve(exact);
  }
  return p;
}

}  // namespace zrtest
