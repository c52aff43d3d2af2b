// The metadata keys the development pipeline reads (directory 0), beside
// the store's own in filelib/core/ZrInfoTypes.h.
#pragma once
#include "filelib/core/ZrInfoTypes.h"

namespace zrkey {
const ZrInfoKey kBitsPerSample = 258;
const ZrInfoKey kExposureTime = 33434;
const ZrInfoKey kFNumber = 33437;
const ZrInfoKey kCfaPattern = 41730;  // Exif CFAPattern, with its byte count
// The maker note's values.
const ZrInfoKey kIso = 0x80002;
const ZrInfoKey kQuality = 0x80004;
const ZrInfoKey kWhiteBalance = 0x80005;
const ZrInfoKey kSharpening = 0x80006;
const ZrInfoKey kSensorDiagonal = 0x8000A;
const ZrInfoKey kFineTune = 0x8000B;
const ZrInfoKey kCameraMultipliers = 0x8000C;
const ZrInfoKey kTone = 0x80081;
const ZrInfoKey kLensType = 0x80083;
const ZrInfoKey kFlash = 0x80087;
const ZrInfoKey kCustomCurve = 0x8008C;
const ZrInfoKey kColourMode = 0x8008D;
const ZrInfoKey kLightKind = 0x80090;
const ZrInfoKey kHue = 0x80092;
const ZrInfoKey kSaturation = 0x80094;
const ZrInfoKey kColourBalance = 0x80097;
const ZrInfoKey kLensData = 0x80098;
// The development-settings record, the maker note's profile and the dust
// process context the host saved.
const ZrInfoKey kSettings = 0x80E01;
const ZrInfoKey kMakerNoteProfile = 0x80E02;
const ZrInfoKey kSavedDustContext = 0x80E0B;
}  // namespace zrkey
