// Result codes and command codes of the library's C entry.
#pragma once

enum ZrflResult : int {
  kZrflOk = 0,
  kZrflOutOfMemory = 1,      // or a framework object was not made
  kZrflNoLock = 2,           // the command lock was not created
  kZrflUnsupported = 3,      // command, sub-code, colour format or file kind
  kZrflBadParameter = 4,     // unknown handle, bad parameter, block size or index
  kZrflNoData = 5,
  kZrflReadFailed = 6,       // file not readable or not recognised
  kZrflWrongVersion = 7,
  kZrflFailed = 8,           // general failure
  kZrflFileIo = 9,
  kZrflNoHostTable = 10,
  kZrflRawFailed = 13,
  kZrflTableRejected = 14,
};

enum ZrflCommand : int {
  kZrflStart = 1,
  kZrflStop = 2,
  kZrflOpen = 3,
  kZrflClose = 4,
  kZrflFileKind = 5,
  kZrflPrepareOutput = 17,
  kZrflDecode = 18,
  kZrflGetSettings = 23,
  kZrflEmbeddedInfo = 33,
  kZrflEmbeddedDecode = 34,
  kZrflEmbeddedCount = 37,
  kZrflMainImageInfo = 49,
  kZrflHostTableSize = 65,
  kZrflHostTableCell = 66,
  kZrflPropertyIds = 81,
  kZrflPropertyValue = 82,
  kZrflOutputGeometry = 273,
  kZrflSetSettings = 279,
  kZrflEmbeddedGeometry = 289,
};

// The interface version a host must pass to command 1.
const unsigned kZrflInterfaceVersion = 0x04000000u;
