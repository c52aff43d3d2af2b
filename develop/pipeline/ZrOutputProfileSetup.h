// The default output profile of a developed image (the profile folder's
// profile of the camera's colour mode), and the hue adjustment of the
// exposure record or the camera with the hue rotation the Lch colour stage
// applies.
#pragma once
#include <cstdint>

#include "develop/pipeline/ZrPipelineProfiles.h"

class CPlavexFilterVRX;
class ImageProperties;

// The output profile of the camera's colour mode; false (path untouched)
// for a camera that is no camera body nor compact camera.
bool ChooseCameraOutputProfile(const ImageProperties* properties, char (&path)[kZrProfilePathBytes]);
// The camera's output profile, or entry 0 of the profile table; false only
// for a null snapshot.
bool ChooseDefaultOutputProfile(const ImageProperties* properties, char (&path)[kZrProfilePathBytes]);
// The hue step (3 is no change; the rotation is (step - 3) x 3 degrees);
// true when it is not 3. step may be null.
bool GetHueStep(const ImageProperties* properties, uint32_t* step);
// Sets the hue rotation as the output-side tables of the Lch stage (or
// removes them for step 3); the result of GetHueStep.
bool ApplyHueShift(const ImageProperties* properties, CPlavexFilterVRX* lchStage);
