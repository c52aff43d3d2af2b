/*
 * Writes one TIFF directory for a raw image, merging fixed entries with the keys the store lists
 * for that directory, so that tags leave in ascending order. Write settles the colour-filter
 * pattern, patches the parent's offset field, announces the entry count and then writes the
 * entries. The strip offset and length go out as zero; their field positions are kept in the
 * record so that the image data can be patched in later. One object can write several directories
 * in turn, with patchPosition set before each call.
 */
#include "tiffmeta/CZrSubIfd.h"

#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "framework/base/ZrErrorCodes.h"
#include "readers/base/CZrTiffImageRecord.h"
#include "tiffmeta/CZrImageIfd.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "tiffmeta/ZrTiffValues.h"
#include "framework/base/ZrSourceIds.h"
#include "plavex/PlavexColorSpace.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kTiffDirectories;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
constexpr uint32_t kExifCfaPattern = 41730;
}  // namespace

CZrSubIfd::~CZrSubIfd() { delete[] unhandledKeys; }

IPlavexError* CZrSubIfd::WriteUnknownBefore(uint32_t tag) {
  return WriteUnknownKeysBefore(tag, unhandledKeys, unhandledCount, &nextUnhandled, unhandledDirectory);
}

IPlavexError* CZrSubIfd::WriteEntryInOrder(uint32_t tag, uint16_t type, uint32_t count, const void* values) {
  IPlavexError* err = WriteUnknownBefore(tag);
  if (!err) err = WriteEntry(tag, type, count, values);
  return err;
}

IPlavexError* CZrSubIfd::Write(CZrTiffImageRecord* record, uint32_t storeDirectory) {
  if (patchPosition == 0) return nullptr;
  if (!record) return Fail(zrerr::kBadArgument);
  const uint32_t cs = record->colorSpace;
  const bool mosaic = plavex::IsBodyMosaic(cs) || cs == plavex::kCsCompactMosaic;
  // The colour-filter pattern first: the stored Exif pattern must hold the
  // repeat size and four cells.
  int32_t repeat[2] = {2, 4};
  // These eight cells, with the 2 by 4 repeat, stay in force for kCsBodyMosaic2; the other mosaics
  // replace the repeat and the first four cells from the store.
  uint8_t pattern[8] = {2, 2, 1, 1, 1, 1, 0, 0};
  uint32_t patternCount = 8;
  if (mosaic && cs != plavex::kCsBodyMosaic2) {
    const uint32_t size = m_store ? m_store->GetValueSize(kExifCfaPattern, 0) : 0;
    if (!m_store || !m_store->HasKey(kExifCfaPattern, 0) || size < 8) return Fail(zrerr::kUnsupported);
    std::vector<uint8_t> value(size);
    IPlavexError* err = m_store->GetValue(kExifCfaPattern, m_store->GetValueType(kExifCfaPattern, 0), size,
                                          value.data(), 0);
    if (err) return PLAVEX_ADD(kSrc, err);
    // The two repeat sizes are read high byte first, whatever the output's byte order: the bytes
    // 0, 2, 0, 2 give 2 and 2, and the cells follow from byte 4.
    repeat[0] = value[0] << 8 | value[1];
    repeat[1] = value[2] << 8 | value[3];
    for (int i = 0; i < 4; ++i) pattern[i] = value[4 + i];
    patternCount = 4;
  }
  uint32_t p = 0;
  IPlavexError* err = PointHere(patchPosition, 0, &p);
  if (err) return PLAVEX_ADD(kSrc, err);
  // The list of an earlier call is dropped here, and the pointer cleared before ListDirectory can
  // fail, so the destructor does not free it twice.
  delete[] unhandledKeys;
  unhandledKeys = nullptr;
  unhandledCount = 0;
  nextUnhandled = 0;
  unhandledDirectory = storeDirectory;
  if ((err = ListDirectory(storeDirectory, &unhandledKeys, &unhandledCount))) return PLAVEX_ADD(kSrc, err);
  // The count is written ahead of the entries, so it must match the calls below: 15 fixed ones,
  // two more for a mosaic. Adding or removing an entry means changing these numbers.
  const uint32_t count = (mosaic ? 17 : 15) + unhandledCount;
  if ((err = WriteEntryCount(count))) return PLAVEX_ADD(kSrc, err);
  // First byte behind the directory: count field, 12 bytes an entry and the next-directory link.
  // With p = 1000 and 17 entries it is 1000 + 2 + 204 + 4 = 1210.
  m_nextOffset = p + 2 + 12 * count + 4;

  const uint32_t zero = 0;
  const int32_t one = 1, inch = 2;
  const uint32_t samples = record->samplesPerPixel ? record->samplesPerPixel : 1;
  int32_t bits[4];
  for (uint32_t i = 0; i < 4; ++i) bits[i] = static_cast<int32_t>(record->bitsPerSample[i]);
  const int32_t compression = static_cast<int32_t>(record->compression);
  const int32_t photometric = static_cast<int32_t>(record->photometric);
  const int32_t samples32 = static_cast<int32_t>(samples);
  const int32_t orientation = static_cast<int32_t>(CZrImageIfd::OrientationCode(m_store, *record));
  uint32_t resolution[2];
  DoubleToRational(&record->resolution, resolution, 1);

  err = WriteEntryInOrder(254, kLong, 1, &zero);
  if (!err) err = WriteEntryInOrder(256, kLong, 1, &record->width);
  if (!err) err = WriteEntryInOrder(257, kLong, 1, &record->height);
  if (!err) err = WriteEntryInOrder(258, kShort, samples > 4 ? 4 : samples, bits);
  if (!err) err = WriteEntryInOrder(259, kShort, 1, &compression);
  if (!err) err = WriteEntryInOrder(262, kShort, 1, &photometric);
  if (!err && !(err = WriteUnknownBefore(273))) {
    // The stored keys due before this tag are already out, so the stream stands at the entry
    // itself; its value field lies 8 bytes in, after tag, type and count.
    record->offsetFieldPosition = m_stream.GetPosition() + 8;
    err = WriteEntry(273, kLong, 1, &zero);
  }
  if (!err) err = WriteEntryInOrder(274, kShort, 1, &orientation);
  if (!err) err = WriteEntryInOrder(277, kShort, 1, &samples32);
  if (!err) err = WriteEntryInOrder(278, kLong, 1, &record->height);
  if (!err && !(err = WriteUnknownBefore(279))) {
    record->lengthFieldPosition = m_stream.GetPosition() + 8;
    err = WriteEntry(279, kLong, 1, &zero);
  }
  if (!err) err = WriteEntryInOrder(282, kRational, 1, resolution);
  if (!err) err = WriteEntryInOrder(283, kRational, 1, resolution);
  if (!err) err = WriteEntryInOrder(284, kShort, 1, &one);
  if (!err) err = WriteEntryInOrder(296, kShort, 1, &inch);
  if (mosaic) {
    if (!err) err = WriteEntryInOrder(33421, kShort, 2, repeat);
    if (!err) err = WriteEntryInOrder(33422, kByte, patternCount, pattern);
  }
  // 0x10000 is above any 16-bit tag, so this writes the stored keys that are left.
  if (!err) err = WriteUnknownBefore(0x10000);
  return PLAVEX_ADD(kSrc, FinishDirectory(err));
}
