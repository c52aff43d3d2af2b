// The profile folder: the registry value CommonFilesDir, a backslash where
// it lacks a separator, then "Zerin\Profiles\".
#pragma once
#include <cstdint>

// Writes the folder (ending in a backslash) into buffer and returns true;
// false when there is no value, or the folder would not fit the buffer.
bool ZrflGetProfileDirectory(char* buffer, uint32_t size = 260);

// The folder followed by fileName: false when there is no folder, or folder
// and name (with its NUL) would not fit the buffer.
bool ZrflGetProfilePath(const char* fileName, char* buffer, uint32_t size = 260);
