/*
 * Reads one TIFF image directory into an image record and the metadata store. Read opens the
 * directory at directoryOffset and hands each entry, by its tag, to a value reader that has to
 * leave the stream at the next entry; afterwards it fills in missing strip sizes, converts the
 * resolution and derives the colour space. Offsets of the next, Exif, GPS and sub-directories are
 * only noted in fields. ReadIrbThumbnail works from the Photoshop entry position that Read notes,
 * so it finds nothing before Read has met that entry.
 */
#include "tiffmeta/CZrImageIfd.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "readers/base/CZrTiffImageRecord.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "tiffmeta/ZrTiffValues.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kTiffDirectories;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
// Pixels per centimetre to pixels per inch as the directory stores them.
double CentimetreToInch(double r) { return (r * 100000 + 19680) * 2.540585859099108e-5; }
}  // namespace

// ListDirectory hands over the key list for delete[], and this object keeps it from Write until
// here or the next Write.
CZrImageIfd::~CZrImageIfd() { delete[] unhandledKeys; }

void CZrImageIfd::Init(uint32_t kind, CZrImageInfo* store, IZrByteStream* stream, uint8_t swap) {
  fileKind = kind;
  CZrIfd::Init(store, stream, swap);
}

// Only the depth of the first sample is looked at. Sample counts other than 1, 3 and 4 leave
// colorSpace as it was and still succeed.
IPlavexError* CZrImageIfd::DeriveColorSpace(CZrTiffImageRecord* r, bool withCfa, long source) {
  uint32_t bits = r->bitsPerSample[0];
  switch (r->samplesPerPixel) {
    case 1:
      // The mosaic test comes before the depth tests, or a 16-bit mosaic would be taken for plain
      // grey.
      if (withCfa && r->photometric == 32803) {
        r->colorSpace = r->cfaPattern[0] == 5 ? plavex::kCsCompactMosaic : plavex::kCsBodyMosaic1;
      } else if (bits == 8) {
        r->colorSpace = plavex::kCsGrey8;
      } else if (bits == 16) {
        r->colorSpace = plavex::kCsGrey16;
      } else {
        // The low part holds the bytes per sample, rounded up: 12 bits give (12 + 7) / 8 = 2,
        // hence 0x00010002.
        r->colorSpace = 0x00010000u + ((bits + 7) / 8);
      }
      break;
    case 3:
      if (r->photometric == 2 || r->photometric == 6) {
        r->colorSpace = bits == 8 ? plavex::kCsRgb8 : plavex::kCsRgb16;
      } else if (bits != 8) {
        r->colorSpace = plavex::kCsLab16;
      } else {
        return PLAVEX_NEW(source, 0, zrerr::kFileFormat);
      }
      break;
    case 4:
      // CMYK, or RGB with an extra sample (alpha, which the decoding drops);
      // no other four-sample image is read.
      if (r->photometric != 2 && r->photometric != 5) return PLAVEX_NEW(source, 0, zrerr::kFileFormat);
      if (bits != 8) return PLAVEX_NEW(source, 0, zrerr::kPixelFormat);
      r->colorSpace = r->photometric == 2 ? plavex::kCsRgb8 : plavex::kCsCmyk8;
      break;
    default:
      break;
  }
  return nullptr;
}

