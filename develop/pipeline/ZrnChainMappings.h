// The pure mappings of the development pipeline object: results of the
// chain to errors, orientation codes, rendering intents, stored output
// formats, and the options the command layer gives.
#pragma once
#include <cstdint>

#include "plavex/PlavexError.h"

// The chain's small result as a new error of source 0 (null for 0).
IPlavexError* ChainResultToError(int32_t result, long line);
// EXIF orientation code to rotation and flip (any other code: 0 degrees).
void RotationFromOrientation(uint32_t code, int32_t* rotation, bool* flip);
uint32_t OrientationFromRotation(int32_t rotation, bool flip);
// Host intents 2, 3, 4 to 1, 2, 3; any other 0.
int32_t MapRenderingIntent(uint32_t hostIntent);
// Whether two paths name the same file: equal from the character before
// their last backslash on (false when either has none).
bool SameProfileFile(const char* a, const char* b);
// The colour space of a stored output format code (0 for an unknown code).
uint32_t ColorSpaceFromFormatCode(uint32_t code);
int32_t ScaleMethodFromQuality(uint32_t quality);
int32_t ChainModeFromPipelineKind(uint32_t kind);
