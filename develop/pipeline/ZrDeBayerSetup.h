// The camera's shooting data for the two filters that need it before they
// can work: the De-Bayer filter (sensor crop, white-balance input tables,
// colour-filter pattern and, for the high-quality filter, tuning values by
// sensitivity) and the vignetting filter (sensor size, lens data, f-number
// and amount).
#pragma once
#include <cstdint>

class CDeBayerBase;
class CFltVignette;
class IZrImageInfo;
class ImageProperties;

// Configures and enables filter for the snapshot's mosaic at source
// reduction R; a source that is no camera-body mosaic disables it. True
// when every step worked. patternRefused (optional) tells whether the
// filter refused the image's colour-filter pattern, so that the mosaic
// cannot be demosaiced.
bool ConfigureDeBayer(CDeBayerBase* filter, const ImageProperties* properties, int32_t reduction,
                      bool* patternRefused = nullptr);
// The sensitivity key: the ISO number, -1 or -2 for the extended settings
// (twice and four times the family's base), 0 otherwise.
int32_t GetIsoForDeBayer(const IZrImageInfo* info);
// Configures and enables the vignetting filter from the snapshot's
// vignette record, or disables it; never fails (a failure disables it).
void ConfigureVignette(const ImageProperties* properties, CFltVignette* filter, double pixelScale);
