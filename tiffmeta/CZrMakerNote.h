// The camera maker note (Exif tag 37500): recognises its layout, reads every
// known tag into the metadata store under 0x80000 + tag (unknown tags into
// store directory 3), records where the preview and film-scanner
// directories lie, and writes the block back in the layout with its own
// TIFF header.
#pragma once
#include <cstdint>

#include "tiffmeta/CZrIfd.h"

class CZrTiffImageRecord;

class CZrMakerNote : public CZrIfd {
 public:
  enum : uint16_t { kKindGivenUp = 0, kKindCompact = 1, kKindPlain = 2, kKindHeader = 3,
                    kKindUnknown = 4096 };

  CZrMakerNote() = default;
  void FixOffset(uint32_t* offset) override;

  void Init(uint32_t fileKind, CZrImageInfo* store, IZrByteStream* stream, uint8_t swap);
  IPlavexError* Read(CZrTiffImageRecord* mainRecord, CZrTiffImageRecord* furtherRecord);
  IPlavexError* DetectKind(uint16_t* kind, CZrTiffImageRecord* furtherRecord);
  IPlavexError* Write(uint8_t previewWanted, CZrTiffImageRecord* mainRecord);
  IPlavexError* WriteHeader();
  IPlavexError* WriteOpaque();
  IPlavexError* ClearKeys();
  uint32_t GetBaseOffset(uint8_t reading) const;
  IPlavexError* SetPrivateDefaults(uint32_t fileKind);
  bool WantsVerifyTag();

  IPlavexError* ReadText(uint8_t** text, uint32_t* count);
  IPlavexError* ReadLongValues(uint32_t* out, uint32_t max);
  IPlavexError* ReadShortValues(uint16_t* out, uint32_t max);
  IPlavexError* ReadTypedEntry(uint32_t key, uint32_t kind);
  IPlavexError* ReadCompactLayout(CZrTiffImageRecord* furtherRecord);

  // The maker-note key list in writing order.
  static const uint32_t* GetKeyList(uint32_t* count);

  uint32_t blockPosition = 0;
  uint32_t previewPosition = 0;
  uint32_t scannerPosition = 0;
  uint32_t readSettings = 0;
  char version[4] = {0, 0, 0, 0};
  uint8_t manualFocus = 0;
  uint16_t kind = 0;
  uint32_t anchor = 0;
  int32_t delta = 0;
  uint8_t pending = 1;
  uint32_t fileKind = 0;
  uint8_t verifyTagMode = 0;
  uint8_t newImage = 0;

 private:
  // One tag of the block, stream just past its tag.
  IPlavexError* ReadTag(uint16_t tag, CZrTiffImageRecord* mainRecord);
  // Whether key K of the list is written (and counted).
  bool WillWrite(uint32_t key, uint8_t previewWanted, CZrTiffImageRecord* mainRecord);
  IPlavexError* WriteListKey(uint32_t key, uint8_t previewWanted, CZrTiffImageRecord* mainRecord);
  IPlavexError* SetInts(uint32_t key, const int32_t* values, uint32_t count);
  IPlavexError* SetRecord(uint32_t key, uint32_t type, const void* data, uint32_t size);
  IPlavexError* GetRecord(uint32_t key, uint32_t type, void* data, uint32_t size);
  // Reads count bytes at offset (relocated by the caller) and comes back.
  IPlavexError* ReadBlockAt(uint32_t offset, uint8_t* data, uint32_t count);
  void Put16(uint8_t* p, uint16_t v) const;
  void Put32(uint8_t* p, uint32_t v) const;
  uint16_t Get16(const uint8_t* p) const;
  uint32_t Get32(const uint8_t* p) const;

  // Value tables (texts).
  IPlavexError* ReadTextTag(uint16_t tag);
  IPlavexError* WriteTextTag(uint16_t tag);
  IPlavexError* ReadModelInteger();

  // Binary records.
  IPlavexError* ReadSensitivity(uint32_t key);
  IPlavexError* WriteSensitivity(uint32_t key);
  IPlavexError* ReadRatio(uint32_t key);
  IPlavexError* WriteRatio(uint32_t key);
  IPlavexError* ReadWordBlock();
  IPlavexError* WriteWordBlock();
  IPlavexError* ReadFlagByte(uint16_t tag);
  IPlavexError* WriteFlagByte(uint16_t tag);
  // The pairs of a RATIONAL entry of exactly n values; *taken stays false
  // for another type or count or values outside the stream.
  IPlavexError* ReadRationalPairs(uint32_t n, uint32_t* pairs, bool* taken);
  IPlavexError* ReadFourRationals();
  IPlavexError* WriteFourRationals();
  IPlavexError* ReadOneRational();
  IPlavexError* WriteOneRational();
  IPlavexError* ReadFourBytes();
  IPlavexError* WriteFourBytes();
  IPlavexError* ReadLensData();
  IPlavexError* WriteBytesKey(uint32_t key, uint16_t tag, bool evenPad);
  IPlavexError* ReadVersionRecord();
  IPlavexError* WriteVersionRecord();
  IPlavexError* ReadOrientation();
  IPlavexError* WriteOrientation();
  IPlavexError* ReadImageInfoRecord();
  IPlavexError* WriteImageInfoRecord();
  IPlavexError* ReadPrintIm();
  IPlavexError* WritePrintIm();
  IPlavexError* ReadColourBalance();
  IPlavexError* WriteColourBalance();
  bool ColourBalanceWritable();
  bool VersionRecordWritable();
  IPlavexError* ReadRawParams(CZrTiffImageRecord* record, uint32_t offset, uint32_t n);
  IPlavexError* ReadRawParamTag(CZrTiffImageRecord* record);
  IPlavexError* ReadRawMode(CZrTiffImageRecord* record);
  IPlavexError* ReadToneCurve(CZrTiffImageRecord* record);
  IPlavexError* WriteToneCurve(CZrTiffImageRecord* record);
  IPlavexError* WriteRawParams(CZrTiffImageRecord* record);
  IPlavexError* ReadImageSample();
  IPlavexError* ReadImageCheck();
  IPlavexError* WriteImageSample(CZrTiffImageRecord* record);
  IPlavexError* WriteImageCheck();
  IPlavexError* WriteOpaqueTag();
};
