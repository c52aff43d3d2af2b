/*
 * Manages the life of one image record. ClearFields sets defaults without freeing anything, and
 * Reset frees what the pointers own and then calls it, so construction, destruction, moving and
 * copying all build on that pair. MoveFrom hands the owned pointers over, while CopyFrom
 * duplicates the strip tables and raw parameters. The strip getters work from the tables that
 * SetStripTable installs.
 */
#include "readers/base/CZrTiffImageRecord.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/IZrByteStream.h"
#include "readers/base/IZrImageReader.h"
#include "readers/base/ZrRawDecodeParams.h"

// Reset frees and deletes through these pointers, so they must be null before it runs on a new
// record.
CZrTiffImageRecord::CZrTiffImageRecord() {
  stripByteCounts = nullptr;
  stripOffsets = nullptr;
  rawParams = nullptr;
  rawParamRecord = nullptr;
  subStream = nullptr;
  embeddedReader = nullptr;
  imageStore = nullptr;
  jpegTables = nullptr;
  Reset();
}

CZrTiffImageRecord::~CZrTiffImageRecord() { Reset(); }

// Overwrites the owning pointers without freeing them. Call it only once their targets have been
// freed or now belong to another record.
void CZrTiffImageRecord::ClearFields() {
  width = 0;
  height = 0;
  mirror = 0;
  rotation = 0.0;
  std::memset(bitsPerSample, 0, sizeof bitsPerSample);
  compression = 1;
  photometric = 0xFFFFFFFFu;
  samplesPerPixel = 1;
  rawMode = 0;
  stripByteCounts = nullptr;
  stripOffsets = nullptr;
  rawParams = nullptr;
  rawParamRecord = nullptr;
  rawParamRecordLength = 0;
  predictor = 1;
  rowsPerStrip = 0;
  stripCount = 0;
  stripOffsetCount = 0;
  stripByteCountCount = 0;
  resolution = 72.0;
  planarConfiguration = 1;
  jpegOffset = 0;
  jpegLength = 0;
  lengthFieldPosition = 0;
  offsetFieldPosition = 0;
  colorSpace = 0;
  subStream = nullptr;
  embeddedReader = nullptr;
  imageStore = nullptr;
  std::memset(cfaPattern, 0, sizeof cfaPattern);
  offsetBase = 0;
  jpegTables = nullptr;
  jpegTablesLength = 0;
  sampleFieldPosition = 0;
  ycbcrSubsampling[0] = ycbcrSubsampling[1] = 2;
  ycbcrPositioning = 1;
}

// The image store is released rather than deleted, unlike the other objects. ClearFields leaves
// null pointers behind, so the record can be filled again and a second Reset does nothing more.
void CZrTiffImageRecord::Reset() {
  std::free(stripByteCounts);
  std::free(stripOffsets);
  std::free(rawParamRecord);
  // The reader reads through the sub-stream: it goes first.
  delete embeddedReader;
  delete subStream;
  if (imageStore) imageStore->Release();
  delete rawParams;
  std::free(jpegTables);
  ClearFields();
}

// The fields that describe the image and own nothing.
void CZrTiffImageRecord::CopyValueFields(const CZrTiffImageRecord& other) {
  width = other.width;
  height = other.height;
  mirror = other.mirror;
  rotation = other.rotation;
  std::memcpy(bitsPerSample, other.bitsPerSample, sizeof bitsPerSample);
  compression = other.compression;
  photometric = other.photometric;
  samplesPerPixel = other.samplesPerPixel;
  rawMode = other.rawMode;
  predictor = other.predictor;
  rowsPerStrip = other.rowsPerStrip;
  // The entry counts of the two tables are left out here, because they must change together with
  // the table pointers.
  stripCount = other.stripCount;
  resolution = other.resolution;
  planarConfiguration = other.planarConfiguration;
  jpegOffset = other.jpegOffset;
  jpegLength = other.jpegLength;
  lengthFieldPosition = other.lengthFieldPosition;
  offsetFieldPosition = other.offsetFieldPosition;
  colorSpace = other.colorSpace;
  std::memcpy(cfaPattern, other.cfaPattern, sizeof cfaPattern);
  offsetBase = other.offsetBase;
  sampleFieldPosition = other.sampleFieldPosition;
  ycbcrSubsampling[0] = other.ycbcrSubsampling[0];
  ycbcrSubsampling[1] = other.ycbcrSubsampling[1];
  ycbcrPositioning = other.ycbcrPositioning;
}

