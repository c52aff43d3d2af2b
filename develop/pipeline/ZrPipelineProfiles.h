// The development pipeline's colour profiles: the profile folder and the
// table of standard profile paths that the first prepared pipeline object
// fills, the input profile of an image (a standard profile, the copy of its
// embedded profile, or a camera profile generated for it into the folder),
// and colour engines for the chain's colour stages.
#pragma once
#include <cstddef>
#include <cstdint>

#include "color/CPlavexFilterVRXEngine.h"

class ImageProperties;

enum { kZrProfilePathBytes = 260 };

// Copies a path of fewer than size characters into out (size bytes); a
// path that does not fit, or has no NUL within size, leaves out empty.
void CopyProfilePath(char* out, size_t size, const char* path);
template <size_t N>
void CopyProfilePath(char (&out)[N], const char* path) {
  CopyProfilePath(out, N, path);
}

// Stores the profile folder, a backslash appended when the last character
// is not one (a path that would not fit leaves the folder empty).
void SetProfilePath(const char* path);
// The stored folder (ends in a backslash, or is empty).
const char* GetProfileFolderPath();
// Entry 0 to 4 of the table ("" for another index).
const char* GetProfilePath(int32_t index);
// out = the folder followed by name; empty when they do not fit. Returns out.
char* JoinProfilePath(char (&out)[kZrProfilePathBytes], const char* name);
// Fills the table: 0 the sRGB path, 1 the CMYK path, 2 "ZRLch2.icm" and 4
// "ZRsRGB.icm" in the folder, 3 empty. True when all five files exist (never,
// with entry 3 empty).
bool SetProfilePaths(const char* srgb, const char* cmyk, const char* lch, const char* unused, const char* srgbAgain);

// The input profile of the image as a path: a camera profile generated and
// kept in the folder for raw camera data (the empty path when it cannot be
// written), the copy of the embedded profile, or the standard profile of
// the colour mode.
char* WriteCameraProfile(char (&out)[kZrProfilePathBytes], const ImageProperties* properties);
// The input profile path of the snapshot as the colour stages convert from
// it; empty when none can be had.
char* ChooseInputProfile(char (&out)[kZrProfilePathBytes], const ImageProperties* properties);
// The engine from the snapshot's input profile (bits of its source) to
// destination; false when none can be had.
bool AcquireInputEngine(CPlavexFilterVRXEngine::Holder* holder, const ImageProperties* properties,
                        const char* destination, long bitsOut);
// The same with an input profile already chosen.
bool AcquireInputEngineFrom(CPlavexFilterVRXEngine::Holder* holder, const ImageProperties* properties,
                            const char* inputProfile, const char* destination, long bitsOut);
