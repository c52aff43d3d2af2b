// The profile folder: the registry value CommonFilesDir, a backslash where
// it lacks a separator, then "Zerin\Profiles\". Two rules read it: the file
// layer's, which has no folder without a value, and the development code's,
// which takes a value it cannot read as empty.
#pragma once
#include <cstdint>

class CZrString;

// Writes the folder (ending in a backslash) into buffer and returns true;
// false when there is no value, or the folder would not fit the buffer.
bool ZrflGetProfileDirectory(char* buffer, uint32_t size = 260);

// The folder followed by fileName: false when there is no folder, or folder
// and name (with its NUL) would not fit the buffer.
bool ZrflGetProfilePath(const char* fileName, char* buffer, uint32_t size = 260);

// The folder as the development code finds it: a value that is missing, not
// text or cannot be read counts as empty, which gives "\Zerin\Profiles\".
// The value is read whole, at whatever length it has.
void GetProfileFolder(CZrString& folder);
