// Writing half of the image directory: IFD0 and the next directory of TIFF
// files, raw files and the Exif block of JPEG files.
#include <cstring>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"
#include "filelib/core/ZrStoreBlocks.h"
#include "readers/base/CZrTiffImageRecord.h"
#include "readers/base/IZrImageReader.h"
#include "tiffmeta/CZrImageIfd.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "tiffmeta/ZrTiffValues.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"
#include "plavex/PlavexColorSpace.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kTiffDirectories;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }

// Text keys of IFD0 in tag order (with the rights notice after 315).
const uint32_t kTextBefore273[] = {270, 271, 272};
const uint32_t kTextAfter296[] = {305, 306, 315};

// Which entries a directory gets: kStrips the full image description with strip tables,
// kJpegThumbnail the JPEG offset and length (513, 514), kExifBlock only orientation, resolution
// and positioning besides the store's keys.
enum class Layout { kStrips, kJpegThumbnail, kExifBlock };
}  // namespace

// A store value that cannot be read is ignored and the record's own stays in force. A stored
// mirror value other than 1 means not mirrored.
uint32_t CZrImageIfd::OrientationCode(CZrImageInfo* store, const CZrTiffImageRecord& record) {
  uint8_t mirror = record.mirror;
  double angle = record.rotation;
  if (store && store->HasKey(kZrKeyRotation, 0)) {
    double a = 0;
    IPlavexError* err = store->GetValue(kZrKeyRotation, kZrTypeDoubles, 8, &a, 0);
    if (err) {
      err->Release();
    } else {
      angle = a;
    }
  }
  if (store && store->HasKey(kZrKeyMirror, 0)) {
    int32_t m = 0;
    IPlavexError* err = store->GetValue(kZrKeyMirror, kZrTypeInts, 4, &m, 0);
    if (err) {
      err->Release();
    } else {
      mirror = m == 1 ? 1 : 0;
    }
  }
  uint32_t code = 1;
  TransformToOrientation(mirror, angle, &code);
  return code;
}

// TIFF wants entries in ascending tag order. nextUnhandled only moves forward, so the calls have
// to come with rising tags; a key passed over is not revisited.
IPlavexError* CZrImageIfd::WriteUnknownBefore(uint32_t tag) {
  return WriteUnknownKeysBefore(tag, unhandledKeys, unhandledCount, &nextUnhandled, unhandledDirectory);
}

IPlavexError* CZrImageIfd::WriteKeyInOrder(uint32_t key, uint16_t type) {
  IPlavexError* err = WriteUnknownBefore(key);
  if (!err) err = WriteKey(key, type);
  return err;
}

IPlavexError* CZrImageIfd::WriteEntryInOrder(uint32_t tag, uint16_t type, uint32_t count, const void* values) {
  IPlavexError* err = WriteUnknownBefore(tag);
  if (!err) err = WriteEntry(tag, type, count, values);
  return err;
}

// An empty block writes no entry, in step with the count taken in Write.
IPlavexError* CZrImageIfd::WriteIptc() {
  std::vector<uint8_t> block;
  IPlavexError* err = ZrGetIptcBlock(m_store, &block, kSrc);
  if (err || block.empty()) return err;
  if ((err = WriteUnknownBefore(33723))) return err;
  // Whole 32-bit values, the last padded with zeros.
  const uint32_t count = static_cast<uint32_t>((block.size() + 3) / 4);
  // A block of 10 bytes becomes 3 values, 12 bytes with two zeros at the end.
  std::vector<uint8_t> padded(static_cast<size_t>(count) * 4, 0);
  std::memcpy(padded.data(), block.data(), block.size());
  uint32_t offset = 0;
  if ((err = AppendOutOfLine(padded.data(), count * 4, count * 4, &offset))) return err;
  uint8_t entry[12];
  // Only the numbers of the entry are swapped to the file's byte order. The IPTC data is a byte
  // sequence that merely counts as LONG, and goes out unswapped.
  const uint8_t swap = m_stream.GetSwap();
  const uint16_t tag = 33723, type = kLong;
  uint16_t t = swap ? CZrByteOrderStream::Swap16(tag) : tag;
  uint16_t y = swap ? CZrByteOrderStream::Swap16(type) : type;
  uint32_t c = swap ? CZrByteOrderStream::Swap32(count) : count;
  uint32_t o = swap ? CZrByteOrderStream::Swap32(offset) : offset;
  std::memcpy(entry, &t, 2);
  std::memcpy(entry + 2, &y, 2);
  std::memcpy(entry + 4, &c, 4);
  std::memcpy(entry + 8, &o, 4);
  return WriteEntryBytes(entry);
}

