/*
 * Reads a small TIFF directory into an image record and writes one back from such a record.
 * directoryOffset must be set first, as both directions do nothing while it is 0. Reading hands
 * tags without a case of their own to ReadUnknown under directory number 4; writing lists that
 * directory again and merges its entries between the six it makes itself, so that tags stay in
 * ascending order. The JPEG offset and length are written as zeros and their positions noted in
 * the record.
 */
#include "tiffmeta/CZrPreviewIfd.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "readers/base/CZrTiffImageRecord.h"
#include "tiffmeta/CZrImageIfd.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "tiffmeta/ZrTiffValues.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kMakerNote;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
}  // namespace

CZrPreviewIfd::~CZrPreviewIfd() { delete[] unhandledKeys; }

void CZrPreviewIfd::Init(uint32_t kind, CZrImageInfo* store, IZrByteStream* stream, uint8_t swap) {
  fileKind = kind;
  CZrIfd::Init(store, stream, swap);
}

// anchor is set by Read once the entry count is known, so offsets can be relocated only after
// that.
void CZrPreviewIfd::FixOffset(uint32_t* offset) {
  RelocateOffset(offset, &pending, &delta, anchor, baseOffset);
}

IPlavexError* CZrPreviewIfd::Read(CZrTiffImageRecord* record) {
  if (directoryOffset == 0) return nullptr;
  IPlavexError* err = m_stream.SeekTo(directoryOffset);
  uint16_t count = 0;
  if (!err) err = m_stream.ReadShort(&count);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (count == 0) return Fail(zrerr::kEmptyDirectory);
  // More than 50 entries is taken as a sign of the wrong byte order. Six entries read the wrong
  // way round give 1536; swapping gives 6 again, and the flipped order stays in force for the rest
  // of the directory.
  if (count > 50) {
    m_stream.SetSwap(m_stream.GetSwap() ? 0 : 1);
    count = CZrByteOrderStream::Swap16(count);
  }
  if (!InsideStream(directoryOffset, 2 + 12ull * count)) return Fail(zrerr::kBadDirectoryData);
  // First byte after the directory: 2 for the count, 12 per entry and 4 for the link to the next
  // one. Six entries put it 78 bytes on.
  anchor = directoryOffset + 12 * count + 6;
  uint16_t resolutionUnit = 2, ycbcrPositioning = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag;
    if ((err = m_stream.ReadShort(&tag))) return PLAVEX_ADD(kSrc, err);
    uint16_t s[1] = {0};
    bool tolerant = false;
    switch (tag) {
      case 256: err = ReadIntegers(&record->width, 1); break;
      case 257: err = ReadIntegers(&record->height, 1); break;
      case 258: err = ReadIntegers(record->bitsPerSample, 4); break;
      case 259: err = ReadIntegers(&record->compression, 1); break;
      case 262: err = ReadIntegers(&record->photometric, 1); break;
      case 273: case 279: err = ReadStripTable(tag, record); break;
      case 274:
        if (!(err = ReadShortArray(s, 1))) OrientationToTransform(s[0], &record->mirror, &record->rotation);
        break;
      case 277: err = ReadIntegers(&record->samplesPerPixel, 1); break;
      case 278: err = ReadIntegers(&record->rowsPerStrip, 1); break;
      case 282: err = ReadRationals(&record->resolution, 1); break;
      // Skips type, count and value (2 + 4 + 4 bytes). Only the resolution from tag 282 is kept,
      // and Write uses it for both directions.
      case 283: err = m_stream.Seek(10, 1); break;
      case 284:
        tolerant = true;
        if (!(err = ReadShortArray(s, 1))) record->planarConfiguration = s[0];
        break;
      case 296:
        if (!(err = ReadShortArray(s, 1))) resolutionUnit = s[0];
        break;
      case 513:
        if (!(err = ReadIntegers(&record->jpegOffset, 1))) FixOffset(&record->jpegOffset);
        break;
      case 514: err = ReadIntegers(&record->jpegLength, 1); break;
      case 531:
        if (!(err = ReadShortArray(s, 1))) ycbcrPositioning = s[0];
        break;
      default:
        tolerant = true;
        err = ReadUnknown(tag, 4);
        break;
    }
    // Errors from tag 284 and unknown tags go through TolerateEntryForm first; an error from
    // another tag ends the read at once.
    if (tolerant) err = TolerateEntryForm(err);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  uint32_t strips = record->GetUsableStripCount();
  bool hasJpeg = record->jpegOffset != 0 && record->jpegLength != 0;
  // Without a usable strip image, a JPEG or tag 531 there is no preview: the record is cleared and
  // the read still succeeds.
  if ((record->width == 0 || record->height == 0 || strips == 0) && !hasJpeg &&
      ycbcrPositioning == 0) {
    record->Reset();
    return nullptr;
  }
  // Unit 3 is centimetres. The result is per inch, scaled by about 2.5406 with about 0.5 added, so
  // 100 becomes about 254.56.
  if (resolutionUnit == 3) {
    record->resolution = (record->resolution * 100000 + 19680) * 2.540585859099108e-5;
  }
  return CZrImageIfd::DeriveColorSpace(record, false, kSrc);
}

