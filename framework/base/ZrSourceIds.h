// Source ids of the library's error chains: the number each source file adds
// to an error's trail with its line. Values are fixed; several files share
// one by design (0 for code without a number of its own, 10 for the file
// stream, the metadata store and the front end). Filters use their
// four-character filter codes instead.
#pragma once

namespace zrsrc {
enum : long {
  // 0: the sessions, the value holders, the stream window, the progressive
  // decoder, the thumbnail encoder, the inflate wrapper, the readers' "not
  // supported" operations, the settings container, the source pixel cursor,
  // the camera-profile builder, the lens-data holder, the De-Bayer and noise
  // filters' row helpers, the readers' store-key helpers and the development
  // pipeline.
  kSession = 0,
  kValueHolder = 0,
  kStreamWindow = 0,
  kProgressiveJpeg = 0,
  kInflate = 0,
  kThumbnailEncoder = 0,
  kReaderNotSupported = 0,
  kSettingsContainer = 0,
  kPixelCursor = 0,
  kCameraProfile = 0,  // the camera-profile builder and its store
  kLensData = 0,       // the fisheye filter's lens-data holder
  kDeBayerRows = 0,    // the De-Bayer row streaming
  kNoiseRows = 0,      // the noise filters' source rows
  kReaderKeys = 0,     // the readers' store-key helpers
  kPipeline = 0,       // the development pipeline object, its chain and settings step
  // 10: the file stream, the metadata store and the front end.
  kFileStream = 10,
  kStore = 10,
  kFrontEnd = 10,
  // 0x20: the filter base class and its output cache.
  kFilterBase = 0x20,
  // Readers.
  kJpeg = 201,
  kDustReference = 202,
  kBmp = 205,
  kPng = 210,
  kTiff = 220,
  kTiffPackBits = 221,
  kTiffJpeg = 223,
  kTiffDeflate = 224,
  kQuickTime = 227,
  kWave = 228,
  // Directories, maker notes and metadata blocks.
  kTiffWriter = 241,
  kTiffEntries = 250,
  kMakerNote = 251,      // also its preview and film-scanner directories
  kIptcData = 280,
  kIptcBlock = 281,
  kPrintIm = 282,
  kTiffDirectories = 290,  // image, Exif and interoperability directories
  kGps = 295,
};
}  // namespace zrsrc
