// Error codes (domain 0) and source numbers of the JPEG readers.
#pragma once

namespace zrjpg {
enum : long {
  kUnsupportedOperation = 1007,
  kCannotRewrite = 1013,
  kBadArgument = 1014,
  kOutOfMemory = 1005,
  kNoEmbeddedImage = 1073,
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
  kBadScan = 1318,           // component count, progression or sampling code
  kUnknownComponent = 1319,
  kNoQuantTable = 1320,
  kNoHuffmanTable = 1321,
  kNoRestartMarker = 1322,
  kCorruptData = 1323,       // entropy-coded data that cannot be valid
};
enum : long { kSourceJpeg = 201, kSourceDust = 202, kSourceProgressive = 0 };
}  // namespace zrjpg