IPlavexError* CZrPreviewIfd::ReadStripTable(uint32_t tag, CZrTiffImageRecord* record) {
  return ReadStripTableEntry(tag, record, kSrc);
}

// Continues from nextUnhandled, so calls must come with rising tags, and the list itself must be
// ascending.
IPlavexError* CZrPreviewIfd::WriteUnknownBefore(uint32_t tag) {
  IPlavexError* err = nullptr;
  while (!err && nextUnhandled < unhandledCount && unhandledKeys[nextUnhandled].key < tag) {
    err = WriteUnknown(unhandledKeys[nextUnhandled++].key, unhandledDirectory);
  }
  return err;
}

IPlavexError* CZrPreviewIfd::WriteEntryInOrder(uint32_t tag, uint16_t type, uint32_t count,
                                               const void* values) {
  IPlavexError* err = WriteUnknownBefore(tag);
  if (!err) err = WriteEntry(tag, type, count, values);
  return err;
}

IPlavexError* CZrPreviewIfd::Write(CZrTiffImageRecord* record) {
  if (directoryOffset == 0 || !record) return nullptr;
  uint32_t p;
  IPlavexError* err = PointHere(directoryOffset, record->offsetBase, &p);
  if (err) return PLAVEX_ADD(kSrc, err);
  // Drops the list of an earlier write. The pointer is cleared so that the destructor can't free
  // it twice if listing fails.
  delete[] unhandledKeys;
  unhandledKeys = nullptr;
  nextUnhandled = 0;
  if ((err = ListDirectory(unhandledDirectory, &unhandledKeys, &unhandledCount))) {
    return PLAVEX_ADD(kSrc, err);
  }
  // The six are 259, 282, 283, 296, 513 and 514; this number must follow any change to the entries
  // below.
  uint32_t count = 6 + unhandledCount;
  uint16_t count16 = static_cast<uint16_t>(count);
  if ((err = WriteEntryCount(count16))) return PLAVEX_ADD(kSrc, err);
  m_nextOffset = (m_stream.GetPosition() + 12 * count + 4) - record->offsetBase;
  int32_t compression = static_cast<int32_t>(record->compression);
  uint32_t resolution[2];
  DoubleToRational(&record->resolution, resolution, 1);
  const int32_t inch = 2;
  const uint32_t zero = 0;
  err = WriteEntryInOrder(259, kShort, 1, &compression);
  if (!err) err = WriteEntryInOrder(282, kRational, 1, resolution);
  if (!err) err = WriteEntryInOrder(283, kRational, 1, resolution);
  if (!err) err = WriteEntryInOrder(296, kShort, 1, &inch);
  if (!err) err = WriteUnknownBefore(513);
  if (!err) {
    // The value field starts 8 bytes into an entry, after tag, type and count.
    record->offsetFieldPosition = m_stream.GetPosition() + 8;
    err = WriteEntry(513, kLong, 1, &zero);
  }
  if (!err) err = WriteUnknownBefore(514);
  if (!err) {
    record->lengthFieldPosition = m_stream.GetPosition() + 8;
    err = WriteEntry(514, kLong, 1, &zero);
  }
  // 0x10000 lies above every 16-bit tag, so this writes all that is left.
  if (!err) err = WriteUnknownBefore(0x10000);
  return PLAVEX_ADD(kSrc, FinishDirectory(err));
}
