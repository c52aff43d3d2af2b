// Framework error codes (domain 0) raised by the file layer.
#pragma once

namespace zrerr {
enum : long {
  kNotFound = 1001,         // no such process, directory or key
  kOutOfMemory = 1005,
  kNotAvailable = 1007,     // operation not available on this object, or not open
  kUnsupported = 1013,      // unsupported kind or sub-request
  kBadArgument = 1014,      // parameter out of range, size or type mismatch
  kNoFileInfo = 1100,       // file information unavailable
  kOpenFailed = 1101,
  kWriteFailed = 1102,
  kShortData = 1103,        // fewer bytes available than asked
  kWriteRefused = 1104,     // write on a mapped read stream
  kSeekFailed = 1106,
  kNoPosition = 1107,
  kKeyRefused = 1409,       // key the metadata store does not list
};
}  // namespace zrerr

// Error source numbers of the file layer's source files.
namespace zrsrc {
enum : long {
  kHolder = 0,      // value holders, stream window
  kStore = 10,      // metadata store
  kFileStream = 10,
  kIptcData = 280,
  kIptcBlock = 281,
};
}  // namespace zrsrc
