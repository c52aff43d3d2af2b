// The library's error codes in the framework's domain 0, one table for every
// module, and their texts. Codes below 1000 other than 2 are not raised in
// domain 0. The codes the framework raises itself (plavex/PlavexError.h) are
// taken from there, so each code is defined once.
#pragma once
#include "plavex/PlavexError.h"

namespace zrerr {
enum : long {
  // Framework and general codes.
  kTileMemory = kPlavexErrTileMemory,  // 2: a tile buffer could not be allocated
  kNotFound = 1001,         // no such process, directory, key or object
  kNoObject = 1002,         // an object could not be made
  kNoSource = kPlavexErrNoSource,  // 1003: no source connected, nothing prepared, or malformed input data
  kNotReady = 1004,         // object not in the state the call needs; a buffer too small for a stored form
  kOutOfMemory = kPlavexErrNoMemory,  // 1005
  kBufferTooSmall = 1006,   // a caller's buffer cannot hold the result
  kNotAvailable = kPlavexErrNotSupported,  // 1007: operation not available on this object, or not open
  kColorSpace = kPlavexErrColorSpace,  // 1010: colour space missing or not supported
  kBadRect = 1012,          // a rectangle inverted or outside its image
  kUnsupported = 1013,      // unsupported kind, depth, layout or sub-request
  kBadArgument = kPlavexErrParameter,  // 1014: parameter out of range, size or type mismatch
  // File formats and the readers.
  kPixelFormat = 1071,      // pixel layout the reader cannot deliver
  kFileFormat = 1072,       // file format or compression not supported
  kNoEmbedded = 1073,       // no such embedded image
  // Files and streams.
  kNoFileInfo = 1100,       // file information unavailable, or a path too long
  kOpenFailed = 1101,
  kWriteFailed = 1102,
  kShortData = 1103,        // fewer bytes available than asked
  kWriteRefused = 1104,     // write on a mapped read stream
  kTellFailed = 1105,       // a file's position cannot be read
  kSeekFailed = 1106,
  kNoPosition = 1107,
  // JPEG segments and data.
  kBadMarker = 1302,        // a marker the walk does not handle
  kBadAppSegment = 1303,    // malformed APPn segment
  kBadComment = 1304,
  kNoScan = 1306,           // EOI before a scan header
  kBadRestartSegment = 1307,
  kBadQuantSegment = 1308,
  kTooManyQuantTables = 1309,
  kQuant16Bit = 1310,
  kBadHuffmanSegment = 1311,  // also oversubscribed code lengths
  kTooManyHuffmanTables = 1312,
  kBadFrameHeader = 1313,
  kBadPrecision = 1314,
  kTooManyComponents = 1315,
  kBadScanHeader = 1316,
  kScanBeforeTables = 1317,
  kBadScan = 1318,          // component count, progression or sampling code
  kUnknownComponent = 1319,
  kNoQuantTable = 1320,
  kNoHuffmanTable = 1321,
  kNoRestartMarker = 1322,
  kCorruptData = 1323,      // entropy-coded data that cannot be valid
  kSegmentTooLong = 1324,   // a segment or chunk count past its length field
  // TIFF directories and the metadata store.
  kNoDirectory = 1400,      // no first directory
  kEmptyDirectory = 1401,   // directory without entries
  kBadDirectoryData = 1402, // an offset or a count outside the stream
  kBadValueCode = 1403,     // a recorded setting outside its value table
  kRawDataEnded = 1404,     // compressed raw data ended before the last row
  kBadStrip = 1407,         // strip, CFA pattern or compressed-strip data inconsistent
  kBadType = 1408,
  kKeyRefused = 1409,       // key the metadata store does not list
  kNoTileGeometry = 1412,
  kBadDepth = 1502,         // bits per sample the decoder cannot take
  kEntryForm = 1800,        // entry not of the form its reader expects
  // Lens data.
  kLensFileBad = 3000,      // the lens file is not one whole lens record
  kLensFileUnreadable = 3001,  // the lens file is missing or cannot be read
  // The development pipeline.
  kPipelineNotInitialised = 11000,  // not initialised, already initialised, or the chain not built
  kPipelineColourEngine = 11003,    // a colour engine could not be made
  kPipelineSetup = 11004,           // a set-up or linking step of the chain failed
  kPipelineConnection = 11005,      // the chain could not be connected
  kPipelineDust = 11006,            // dust removal could not be prepared
};

static_assert(kTileMemory == 2 && kNoSource == 1003 && kOutOfMemory == 1005 && kNotAvailable == 1007 &&
                  kColorSpace == 1010 && kBadArgument == 1014,
              "framework codes");

// A short English text for a code, "" for a code this table does not list.
const char* ErrorText(long code);
}  // namespace zrerr
