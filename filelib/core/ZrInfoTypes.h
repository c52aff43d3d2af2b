// Keys, value types and request records of the metadata store.
#pragma once
#include <cstdint>

typedef uint32_t ZrInfoKey;

// Value types of the metadata store. In directories 1 to 10 the type is the
// TIFF field type of the entry instead.
enum ZrInfoType : uint32_t {
  kZrTypeBytes = 1,
  kZrTypeText = 2,
  kZrTypeInts = 3,
  kZrTypeDoubles = 4,
  kZrTypeUserComment = 15,
  kZrTypeFileName = 16,
  kZrTypeSRationalAdj = 17,  // records {i16 multiplier, i16 numerator, i16 denominator}
  kZrTypeScanner = 19,
  kZrTypePrintIm = 20,
  kZrTypeIptc = 263,
  kZrTypeImageInfoBlock = 270,
};

// Geometry keys of directory 0.
enum : ZrInfoKey {
  kZrKeyWidth = 0x10000,
  kZrKeyHeight = 0x10001,
  kZrKeyPixelFormat = 0x10002,
  kZrKeyResolution = 0x10003,
  kZrKeyMirror = 0x10004,
  kZrKeyRotation = 0x10005,
  kZrKeyModel = 0x0110,
  kZrKeyIccProfile = 0x8773,
  kZrKeyIptc = 0x83BB,
  kZrKeyPrintIm = 0x80E00,
  kZrKeyImageInfoBlock = 0x80E0A,
};

// Request record of the whole-block holders (PrintIM, IPTC); passed with size 12.
struct ZrInfoBlockRequest {
  uint32_t subRequest;
  uint32_t length;  // bytes
  void* data;
};

// Data of IPTC sub-request 0x20019 (keywords).
struct ZrIptcKeywordRecord {
  uint32_t index;   // 0xFFFFFFFF asks for the count
  uint32_t length;  // bytes, NUL included
  void* data;
};

// Sub-requests of the whole-block holders.
enum : uint32_t {
  kZrReqCapabilities = 0,
  kZrReqWholeBlock = 1,
  kZrReqIptcObjectName = 0x20005,
  kZrReqIptcKeywords = 0x20019,
  kZrReqIptcCaption = 0x20078,
};

// One key of an enumeration.
struct ZrInfoKeyType {
  uint32_t key;
  uint32_t type;
};
