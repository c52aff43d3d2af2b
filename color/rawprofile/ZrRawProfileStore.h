// Keeps a camera profile in the profile folder: reuses a file that holds
// exactly the bytes the builder makes, else writes them under a temporary
// name beside it and renames that over the file, so that a failed write
// leaves no partial file and an earlier file stays as it was.
#pragma once
#include <cstdint>
#include <vector>

#include "color/rawprofile/CZrRawProfileBuilder.h"
#include "plavex/PlavexError.h"

// path: the profile's full path (fewer than 260 characters). Builds and
// serialises the profile with builder. On success reused (when given) tells
// whether the file was already there. A failure is an error with the text
// "Error writing profile." and the code of its cause (1100 for a path too
// long, the builder's error, 1005 without memory, 1101 when no file can be
// created beside path, 1102 when writing or renaming fails), the cause
// attached.
IPlavexError* ZrStoreRawProfile(CZrRawProfileBuilder& builder, const char* path, bool* reused = nullptr);
// The two halves of it: the builder's profile as bytes, and those bytes kept
// at path (failures as above).
IPlavexError* ZrBuildRawProfile(CZrRawProfileBuilder& builder, std::vector<uint8_t>* bytes);
IPlavexError* ZrStoreProfileBytes(const std::vector<uint8_t>& bytes, const char* path, bool* reused = nullptr);
