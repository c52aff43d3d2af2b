// Description of one image of a TIFF container (main image, thumbnail,
// preview, raw sub-image): geometry, fields, strip tables, embedded JPEG and
// the output positions that the writer patches.
#pragma once
#include <cstdint>

class IZrByteStream;
class IZrImageReader;
class CZrImageInfo;
struct ZrRawDecodeParams;

class CZrTiffImageRecord {
 public:
  CZrTiffImageRecord();
  ~CZrTiffImageRecord();
  CZrTiffImageRecord(const CZrTiffImageRecord&) = delete;
  CZrTiffImageRecord& operator=(const CZrTiffImageRecord&) = delete;

  // Every field to its default; what the record owns is destroyed.
  void Reset();
  // Takes over every field of other, which is left empty.
  void MoveFrom(CZrTiffImageRecord* other);
  // Copies every field with own copies of the strip tables and raw decoding
  // parameters. The sub-stream, embedded reader, image store, JPEG tables and
  // raw parameter record are not shared: the copy holds none of them.
  bool CopyFrom(const CZrTiffImageRecord& other);

  // Takes over table (C allocator, count entries) as the offsets (tag 273)
  // or byte counts (tag 279), freeing the one it replaces.
  bool SetStripTable(bool offsets, uint32_t* table, uint32_t count);
  // Number of strips both tables hold (0 when either is absent).
  uint32_t GetUsableStripCount() const;
  // Sum of the byte counts of the usable strips, in 64 bits.
  uint64_t GetStripBytesTotal() const;

  uint32_t width;
  uint32_t height;
  uint8_t mirror;
  double rotation;
  uint32_t bitsPerSample[4];
  uint32_t compression;
  uint32_t photometric;
  uint32_t samplesPerPixel;
  uint32_t rawMode;
  uint32_t* stripByteCounts;
  uint32_t* stripOffsets;
  ZrRawDecodeParams* rawParams;
  uint8_t* rawParamRecord;
  uint32_t rawParamRecordLength;
  uint16_t predictor;
  uint32_t rowsPerStrip;
  uint32_t stripCount;
  // Entries of each table: a later table of another length must not be
  // indexed by the count of the other.
  uint32_t stripOffsetCount;
  uint32_t stripByteCountCount;
  double resolution;
  uint16_t planarConfiguration;
  uint32_t jpegOffset;
  uint32_t jpegLength;
  uint32_t lengthFieldPosition;
  uint32_t offsetFieldPosition;
  uint32_t colorSpace;
  IZrByteStream* subStream;
  IZrImageReader* embeddedReader;
  CZrImageInfo* imageStore;
  uint8_t cfaPattern[4];
  uint32_t offsetBase;
  uint8_t* jpegTables;
  uint32_t jpegTablesLength;
  uint32_t sampleFieldPosition;
  // YCbCrSubSampling (tag 530): horizontal and vertical chroma subsampling;
  // YCbCrPositioning (tag 531). Both hold TIFF's defaults (2, 2 and 1,
  // centred) when the directory has no such tag.
  uint16_t ycbcrSubsampling[2];
  uint16_t ycbcrPositioning;

 private:
  void ClearFields();
  void CopyValueFields(const CZrTiffImageRecord& other);
};