IPlavexError* CZrImageIfd::WriteIccProfile() {
  if (!m_store || !m_store->HasKey(kZrKeyIccProfile, 0)) return nullptr;
  IPlavexError* err = WriteUnknownBefore(34675);
  if (err) return err;
  // A profile kept as plain bytes is written straight from the store; one of another type is first
  // fetched as a byte block.
  if (m_store->GetValueType(kZrKeyIccProfile, 0) == kZrTypeBytes) return WriteKey(34675, kUndefined);
  std::vector<uint8_t> profile;
  if ((err = ZrGetIccProfile(m_store, &profile, kSrc))) return err;
  return WriteEntry(34675, kUndefined, static_cast<uint32_t>(profile.size()), profile.data());
}

// Works in two passes over the same conditions: the entries are counted first, because the count
// fixes where out-of-line data begins, and then written in rising tag order. An entry added or
// dropped below has to be changed in the count too. Values not known yet are written as 0 and
// their positions noted for patching.
IPlavexError* CZrImageIfd::Write(uint32_t next, CZrTiffImageRecord* mainRecord, CZrTiffImageRecord* embedded,
                                 uint32_t storeDirectory, uint8_t gpsFlag) {
  if (!mainRecord || (next && !embedded)) return Fail(zrerr::kBadArgument);
  const bool raw = fileKind == kZrFileRaw;
  const bool jpegKind = fileKind == kZrFileJpeg || fileKind == kZrFileJpegProgressive || fileKind == kZrFileJpegExif;
  // A raw file gets no next directory; asking for one succeeds and writes nothing.
  if (next && raw) return nullptr;
  if (!next && !raw && !jpegKind && fileKind != kZrFileTiff) return Fail(zrerr::kFileFormat);
  // The record the entries describe: a raw file's IFD0 holds its first
  // embedded image (the main image lies in a sub-directory).
  CZrTiffImageRecord* record = mainRecord;
  if (next) {
    record = &embedded[0];
  } else if (raw && embedded && embedded[0].width) {
    record = &embedded[0];
  }
  Layout layout = Layout::kStrips;
  // Compression 6 is the old JPEG scheme of TIFF; a JPEG offset without a strip table marks a
  // thumbnail just as well.
  if (next && (record->compression == 6 || (record->jpegOffset && !record->stripOffsets))) {
    layout = Layout::kJpegThumbnail;
  }
  if (!next && jpegKind) layout = Layout::kExifBlock;
  const bool strips = layout == Layout::kStrips;
  // A TIFF file's JPEG thumbnail directory names the thumbnail's geometry,
  // as every TIFF directory must; the Exif block of a JPEG file does not.
  const bool geometry = layout == Layout::kJpegThumbnail && fileKind == kZrFileTiff && record->width &&
                        record->height && (record->samplesPerPixel == 1 || record->samplesPerPixel == 3);
  const bool sized = strips || geometry;
  const bool ifd0 = next == 0;
  const bool withStore = ifd0 && m_store;
  // YCbCr strips of a TIFF file keep their own subsampling and positioning:
  // the strips are copied as they are.
  const bool ycbcr = strips && fileKind == kZrFileTiff && record->photometric == 6;
  const bool blocks = withStore && !jpegKind;  // IPTC and ICC

  uint32_t p = 0;
  IPlavexError* err = m_stream.Tell(&p);
  if (err) return PLAVEX_ADD(kSrc, err);
  // When writing, directoryOffset is the position of the pointer that leads to this directory, not
  // the directory's own offset as in Read. With 0 there is no pointer to fill in.
  if (directoryOffset && (err = PointHere(directoryOffset, 0, &p))) return PLAVEX_ADD(kSrc, err);
  // The same object may write more than one directory, so the key list and the place reached in it
  // start afresh.
  delete[] unhandledKeys;
  unhandledKeys = nullptr;
  unhandledCount = 0;
  nextUnhandled = 0;
  unhandledDirectory = storeDirectory;
  if ((err = ListDirectory(storeDirectory, &unhandledKeys, &unhandledCount))) return PLAVEX_ADD(kSrc, err);

  // Count exactly what is written below.
  std::vector<uint8_t> iptc;
  // Fetched here only to learn whether there will be an entry; WriteIptc fetches the block again.
  if (blocks && (err = ZrGetIptcBlock(m_store, &iptc, kSrc))) return err;
  uint32_t count = unhandledCount;
  switch (layout) {
    // The 14 are tags 256, 257, 258, 259, 262, 273, 274, 277, 278, 279, 282, 283, 284 and 296. A
    // raw IFD0 adds 254, 330 and 37398, YCbCr strips add 530 and 531.
    case Layout::kStrips: count += 14 + (raw && ifd0 ? 3 : 0) + (ycbcr ? 2 : 0); break;
    // The 6 are tags 259, 282, 283, 296, 513 and 514; geometry adds 256, 257, 258, 262 and 277.
    case Layout::kJpegThumbnail: count += 6 + (geometry ? 5 : 0); break;
    // Tags 274, 282, 283, 296 and 531.
    case Layout::kExifBlock: count += 5; break;
  }
  if (withStore) {
    // The Exif pointer 34665 is written whenever the store is, the GPS pointer only on request.
    count += 1 + (gpsFlag ? 1 : 0);
    for (uint32_t key : {270u, 271u, 272u, 305u, 306u, 315u, 532u, 33432u}) count += m_store->HasKey(key, 0);
    if (blocks) count += (iptc.empty() ? 0 : 1) + (m_store->HasKey(kZrKeyIccProfile, 0) ? 1 : 0);
  }
  if ((err = WriteEntryCount(count))) return PLAVEX_ADD(kSrc, err);
  // First byte behind the directory: count field (2), entries (12 each), next-directory offset
  // (4). At p = 8 with 20 entries this is 8 + 2 + 240 + 4 = 254.
  m_nextOffset = p + 2 + 12 * count + 4;

  const uint32_t zero = 0;
  const int32_t one = 1, inch = 2;
  const int32_t compression = static_cast<int32_t>(record->compression);
  const int32_t photometric = static_cast<int32_t>(record->photometric);
  // A record without a sample count is written as having one sample, so that tag 258 does not end
  // up with zero values.
  const uint32_t samples = record->samplesPerPixel ? record->samplesPerPixel : 1;
  int32_t bits[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < 4; ++i) bits[i] = static_cast<int32_t>(record->bitsPerSample[i]);
  const int32_t orientation = static_cast<int32_t>(OrientationCode(m_store, *record));
  uint32_t resolution[2];
  DoubleToRational(&record->resolution, resolution, 1);
  // Two sub-directories only when a second mosaic image is there to fill
  // the first of them.
  bool twoSubDirectories = false;
  if (raw && mainRecord->colorSpace == plavex::kCsCompactMosaic && embedded) {
    for (uint32_t i = 0; i < 3; ++i) twoSubDirectories |= embedded[i].colorSpace == plavex::kCsCompactMosaic;
  }

  if (raw && ifd0) err = WriteEntryInOrder(254, kLong, 1, &one);
  if (sized && !err) err = WriteEntryInOrder(256, kLong, 1, &record->width);
  if (sized && !err) err = WriteEntryInOrder(257, kLong, 1, &record->height);
  if (sized && !err) err = WriteEntryInOrder(258, kShort, samples > 4 ? 4 : samples, bits);
  // The Exif block of a JPEG file states no compression; thumbnail directories do.
  if ((strips || next) && !err) err = WriteEntryInOrder(259, kShort, 1, &compression);
  if (sized && !err) err = WriteEntryInOrder(262, kShort, 1, &photometric);
  if (withStore) {
    for (uint32_t key : kTextBefore273) {
      if (!err) err = WriteKeyInOrder(key, kAscii);
    }
  }
  // The store's smaller tags go out first, and only then is the position taken; otherwise it would
  // point into one of their entries. The value field stands 8 bytes into the entry, after tag,
  // type and count: an entry at 100 is patched at 108.
  if (strips && !err && !(err = WriteUnknownBefore(273))) {
    record->offsetFieldPosition = m_stream.GetPosition() + 8;
    err = WriteEntry(273, kLong, 1, &zero);
  }
  if (layout != Layout::kJpegThumbnail && !err) err = WriteEntryInOrder(274, kShort, 1, &orientation);
  const int32_t samples32 = static_cast<int32_t>(samples);
  if (sized && !err) err = WriteEntryInOrder(277, kShort, 1, &samples32);
  if (strips && !err) {
    // Rows per strip equals the height: the image is written as a single strip, which is why 273
    // and 279 hold one value each.
    err = WriteEntryInOrder(278, kLong, 1, &record->height);
    if (!err && !(err = WriteUnknownBefore(279))) {
      record->lengthFieldPosition = m_stream.GetPosition() + 8;
      err = WriteEntry(279, kLong, 1, &zero);
    }
  }
  // Both axes get the same resolution, stated per inch by tag 296 below.
  if (!err) err = WriteEntryInOrder(282, kRational, 1, resolution);
  if (!err) err = WriteEntryInOrder(283, kRational, 1, resolution);
  if (strips && !err) err = WriteEntryInOrder(284, kShort, 1, &one);
  if (!err) err = WriteEntryInOrder(296, kShort, 1, &inch);
  if (withStore) {
    for (uint32_t key : kTextAfter296) {
      if (!err) err = WriteKeyInOrder(key, kAscii);
    }
  }
  if (raw && ifd0 && !err && !(err = WriteUnknownBefore(330))) {
    if (twoSubDirectories) {
      const uint32_t placeholders[2] = {0, 0};
      err = WriteEntry(330, kLong, 2, placeholders);
      // Two LONG values do not fit into the entry, so WriteEntry has just put them at the end of
      // the out-of-line data. If that end moved from 500 to 508, the two pointers will stand in
      // the file at 500 and 504.
      firstSubDirectory = m_nextOffset - 8;
      secondSubDirectory = m_nextOffset - 4;
    } else {
      // A single offset stays in the entry, so its position is that of the value field; 0 says
      // there is no second pointer to patch.
      firstSubDirectory = m_stream.GetPosition() + 8;
      secondSubDirectory = 0;
      err = WriteEntry(330, kLong, 1, &zero);
    }
  }
  // As with 273 and 279, each position is taken only after the smaller store tags are out.
  if (layout == Layout::kJpegThumbnail && !err && !(err = WriteUnknownBefore(513))) {
    record->offsetFieldPosition = m_stream.GetPosition() + 8;
    if (!(err = WriteEntry(513, kLong, 1, &zero)) && !(err = WriteUnknownBefore(514))) {
      record->lengthFieldPosition = m_stream.GetPosition() + 8;
      err = WriteEntry(514, kLong, 1, &zero);
    }
  }
  if (ycbcr && !err) {
    const int32_t subsampling[2] = {record->ycbcrSubsampling[0], record->ycbcrSubsampling[1]};
    err = WriteEntryInOrder(530, kShort, 2, subsampling);
  }
  if ((ycbcr || layout == Layout::kExifBlock) && !err) {
    // The Exif block states 1 (centred); copied strips keep the value of the record.
    const int32_t positioning = layout == Layout::kExifBlock ? 1 : record->ycbcrPositioning;
    err = WriteEntryInOrder(531, kShort, 1, &positioning);
  }
  if (withStore) {
    if (!err) err = WriteKeyInOrder(532, kLong);
    if (!err) err = WriteKeyInOrder(33432, kAscii);
    if (blocks && !err) err = WriteIptc();
    if (!err && !(err = WriteUnknownBefore(34665))) {
      // While writing, exifDirectory and gpsDirectory hold the position of the pointer to patch,
      // not the offset of the directory as after Read.
      exifDirectory = m_stream.GetPosition() + 8;
      err = WriteEntry(34665, kLong, 1, &zero);
    }
    if (blocks && !err) err = WriteIccProfile();
    if (gpsFlag && !err && !(err = WriteUnknownBefore(34853))) {
      gpsDirectory = m_stream.GetPosition() + 8;
      err = WriteEntry(34853, kLong, 1, &zero);
    }
  }
  if (raw && ifd0 && !err) {
    const uint8_t version[4] = {1, 0, 0, 0};
    err = WriteEntryInOrder(37398, kByte, 4, version);
  }
  // Tags have 16 bits, so this bound lies above them all and lets out the store's remaining keys.
  if (!err) err = WriteUnknownBefore(0x10000);
  // Position of the next-directory offset, which FinishDirectory writes as 0. It has to be taken
  // before that call, which moves the stream on past the out-of-line data.
  nextDirectory = m_stream.GetPosition();
  // Called after an error too, since it frees the out-of-line data in either case and passes the
  // error on.
  return PLAVEX_ADD(kSrc, FinishDirectory(err));
}