IPlavexError* CZrImageIfd::Read(CZrTiffImageRecord* record, uint32_t directoryNumber) {
  if (directoryOffset == 0) return nullptr;
  uint16_t count;
  IPlavexError* err = OpenDirectory(directoryOffset, &count, kSrc);
  if (err) return err;
  if (count == 0) return Fail(zrerr::kEmptyDirectory);
  // Unit 2 (inch) is the TIFF default when tag 296 is absent; positioning 0 means that tag 531 was
  // not met.
  uint16_t resolutionUnit = 2, ycbcrPositioning = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag;
    if ((err = m_stream.ReadShort(&tag))) return PLAVEX_ADD(kSrc, err);
    // Cleared for each entry, so that tag 330 with a single offset sets secondSubDirectory to 0
    // instead of a value left from an earlier entry.
    uint32_t v[4] = {0, 0, 0, 0};
    uint16_t s[2] = {0, 0};
    switch (tag) {
      // Skipped without being stored: type (2), count (4) and value field (4) are the 10 bytes
      // that follow the tag.
      case 254: case 283: case 700: case 36867:
        err = m_stream.Seek(10, 1);
        break;
      case 256: err = ReadIntegers(&record->width, 1); break;
      case 257: err = ReadIntegers(&record->height, 1); break;
      case 258: err = ReadIntegers(record->bitsPerSample, 4); break;
      case 259: err = ReadIntegers(&record->compression, 1); break;
      case 262: err = ReadIntegers(&record->photometric, 1); break;
      case 270: case 271: case 272: case 305: case 306: case 315: case 33432:
        err = TolerateEntryForm(ReadKey(tag, 2));
        break;
      case 273: case 279: err = ReadStripTable(tag, record); break;
      case 274:
        if (!(err = ReadShortArray(s, 1))) OrientationToTransform(s[0], &record->mirror, &record->rotation);
        break;
      case 277: err = ReadIntegers(&record->samplesPerPixel, 1); break;
      case 278: err = ReadIntegers(&record->rowsPerStrip, 1); break;
      case 282: err = ReadRationals(&record->resolution, 1); break;
      case 284:
        // A zero, whether stored or left by a tolerated error, keeps the planar configuration the
        // record already has.
        if (!(err = TolerateEntryForm(ReadShortArray(s, 1)))) record->planarConfiguration = s[0] ? s[0] : record->planarConfiguration;
        break;
      case 296:
        if (!(err = ReadShortArray(s, 1))) resolutionUnit = s[0];
        break;
      case 317:
        // Loaded with the present value first, so that an entry of the wrong form, once tolerated,
        // writes the same predictor back. Tag 530 does likewise.
        s[0] = record->predictor;
        if (!(err = TolerateEntryForm(ReadShortArray(s, 1)))) record->predictor = s[0];
        break;
      case 330:
        if (!(err = ReadLongArray(v))) {
          firstSubDirectory = v[0];
          secondSubDirectory = v[1];
        }
        break;
      case 347: err = ReadUndefinedBlock(&record->jpegTables, &record->jpegTablesLength); break;
      case 513: err = ReadIntegers(&record->jpegOffset, 1); break;
      case 514: err = ReadIntegers(&record->jpegLength, 1); break;
      case 530:
        s[0] = record->ycbcrSubsampling[0];
        s[1] = record->ycbcrSubsampling[1];
        if (!(err = TolerateEntryForm(ReadShortArray(s, 2)))) {
          record->ycbcrSubsampling[0] = s[0];
          record->ycbcrSubsampling[1] = s[1];
        }
        break;
      case 531:
        if (!(err = ReadShortArray(s, 1))) ycbcrPositioning = record->ycbcrPositioning = s[0];
        break;
      // Read to step over the entry; the two values are not kept.
      case 33421: err = ReadShortArray(s, 2); break;
      case 33422: err = ReadCfaPattern(record->cfaPattern); break;
      case 33723: err = TolerateEntryForm(ReadIptcEntry()); break;
      case 34377:
        // The position just past the tag, where ReadIrbThumbnail later resumes with type and
        // count. The block itself is not read here.
        photoshopEntryPosition = m_stream.GetPosition();
        err = m_stream.Seek(10, 1);
        break;
      case 34665: err = ReadIntegers(&exifDirectory, 1); break;
      case 34675: err = TolerateEntryForm(ReadKey(tag, 1)); break;
      case 34853: err = ReadIntegers(&gpsDirectory, 1); break;
      case 37398: err = TolerateEntryForm(ReadKey(tag, 1)); break;
      default: err = TolerateEntryForm(ReadUnknown(tag, directoryNumber)); break;
    }
    // Errors that the tolerant cases let through end the reading, and the record keeps whatever
    // was filled in so far.
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  if ((err = m_stream.ReadLong(&nextDirectory))) return PLAVEX_ADD(kSrc, err);

  uint32_t strips = record->GetUsableStripCount();
  bool hasJpeg = record->jpegOffset != 0 && record->jpegLength != 0;
  // Without dimensions or strips, and with neither JPEG data nor a YCbCr positioning, the
  // directory describes no image. The record is reset so that a few stray values do not pass for
  // one.
  if ((record->width == 0 || record->height == 0 || strips == 0) && !hasJpeg &&
      ycbcrPositioning == 0) {
    const uint8_t mirror = record->mirror;
    const double rotation = record->rotation, resolution = record->resolution;
    record->Reset();
    if (keepPlacementWithoutImage) {
      record->mirror = mirror;
      record->rotation = rotation;
      record->resolution = resolution;
      // This path returns before the conversion further down, so the unit has to be applied here
      // as well.
      if (resolutionUnit == 3) record->resolution = CentimetreToInch(record->resolution);
    }
    return nullptr;
  }
  // A first byte count of 0 has all the counts rebuilt from the distances between neighbouring
  // offsets, the last strip running to the end of the stream. Offsets 1000 and 5000 in a stream of
  // 9500 bytes give 4000 and 4500; an offset that does not rise gives 0.
  if (strips > 0 && record->stripByteCounts[0] == 0) {
    uint32_t size = m_stream.GetStreamSize();
    for (uint32_t i = 0; i + 1 < strips; ++i) {
      uint32_t a = record->stripOffsets[i], b = record->stripOffsets[i + 1];
      record->stripByteCounts[i] = b > a ? b - a : 0;
    }
    uint32_t last = record->stripOffsets[strips - 1];
    record->stripByteCounts[strips - 1] = size > last ? size - last : 0;
  }
  if (resolutionUnit == 3) record->resolution = CentimetreToInch(record->resolution);
  return DeriveColorSpace(record, true, kSrc);
}

