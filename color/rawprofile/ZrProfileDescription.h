// The ASCII description of an ICC profile file, as the development pipeline
// shows it, and the byte-order helper used to read big-endian fields.
#pragma once
#include <cstdio>

#include "filelib/core/CZrString.h"

// Opens path read-only and reads its description (ReadProfileDescText);
// false when path or text is null or the file cannot be opened.
bool ReadProfileDescription(const char* path, CZrString* text, bool keepVersion);

// Reads the ASCII text of the first 'desc' entry of the tag table into text
// (up to its first NUL, at most the stated count of bytes). Unless
// keepVersion is set, a text beginning with "ZERIN" (any case) loses its
// trailing digits, dots and blanks. False when the file has no tag table, no
// 'desc' entry, or fewer bytes than the entry states.
bool ReadProfileDescText(FILE* file, CZrString* text, bool keepVersion);

// Copies 1, 2, 4 or 8 bytes in reversed order; any other count copies
// nothing.
void ReverseBytes(const unsigned char* from, unsigned char* to, unsigned short count);
