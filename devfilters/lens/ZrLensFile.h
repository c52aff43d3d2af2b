// Where lens data comes from: the lens model of an image and the lens file
// of a model.
#pragma once
#include <cstdint>

#include "filelib/core/IZrImageInfo.h"

// The one lens model with lens data: the 10.5 mm fisheye.
enum : uint8_t { kZrLensModelFisheye = 128 };

// The lens model of the image (0 when none is recognised): from the lens
// data value (key 0x80098, versions "0100" and "0101"), else from the lens
// range (key 0x80084: exactly 10.5, 10.5, 2.8, 2.8 gives 128).
uint8_t DetectFisheyeLensModel(const IZrImageInfo* store);

// For model 128: the profile folder followed by "Zr0080.lns" in path, 0.
// Any other model, or a path that would not fit 260 bytes: -1, path left
// alone.
long GetLensFilePath(char path[260], uint8_t model);