IPlavexError* CZrImageIfd::ReadStripTable(uint32_t tag, CZrTiffImageRecord* record) {
  return ReadStripTableEntry(tag, record, kSrc);
}

// Reads at most two values, so out needs room for two; from a longer array only the first two are
// taken. The type is not checked.
IPlavexError* CZrImageIfd::ReadLongArray(uint32_t* out) {
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  if (count == 0) {
    // The value field is consumed before failing, which leaves the stream at the next entry.
    if ((err = SkipValueField())) return err;
    return Fail(zrerr::kNotAvailable);
  }
  // One LONG fits into the value field itself; from two on the field holds an offset.
  if (count == 1) return PLAVEX_ADD(kSrc, m_stream.ReadLong(&out[0]));
  uint32_t offset;
  if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
  FixOffset(&offset);
  return ReadLongsAt(offset, out, 2);
}

// An entry of another type or without data is passed over with success, and the caller's block and
// size stay as they are.
IPlavexError* CZrImageIfd::ReadUndefinedBlock(uint8_t** block, uint32_t* size) {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  if (type != kUndefined || count == 0) return nullptr;
  FixOffset(&offset);
  if (!InsideStream(offset, count)) return Fail(zrerr::kBadDirectoryData);
  uint8_t* data = static_cast<uint8_t*>(std::malloc(count));
  if (!data) return Fail(zrerr::kOutOfMemory);
  if ((err = ReadAt(offset, data, count))) {
    std::free(data);
    return err;
  }
  // The old block goes only once the new one is completely read: a repeated entry does not leak,
  // and a failed read leaves the earlier block in place.
  std::free(*block);
  *block = data;
  *size = count;
  return nullptr;
}

// The entry is consumed whole by ReadEntryOffset, so each early return below leaves the stream at
// the next entry. A store that refuses the key or the value costs only the IPTC data, not the
// directory.
IPlavexError* CZrImageIfd::ReadIptcEntry() {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  if (type != kLong || !m_store || count == 0) return nullptr;
  if ((err = m_store->DeclareKey(33723))) {
    err->Release();
    return nullptr;
  }
  // The count is in 32-bit units. The product is taken in 64 bits because a count of 0x40000000
  // would wrap to 0 in 32 bits and pass the range check.
  uint64_t bytes = static_cast<uint64_t>(count) * 4;
  if (!InsideStream(offset, bytes)) return nullptr;
  std::vector<uint8_t> data(static_cast<size_t>(bytes));
  if ((err = ReadAt(offset, data.data(), static_cast<uint32_t>(bytes)))) return err;
  ZrInfoBlockRequest req = {kZrReqWholeBlock, static_cast<uint32_t>(bytes), data.data()};
  if ((err = m_store->SetValue(33723, kZrTypeIptc, sizeof req, &req, 0))) err->Release();
  return nullptr;
}

// The first four bytes go to the record's pattern, the whole pattern to store key 41730. A pattern
// shorter than four bytes leaves the remaining elements of the array unchanged.
IPlavexError* CZrImageIfd::ReadCfaPattern(uint8_t* pattern) {
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  std::vector<uint8_t> bytes;
  uint8_t field[4];
  // All four bytes of the field are taken whatever the count, which puts the stream at the next
  // entry.
  if ((err = m_stream.ReadBytes(field, 4))) return PLAVEX_ADD(kSrc, err);
  if (count <= 4) {
    bytes.assign(field, field + count);
  } else {
    // A longer pattern stands at the offset the field holds.
    uint32_t offset;
    std::memcpy(&offset, field, 4);
    SwapLong(&offset, &offset);
    if (!InsideStream(offset, count)) return Fail(zrerr::kEntryForm);
    bytes.resize(count);
    if ((err = ReadAt(offset, bytes.data(), count))) return err;
  }
  for (uint32_t i = 0; i < 4 && i < bytes.size(); ++i) pattern[i] = bytes[i];
  if (!m_store) return nullptr;
  if (m_store->HasKey(41730, 0)) {
    uint32_t size = m_store->GetValueSize(41730, 0);
    uint32_t vtype = m_store->GetValueType(41730, 0);
    // A stored value has a 4-byte header before the pattern, so 4 pattern bytes need a stored size
    // of 8. Testing size < 4 first keeps the subtraction from wrapping.
    if (size < 4 || size - 4 != count) return Fail(zrerr::kBadStrip);
    std::vector<uint8_t> stored(size);
    if ((err = m_store->GetValue(41730, vtype, size, stored.data(), 0))) return PLAVEX_ADD(kSrc, err);
    // Where the two differ, the directory's pattern replaces the stored one behind the unchanged
    // header.
    if (count && std::memcmp(stored.data() + 4, bytes.data(), count) != 0) {
      std::memcpy(stored.data() + 4, bytes.data(), count);
      if ((err = m_store->SetValue(41730, vtype, size, stored.data(), 0))) err->Release();
    }
    return nullptr;
  }
  if ((err = m_store->DeclareKey(41730))) {
    err->Release();
    return nullptr;
  }
  std::vector<uint8_t> value;
  if (count == 4) {
    // A bare 2 by 2 pattern gets the header in front: the repeat counts 2 and 2 as big-endian
    // shorts.
    value = {0, 2, 0, 2, bytes[0], bytes[1], bytes[2], bytes[3]};
  } else {
    value = bytes;
  }
  if (!value.empty() && (err = m_store->SetValue(41730, type, static_cast<uint32_t>(value.size()),
                                                 value.data(), 0))) {
    err->Release();
  }
  return nullptr;
}

