// Three of the camera's own picture settings reproduced in the development
// unless the exposure record replaces them: the in-camera sharpening as one
// unsharp-mask pass, the saturation setting as the saturation-compensation
// level, and the noise-reduction record as the colour-noise strength; and
// the hue sectors of the unsharp mask.
#pragma once
#include <cstdint>

class CFltSatComp;
class CUnsharpMaskFilter;
class CZrUSM;
class ImageProperties;

// The camera sharpening as a pass (reset to the pass defaults first; null
// uses a local one); true when its amount is not 0.
bool GetCameraSharpening(const ImageProperties* properties, CZrUSM* pass);
// The hue sector of colour (0 or outside 1 to 6: every hue) on the filter,
// without notification; true when that changed the filter's range.
bool SetUSMColourRange(CUnsharpMaskFilter* filter, uint32_t colour);
// Sets the filter up for the camera sharpening at scale and vertical factor
// and enables it, or disables it without sharpening; the result of
// GetCameraSharpening.
bool ApplyCameraSharpening(const ImageProperties* properties, CUnsharpMaskFilter* filter, double scale,
                           double verticalFactor);
// The colour-noise strength of the noise-reduction record's level.
double GetColourNoiseStrength(const ImageProperties* properties);
// The saturation-compensation level (0 first); true when not 0.
bool GetSaturationCompensation(const ImageProperties* properties, uint32_t* level);
// Sets and enables the level (limited to 0..9) or disables the filter; true
// when the level used is not 0.
bool ApplySaturationCompensation(const ImageProperties* properties, CFltSatComp* filter);
