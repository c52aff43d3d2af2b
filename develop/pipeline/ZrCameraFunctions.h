// What the development code reads of the camera's own settings in the
// metadata store: the camera model family, the quality code, the stored
// image size, the developed output size per camera model, and the copy of
// an embedded colour profile into a file.
#pragma once
#include <cstdint>

class ImageProperties;
class IZrImageInfo;

// Camera model families: a prefix test on the upper-cased Model text.
enum : uint16_t {
  kFamilyR7 = 0x101,
  kFamilyR7S = 0x102,
  kFamilyR7Q = 0x103,
  kFamilyR8S = 0x104,
  kFamilyR500 = 0x401,
  kFamilyCompact = 0x200,
  kFamilyP8100 = 0x201,
  kFamilyP8410 = 0x202,
};

uint16_t GetCameraModelFamily(const IZrImageInfo* info);
// True for the two compact models with their own raw data.
inline bool IsCompactRawFamily(uint16_t family) { return family == kFamilyP8100 || family == kFamilyP8410; }
// True for the camera bodies (bit 0x100, or family 0x401).
inline bool IsCameraBodyFamily(uint16_t family) { return (family & 0x100) != 0 || family == kFamilyR500; }

// Maker-note key 0x80004 (0 without a store or the key). Takes the
// pipeline mutex.
uint32_t GetQualityCode(const IZrImageInfo* info);
// Keys 0x10000 and 0x10001 as 32-bit integers; both outputs start at 0. 1
// when both were read. Takes the pipeline mutex.
int32_t GetImageSize(const IZrImageInfo* info, int32_t* width, int32_t* height);
// The developed size of the snapshot's source: a camera body's mosaic by
// its family, a developed mosaic of the half-height sensor by its aspect,
// the compact cameras' raw source (with allowCompact) by its own size. 1
// when a size was delivered. Takes the pipeline mutex.
int32_t GetOutputSize(const ImageProperties* properties, int32_t* width, int32_t* height, bool allowCompact);
// Writes the image's embedded colour profile (key 34675, or 0x80E02 from
// the maker note) to a new file at path: the profile's bytes, or for a
// profile held as the name of a profile file, that file's bytes. True only
// when the whole profile was written; a partly written file is deleted.
bool CopyEmbeddedProfile(const IZrImageInfo* info, const char* path, bool fromMakerNote);