// Failures end in false and no error object leaves the method. The record is touched only when a
// thumbnail resource is found.
bool CZrImageIfd::ReadIrbThumbnail(CZrTiffImageRecord* record) {
  if (photoshopEntryPosition == 0) return false;
  uint32_t saved = 0;
  IPlavexError* err = m_stream.Tell(&saved);
  if (err) {
    err->Release();
    return false;
  }
  uint16_t type = 0;
  uint32_t count = 0, offset = 0;
  std::vector<uint8_t> block;
  err = m_stream.SeekTo(photoshopEntryPosition);
  if (!err) err = ReadTypeCount(&type, &count);
  if (!err) err = m_stream.ReadLong(&offset);
  bool ok = !err && type == kByte && count > 0 && InsideStream(offset, count);
  if (ok) {
    block.resize(count);
    err = ReadAt(offset, block.data(), count);
    ok = !err;
  }
  // The caller's position is restored whether or not the block could be read.
  IPlavexError* back = m_stream.SeekTo(saved);
  if (back) back->Release();
  if (err) err->Release();
  if (!ok) return false;

  const uint8_t* p = block.data();
  uint64_t size = count, pos = 0;
  uint16_t id = 0;
  // Each resource is a signature (4), an id (2), a padded name, a data size (4) and padded data.
  // pos stays at or below size here, so the unsigned difference cannot wrap.
  while (size - pos >= 6) {
    if (std::memcmp(p + pos, "8BIM", 4) == 0) id = static_cast<uint16_t>((p[pos + 4] << 8) | p[pos + 5]);
    pos += 6;
    if (pos >= size) return false;
    // The name is a length byte plus its characters, padded to an even total: an empty name takes
    // 2 bytes, one of three letters takes 4.
    uint64_t nameField = 1 + p[pos];
    nameField += nameField & 1;
    pos += nameField;
    if (pos + 4 > size) return false;
    uint64_t dataSize = Be32(p + pos);
    pos += 4;
    uint64_t padded = dataSize + (dataSize & 1);
    if (dataSize > size - pos) return false;
    if (id == 1036) {
      // Too short for the three fields read next; the walk counts as done and the record stays as
      // it was.
      if (dataSize < 12) return true;
      uint32_t format = Be32(p + pos);
      record->width = Be32(p + pos + 4);
      record->height = Be32(p + pos + 8);
      record->colorSpace = plavex::kCsRgb8;
      record->bitsPerSample[0] = record->bitsPerSample[1] = record->bitsPerSample[2] = 8;
      record->samplesPerPixel = 3;
      record->photometric = 2;
      record->jpegLength = static_cast<uint32_t>(padded > 0xFFFFFFFFu ? dataSize : padded);
      // Stream position of the pixels, behind the 28-byte thumbnail header: a block at 1000 with
      // the data at pos 40 gives 1068.
      uint32_t where = static_cast<uint32_t>(offset + pos + 28);
      if (format == 1) {
        record->jpegOffset = where;
      } else {
        // Uncompressed pixels are named by offsetBase, and jpegOffset 0 tells them from JPEG data.
        record->offsetBase = where;
        record->jpegOffset = 0;
      }
      return true;
    }
    // The last resource may lack its pad byte: with 5 data bytes and 5 left, pos moves by 5, not
    // 6, and stays within size.
    pos += padded > size - pos ? size - pos : padded;
  }
  // True also when no thumbnail was among the resources, so the result alone does not tell that
  // the record was filled.
  return true;
}
