// Error codes and source numbers of the TIFF directory layer.
#pragma once

namespace zrtiff {
enum : long {
  kErrOutOfMemory = 1005,
  kErrNotSupported = 1007,
  kErrBadArgument = 1014,
  kErrNoMoreDirectory = 1400,  // no first directory
  kErrEmptyDirectory = 1401,   // directory without entries
  kErrBadData = 1402,          // an offset or a count outside the stream
  kErrCfaLength = 1407,
  kErrBadType = 1408,
  kErrKeyRefused = 1409,
  kErrEntryForm = 1800,        // entry not of the form its reader expects
  kErrPixelFormat = 1071,
  kErrFileFormat = 1072,
  kErrNoEmbedded = 1073,
};

enum : long {
  kSrcEntries = 250,
  kSrcMakerNote = 251,
  kSrcPrintIm = 282,
  kSrcDirectories = 290,
  kSrcGps = 295,
};

// TIFF field types.
enum : uint16_t {
  kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5,
  kSByte = 6, kUndefined = 7, kSShort = 8, kSLong = 9, kSRational = 10,
};
}  // namespace zrtiff
