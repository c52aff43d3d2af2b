// The Lab values of a developed picture through its output profile, by
// LittleCMS.
#pragma once
#include <string>
#include <vector>

#include <lcms2.h>

#include "develop/pipeline/PipelineFixture.h"
#include "support/icc/LcmsReference.h"
#include "support/session/SessionFixture.h"

namespace pipetest {

// One Lab value per pixel, rows top to bottom; empty when the profile
// (a path of the library's form) cannot be used.
inline std::vector<cmsCIELab> ToLab(const Picture& p, const std::string& profilePath, cmsUInt32Number intent) {
  std::vector<cmsCIELab> lab;
  cmsHPROFILE rgb = zrtest::OpenReferenceProfile(sessionfix::ReadFile(UnixPath(profilePath)));
  cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM t = rgb && labProfile ? cmsCreateTransform(rgb, TYPE_RGB_16, labProfile, TYPE_Lab_DBL, intent, 0)
                                      : nullptr;
  if (t) {
    lab.resize(static_cast<size_t>(p.width * p.height));
    for (long y = 0; y < p.height; ++y)
      cmsDoTransform(t, p.pixels.data() + y * p.rowBytes, &lab[static_cast<size_t>(y * p.width)],
                     static_cast<cmsUInt32Number>(p.width));
    cmsDeleteTransform(t);
  }
  if (labProfile) cmsCloseProfile(labProfile);
  if (rgb) cmsCloseProfile(rgb);
  return lab;
}

}  // namespace pipetest