// A null or identical source changes nothing; without that test Reset would destroy the very
// content to be moved.
void CZrTiffImageRecord::MoveFrom(CZrTiffImageRecord* other) {
  if (!other || other == this) return;
  Reset();
  CopyValueFields(*other);
  stripByteCounts = other->stripByteCounts;
  stripOffsets = other->stripOffsets;
  stripOffsetCount = other->stripOffsetCount;
  stripByteCountCount = other->stripByteCountCount;
  rawParams = other->rawParams;
  rawParamRecord = other->rawParamRecord;
  rawParamRecordLength = other->rawParamRecordLength;
  subStream = other->subStream;
  embeddedReader = other->embeddedReader;
  imageStore = other->imageStore;
  jpegTables = other->jpegTables;
  jpegTablesLength = other->jpegTablesLength;
  // The other record owns nothing any more.
  other->ClearFields();
}

namespace {
// An absent or empty table gives null and leaves ok alone; only a failed allocation clears ok.
uint32_t* CopyTable(const uint32_t* table, uint32_t count, bool* ok) {
  if (!table || count == 0) return nullptr;
  uint32_t* copy = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(count) * 4));
  if (!copy) {
    *ok = false;
    return nullptr;
  }
  std::memcpy(copy, table, static_cast<size_t>(count) * 4);
  return copy;
}
}  // namespace

// On false the record may be partly filled, but it owns what it holds and Reset cleans it up.
bool CZrTiffImageRecord::CopyFrom(const CZrTiffImageRecord& other) {
  if (&other == this) return true;
  Reset();
  bool ok = true;
  CopyValueFields(other);
  stripOffsets = CopyTable(other.stripOffsets, other.stripOffsetCount, &ok);
  stripByteCounts = CopyTable(other.stripByteCounts, other.stripByteCountCount, &ok);
  // A table that was not copied gets count 0, so a count is not left describing a null pointer.
  stripOffsetCount = stripOffsets ? other.stripOffsetCount : 0;
  stripByteCountCount = stripByteCounts ? other.stripByteCountCount : 0;
  if (other.rawParams) {
    rawParams = new (std::nothrow) ZrRawDecodeParams();
    if (!rawParams || !rawParams->CopyFrom(*other.rawParams)) ok = false;
  }
  return ok;
}

// The record frees the table later with std::free, so the caller must give up ownership. The
// latest call also decides stripCount.
bool CZrTiffImageRecord::SetStripTable(bool offsets, uint32_t* table, uint32_t count) {
  uint32_t*& slot = offsets ? stripOffsets : stripByteCounts;
  std::free(slot);
  slot = table;
  (offsets ? stripOffsetCount : stripByteCountCount) = count;
  stripCount = count;
  return true;
}

uint32_t CZrTiffImageRecord::GetUsableStripCount() const {
  if (!stripOffsets || !stripByteCounts) return 0;
  // With 10 offsets set first and then 8 byte counts, stripCount is 8 and the result is 8, so
  // neither table is read past its end.
  uint32_t n = stripOffsetCount < stripByteCountCount ? stripOffsetCount : stripByteCountCount;
  return n < stripCount ? n : stripCount;
}

uint64_t CZrTiffImageRecord::GetStripBytesTotal() const {
  uint64_t total = 0;
  uint32_t n = GetUsableStripCount();
  for (uint32_t i = 0; i < n; ++i) total += stripByteCounts[i];
  return total;
}
