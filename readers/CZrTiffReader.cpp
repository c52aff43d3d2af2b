/*
 * Opens TIFF-structured data and serves its main image and embedded images. Opening reads the byte
 * order, then walks the directories in a fixed order, because each step uses offsets found by
 * earlier ones, and fills the metadata store, the main record and up to three embedded records.
 * Records that point at a JPEG stream get a JPEG reader and a store of their own; the others are
 * decoded from strips by the band decoder. The queries and decode calls open the file on first
 * use, and m_opened makes later opens return at once. Embedded decoding and main decoding share
 * the scale and the band state, so they cannot be interleaved.
 */
#include "readers/CZrTiffReader.h"

#include <cstring>
#include <new>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrSubStream.h"
#include "plavex/Plavex.h"
#include "readers/CZrJpegReader.h"
#include "readers/base/ZrRawDecodeParams.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kTiff;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return PLAVEX_ADD(kSrc, err); }
void Drop(IPlavexError* err) {
  if (err) err->Release();
}
}  // namespace

CZrTiffReader::CZrTiffReader(IZrByteStream* stream, CZrImageInfo* store)
    : m_stream(stream), m_store(store) {
  m_entryStream.Attach(stream, 0);
}

CZrTiffReader::~CZrTiffReader() {
  for (uint32_t i = kEmbeddedRecords; i-- > 0;) m_embedded[i].Reset();
  m_main.Reset();
}

// Tells the file kind from the byte-order mark, the number 42 and the Compression entry (tag 259)
// of the first directory. Data that is no TIFF gives kZrFileUnknown without an error; a TIFF
// without that entry, or with a compression not listed below, stays kZrFileTiff.
IPlavexError* CZrTiffReader::Sniff(IZrByteStream* stream, uint32_t* kind) {
  if (!stream || !kind) return Fail(zrerr::kBadArgument);
  uint8_t mark[2], b[2];
  IPlavexError* err = stream->Seek(0, 0);
  if (!err) err = stream->Read(mark, 2);
  if (!err) err = stream->Read(b, 2);
  if (err) return Add(err);
  bool ii = mark[0] == 'I' && mark[1] == 'I';
  bool mm = mark[0] == 'M' && mark[1] == 'M';
  uint16_t magic = ii ? static_cast<uint16_t>(b[0] | (b[1] << 8)) : static_cast<uint16_t>((b[0] << 8) | b[1]);
  if ((!ii && !mm) || magic != 42) {
    *kind = kZrFileUnknown;
    return nullptr;
  }
  *kind = kZrFileTiff;
  CZrByteOrderStream s;
  // The eight-byte header is half read: the stream stands at offset 4, where the next long is the
  // position of the first directory.
  s.Attach(stream, ii ? 0 : 1);
  uint32_t offset = 0;
  uint16_t count = 0;
  if ((err = s.ReadLong(&offset)) || (err = s.SeekTo(offset)) || (err = s.ReadShort(&count))) {
    return Add(err);
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag;
    if ((err = s.ReadShort(&tag))) return Add(err);
    if (tag == 259) {
      uint16_t compression;
      // An entry has 12 bytes: tag (2), type (2), count (4) and value (4). After the tag, skipping
      // 6 reaches the value; the seek by 10 at the loop's end reaches the next entry.
      if ((err = s.Seek(6, 1)) || (err = s.ReadShort(&compression))) return Add(err);
      switch (compression) {
        case 5: *kind = kZrFileTiffLzw; break;
        case 7: *kind = kZrFileTiffJpeg; break;
        case 8: *kind = kZrFileTiffDeflate; break;
        case 32773: *kind = kZrFileTiffPackBits; break;
        default: break;
      }
      return nullptr;
    }
    if ((err = s.Seek(10, 1))) return Add(err);
  }
  return nullptr;
}

CZrTiffImageRecord* CZrTiffReader::Record(uint32_t n) {
  return (n >= 1 && n <= kEmbeddedRecords) ? &m_embedded[n - 1] : nullptr;
}

// Strips need a width and a height to count as an image. A JPEG stream needs just its offset and
// length, since its size comes from the stream itself, but it does not count in a record marked as
// compression 1.
bool CZrTiffReader::HasImage(const CZrTiffImageRecord& r) const {
  if (r.width && r.height && r.GetUsableStripCount()) return true;
  return r.jpegOffset && r.jpegLength && r.compression != 1;
}

IPlavexError* CZrTiffReader::ReadHeader() {
  uint8_t mark[2];
  IPlavexError* err = m_entryStream.SeekTo(0);
  if (!err) err = m_entryStream.ReadBytes(mark, 2);
  if (err) return Add(err);
  // Only II gives swap 0. The directory objects below get the same value, so the entry stream and
  // they read numbers in one byte order.
  uint8_t swap = (mark[0] == 'I' && mark[1] == 'I') ? 0 : 1;
  m_entryStream.SetSwap(swap);
  m_imageIfd.Init(0, m_store, m_stream, swap);
  m_exifIfd.Init(0, m_store, m_stream, swap);
  m_gpsIfd.Init(m_store, m_stream, swap);
  m_makerNote.Init(0, m_store, m_stream, swap);
  m_scannerIfd.Init(m_store, m_stream, swap);
  m_previewIfd.Init(0, m_store, m_stream, swap);
  m_interopIfd.Init(0, m_store, m_stream, swap);
  uint32_t offset = 0;
  // The mark has been read, so skipping the two bytes of the number 42 leads to the first
  // directory's offset.
  if ((err = m_entryStream.Seek(2, 1)) || (err = m_entryStream.ReadLong(&offset))) return Add(err);
  if (offset == 0) return Fail(zrerr::kNoDirectory);
  m_firstDirectory = offset;
  return Add(m_entryStream.SeekTo(offset));
}

// Stores the whole maker note as bytes under key 37500 when it could not be parsed. An empty
// block, or one that starts past the end of the stream, is left out without an error.
IPlavexError* CZrTiffReader::KeepOpaqueMakerNote() {
  uint32_t length = m_exifIfd.makerNoteLength;
  uint32_t position = m_makerNote.blockPosition;
  uint32_t size = m_entryStream.GetStreamSize();
  if (length == 0 || position >= size) return nullptr;
  // A length that runs past the end is cut: with a stream of 1000 bytes, position 900 and length
  // 300, 100 bytes are kept. The check above keeps the subtraction from wrapping.
  if (length > size - position) length = size - position;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(length);
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  IPlavexError* err = m_entryStream.SeekTo(position);
  if (!err) err = m_entryStream.ReadBytes(bytes.data(), length);
  if (!err) err = m_store->DeclareKey(37500);
  if (!err) err = m_store->SetValue(37500, kZrTypeBytes, length, bytes.data(), 0);
  return Add(err);
}

IPlavexError* CZrTiffReader::ReadDirectories(bool exifBlock) {
  // 1. The first directory into the main record.
  m_imageIfd.directoryOffset = m_firstDirectory;
  // The flag holds for this read alone. It is cleared before the error check, so that later reads
  // through the same object do not inherit it, even after a failure.
  m_imageIfd.keepPlacementWithoutImage = exifBlock;
  IPlavexError* err = m_imageIfd.Read(&m_main, 1);
  m_imageIfd.keepPlacementWithoutImage = false;
  if (err) return Add(err);
  // These results are copied now because m_imageIfd goes on to read other directories further
  // down, while the offsets are still needed after that.
  const uint32_t next = m_imageIfd.nextDirectory;
  // A pointer back to a directory already read is not followed.
  const uint32_t exif = m_imageIfd.exifDirectory == m_firstDirectory ? 0 : m_imageIfd.exifDirectory;
  const uint32_t gps =
      m_imageIfd.gpsDirectory == m_firstDirectory || m_imageIfd.gpsDirectory == exif ? 0 : m_imageIfd.gpsDirectory;
  const uint32_t sub1 = m_imageIfd.firstSubDirectory;
  const uint32_t sub2 = m_imageIfd.secondSubDirectory;
  const uint32_t photoshop = m_imageIfd.photoshopEntryPosition;
  // 2. to 4. Exif, interoperability and GPS directories.
  m_exifIfd.directoryOffset = exif;
  m_exifIfd.rawContainer = sub1;
  if ((err = m_exifIfd.Read(&m_main))) return Add(err);
  const uint32_t interop = m_exifIfd.interopDirectory;
  // An offset that leads back to the first, Exif or GPS directory is replaced by 0, so that one
  // directory is not read in two roles.
  m_interopIfd.directoryOffset = interop == m_firstDirectory || interop == exif || interop == gps ? 0 : interop;
  if ((err = m_interopIfd.Read())) return Add(err);
  m_gpsIfd.directoryOffset = gps;
  if ((err = m_gpsIfd.Read())) return Add(err);
  // 5. A raw file's first directory describes an embedded image.
  uint32_t count = 0;
  if (sub1) {
    // The first directory's image becomes embedded image 1, and step 10 fills the main record
    // again from a sub-directory. Mirror and rotation are copied back, so the main record has them
    // while the steps in between run.
    m_embedded[0].MoveFrom(&m_main);
    m_main.mirror = m_embedded[0].mirror;
    m_main.rotation = m_embedded[0].rotation;
    count = 1;
  }
  // 6. The maker note; one that cannot be parsed stays as opaque bytes.
  m_makerNote.blockPosition = m_exifIfd.makerNote;
  // Raw files and JPEG files carry the development-settings record; other
  // TIFF files keep it unread.
  m_makerNote.readSettings = sub1 || exifBlock ? 1 : 0;
  if (m_makerNote.blockPosition) {
    err = m_makerNote.Read(&m_main, &m_embedded[0]);
    // The parser can also give up without an error. Both cases take the same way: keys it has
    // already set are cleared, then the block is stored whole. Only a failure in that fallback
    // ends the opening.
    bool givenUp = !err && m_makerNote.kind == CZrMakerNote::kKindGivenUp;
    if (err || givenUp) {
      Drop(err);
      if ((err = m_makerNote.ClearKeys())) return Add(err);
      // Key 37500 can only hold what the failed read took from tag 0xE03:
      // the whole block replaces it.
      m_store->RemoveKey(37500, 0);
      if ((err = KeepOpaqueMakerNote())) return Add(err);
    }
  }
  // 7. The film-scanner directory (optional).
  m_scannerIfd.directoryOffset = m_makerNote.scannerPosition;
  m_scannerIfd.baseOffset = m_makerNote.GetBaseOffset(1);
  // Both offsets come from the maker note, so this has to follow step 6. A failure here does not
  // stop the opening.
  Drop(m_scannerIfd.Read());
  // 8. The next directory (a thumbnail as a rule); a directory that points
  // back at the first one is not read again.
  if (next && next != m_firstDirectory && count < kEmbeddedRecords) {
    CZrTiffImageRecord* r = &m_embedded[count];
    m_imageIfd.directoryOffset = next;
    err = m_imageIfd.Read(r, 7);
    if (err) {
      Drop(err);
      // Resetting the record and leaving count alone frees the slot for the next step, so the
      // embedded images found here are stored without gaps.
      r->Reset();
    } else if (HasImage(*r)) {
      ++count;
    } else {
      r->Reset();
    }
  }
  // 9. The maker note's preview directory.
  if (m_makerNote.previewPosition && count < kEmbeddedRecords) {
    CZrTiffImageRecord* r = &m_embedded[count];
    m_previewIfd.directoryOffset = m_makerNote.previewPosition;
    m_previewIfd.baseOffset = m_makerNote.GetBaseOffset(1);
    err = m_previewIfd.Read(r);
    if (err) {
      Drop(err);
      r->Reset();
    } else {
      ++count;
    }
  }
  // 10. The sub-directories of a raw file.
  if (sub1) {
    // With one sub-directory, that one is the main image. With two, the first becomes an embedded
    // image and the second the main one. If no record is free, or reading the first as an embedded
    // image fails, the first stays the choice for the main image.
    uint32_t mainDirectory = sub1;
    if (sub2 && count < kEmbeddedRecords && sub1 != m_firstDirectory) {
      CZrTiffImageRecord* r = &m_embedded[count];
      m_imageIfd.directoryOffset = sub1;
      err = m_imageIfd.Read(r, 9);
      if (err) {
        Drop(err);
        r->Reset();
      } else {
        ++count;
        mainDirectory = sub2;
      }
    }
    m_fileKind = kZrFileRaw;
    // The first directory has already been used for embedded image 1, so it cannot be the main
    // image too.
    if (mainDirectory == m_firstDirectory) return Fail(zrerr::kBadDirectoryData);
    m_imageIfd.directoryOffset = mainDirectory;
    if ((err = m_imageIfd.Read(&m_main, 8))) return Add(err);
  } else {
    // Strips without a JPEG stream make a plain TIFF; everything else that has no sub-directory is
    // of the JPEG Exif kind.
    m_fileKind = (m_main.stripOffsets && !m_main.jpegOffset) ? kZrFileTiff : kZrFileJpegExif;
  }
  m_makerNote.fileKind = m_fileKind;
  // 11. The image-check default.
  if ((err = m_makerNote.SetPrivateDefaults(m_fileKind))) return Add(err);
  // 12. A Photoshop thumbnail when nothing else was found.
  if (count == 0) {
    m_imageIfd.photoshopEntryPosition = photoshop;
    m_imageIfd.ReadIrbThumbnail(&m_embedded[0]);
  }
  return nullptr;
}

// Gives a record its own store, sub-stream and reader, so the keys of the embedded JPEG do not mix
// with those of this file. Each object is put into the record as soon as it exists; after a
// failure the caller resets the record with whatever it holds by then.
IPlavexError* CZrTiffReader::OpenEmbeddedJpeg(CZrTiffImageRecord* r) {
  CZrImageInfo* store = nullptr;
  IPlavexError* err = CZrImageInfo::Create(&store);
  if (err) return Add(err);
  r->imageStore = store;
  uint32_t size = m_entryStream.GetStreamSize();
  // Comparing with the bytes left after the offset avoids a sum that could wrap in 32 bits. A
  // length of 0 passes, as the JPEG then runs from its offset with no stated end.
  if (r->jpegOffset >= size || (r->jpegLength && r->jpegLength > size - r->jpegOffset)) {
    return Fail(zrerr::kBadDirectoryData);
  }
  r->subStream = new (std::nothrow) CZrSubStream(m_stream, r->jpegOffset);
  if (!r->subStream) return Fail(zrerr::kOutOfMemory);
  CZrJpegReader* reader = new (std::nothrow) CZrJpegReader(r->subStream, store);
  if (!reader) return Fail(zrerr::kOutOfMemory);
  r->embeddedReader = reader;
  // A thumbnail or preview is read in chunks of about its stored length; a
  // main image held as a JPEG keeps the full input queue.
  if (r != &m_main) reader->SetEmbeddedLength(r->jpegLength);
  if ((err = r->embeddedReader->Open())) return Add(err);
  return ReadEmbeddedJpegInfo(r);
}

IPlavexError* CZrTiffReader::ReadEmbeddedJpegInfo(CZrTiffImageRecord* r) {
  CZrImageInfo* s = r->imageStore;
  int32_t width = 0, height = 0, format = 0, mirror = 0;
  // Width, height and pixel format must be in the store. Mirror, rotation and resolution are
  // optional and keep these starting values, such as 72.0 for the resolution, when their key is
  // absent.
  double rotation = 0, resolution = 72.0;
  IPlavexError* err = s->GetValue(kZrKeyWidth, kZrTypeInts, 4, &width, 0);
  if (!err) err = s->GetValue(kZrKeyHeight, kZrTypeInts, 4, &height, 0);
  if (!err) err = s->GetValue(kZrKeyPixelFormat, kZrTypeInts, 4, &format, 0);
  if (!err && s->HasKey(kZrKeyMirror, 0)) err = s->GetValue(kZrKeyMirror, kZrTypeInts, 4, &mirror, 0);
  if (!err && s->HasKey(kZrKeyRotation, 0)) {
    err = s->GetValue(kZrKeyRotation, kZrTypeDoubles, 8, &rotation, 0);
  }
  if (!err && s->HasKey(kZrKeyResolution, 0)) {
    err = s->GetValue(kZrKeyResolution, kZrTypeDoubles, 8, &resolution, 0);
  }
  if (err) return Add(err);
  r->width = static_cast<uint32_t>(width);
  r->height = static_cast<uint32_t>(height);
  r->colorSpace = static_cast<uint32_t>(format);
  r->mirror = mirror ? 1 : 0;
  r->rotation = rotation;
  r->resolution = resolution;
  return nullptr;
}

IPlavexError* CZrTiffReader::PublishMainImageKeys() {
  if (!m_store) return nullptr;
  int32_t width = static_cast<int32_t>(m_main.width), height = static_cast<int32_t>(m_main.height);
  int32_t mirror = m_main.mirror ? 1 : 0, format = static_cast<int32_t>(m_main.colorSpace);
  int32_t bits[4];
  std::memcpy(bits, m_main.bitsPerSample, 16);
  struct Value {
    uint32_t key, type, size;
    const void* data;
  } values[] = {
      {kZrKeyWidth, kZrTypeInts, 4, &width},      {kZrKeyHeight, kZrTypeInts, 4, &height},
      {kZrKeyMirror, kZrTypeInts, 4, &mirror},    {kZrKeyRotation, kZrTypeDoubles, 8, &m_main.rotation},
      {kZrKeyPixelFormat, kZrTypeInts, 4, &format},
      {kZrKeyResolution, kZrTypeDoubles, 8, &m_main.resolution}, {258, kZrTypeInts, 16, bits},
  };
  IPlavexError* err = nullptr;
  for (const Value& v : values) {
    if ((err = m_store->DeclareKey(v.key)) || (err = m_store->SetValue(v.key, v.type, v.size, v.data, 0))) {
      return Add(err);
    }
  }
  uint32_t p = m_main.photometric;
  // Only these photometric values are stored under key 262; with another value this method leaves
  // the key alone and still succeeds.
  if (p == 0 || p == 1 || p == 2 || p == 5 || p == 6 || p == 8 || p == 32803) {
    int32_t value = static_cast<int32_t>(p);
    if ((err = m_store->DeclareKey(262)) || (err = m_store->SetValue(262, kZrTypeInts, 4, &value, 0))) {
      return Add(err);
    }
  }
  return nullptr;
}

IPlavexError* CZrTiffReader::OpenParts(bool publish) {
  if (m_opened) return nullptr;
  if (!m_stream || !m_store) return Fail(zrerr::kBadArgument);
  IPlavexError* err = ReadHeader();
  // The open that does not publish is the one for an Exif block, hence the negated flag.
  if (!err) err = ReadDirectories(!publish);
  if (!err && m_main.jpegOffset) err = OpenEmbeddedJpeg(&m_main);
  if (err) {
    // A failed open can be tried again from the start.
    m_main.Reset();
    for (CZrTiffImageRecord& r : m_embedded) r.Reset();
    return Add(err);
  }
  for (uint32_t i = 0; i < 2; ++i) {
    CZrTiffImageRecord* r = &m_embedded[i];
    if (!r->jpegOffset) continue;
    err = OpenEmbeddedJpeg(r);
    if (err) {
      // The code is read before the error is released. A damaged embedded image costs just that
      // image, but a lack of memory is passed on to the caller.
      long code = err->GetCode();
      Drop(err);
      r->Reset();
      if (code == zrerr::kOutOfMemory) return Fail(zrerr::kOutOfMemory);
      break;
    }
  }
  m_opened = 1;
  return publish ? PublishMainImageKeys() : nullptr;
}

IPlavexError* CZrTiffReader::Open() { return OpenParts(true); }

IPlavexError* CZrTiffReader::OpenExifBlock() {
  m_exifBlock = 1;
  return OpenParts(false);
}

void CZrTiffReader::BeginEmptyExifBlock(double resolution, bool uncalibrated) {
  m_uncalibratedBlock = uncalibrated;
  m_main.Reset();
  for (CZrTiffImageRecord& r : m_embedded) r.Reset();
  m_main.resolution = resolution;
  m_fileKind = kZrFileJpegExif;
  m_exifBlock = 1;
  // Marking the reader as opened makes later Open calls return at once, so no directory is looked
  // for in the stream.
  m_opened = 1;
}

uint32_t CZrTiffReader::GetEmbeddedImageCount() {
  IPlavexError* err = Open();
  if (err) {
    err->Release();
    return 0;
  }
  uint32_t count = 0;
  for (const CZrTiffImageRecord& r : m_embedded) {
    if (r.embeddedReader || r.stripOffsets) ++count;
  }
  return count;
}

// Common front of the three queries below. When the file does not open, the caller gets null and
// no error, and leaves its output untouched. A query that returns no error has therefore not
// necessarily written a value, so callers should set one beforehand.
CZrTiffImageRecord* CZrTiffReader::QueriedRecord(uint32_t n, const int32_t* out, IPlavexError** err) {
  *err = nullptr;
  if (!out || n < 1) {
    *err = Fail(zrerr::kBadArgument);
    return nullptr;
  }
  if (IPlavexError* openErr = Open()) {
    openErr->Release();
    return nullptr;
  }
  CZrTiffImageRecord* r = Record(n);
  if (!r || (!r->embeddedReader && !r->stripOffsets)) {
    *err = Fail(zrerr::kNoEmbedded);
    return nullptr;
  }
  return r;
}

IPlavexError* CZrTiffReader::GetEmbeddedImageFormat(uint32_t n, int32_t* colorSpace) {
  IPlavexError* err;
  if (const CZrTiffImageRecord* r = QueriedRecord(n, colorSpace, &err)) {
    *colorSpace = static_cast<int32_t>(r->colorSpace);
  }
  return err;
}

IPlavexError* CZrTiffReader::GetEmbeddedImageWidth(uint32_t n, int32_t* width) {
  IPlavexError* err;
  if (const CZrTiffImageRecord* r = QueriedRecord(n, width, &err)) *width = static_cast<int32_t>(r->width);
  return err;
}

IPlavexError* CZrTiffReader::GetEmbeddedImageHeight(uint32_t n, int32_t* height) {
  IPlavexError* err;
  if (const CZrTiffImageRecord* r = QueriedRecord(n, height, &err)) *height = static_cast<int32_t>(r->height);
  return err;
}

// Hands out the stored JPEG bytes in two calls. With a length of 5000, a block without data gets
// size 5000 back; a second call with a buffer of that size is filled. A given size of 4000 fails,
// again with 5000 written back. A given size of 0 skips the comparison, so the buffer must then be
// large enough.
IPlavexError* CZrTiffReader::GetEmbeddedImageData(uint32_t n, ZrEmbeddedImageRequest* request) {
  if (!request) return Fail(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (err) return Add(err);
  CZrTiffImageRecord* r = Record(n);
  if (!r) return Fail(zrerr::kNoEmbedded);
  if (!r->embeddedReader) {
    if (request->kind != ZrEmbeddedImageRequest::kAsk) return Fail(zrerr::kBadArgument);
    // No JPEG is stored for this record, so the caller is told to use DecodeEmbeddedImage instead.
    request->kind = ZrEmbeddedImageRequest::kDecode;
    return nullptr;
  }
  if (request->kind == ZrEmbeddedImageRequest::kAsk) request->kind = ZrEmbeddedImageRequest::kStoredJpeg;
  ZrDataBlock* block = static_cast<ZrDataBlock*>(request->pointer);
  if (!block || block->tag != kZrDataBlockTag) return Fail(zrerr::kBadArgument);
  uint32_t given = block->size;
  block->size = r->jpegLength;
  if (r->jpegLength == 0) return Fail(zrerr::kNoEmbedded);
  if (!block->data) return nullptr;
  // A caller's buffer that says it is smaller than the image gets nothing.
  if (given != 0 && given < r->jpegLength) return Fail(zrerr::kBadArgument);
  uint32_t size = m_entryStream.GetStreamSize();
  if (r->jpegOffset > size || r->jpegLength > size - r->jpegOffset) return Fail(zrerr::kBadDirectoryData);
  if ((err = m_entryStream.SeekTo(r->jpegOffset)) ||
      (err = m_entryStream.ReadBytes(block->data, r->jpegLength))) {
    return Add(err);
  }
  return nullptr;
}

IPlavexError* CZrTiffReader::DecodeEmbeddedImage(uint32_t n, IPlavexImage* destination) {
  if (!destination) return Fail(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (err) return Add(err);
  CZrTiffImageRecord* r = Record(n);
  if (!r) return Fail(zrerr::kNoEmbedded);
  if (r->embeddedReader) {
    if ((err = r->embeddedReader->BeginDecode(destination, nullptr))) return Add(err);
    while (!r->embeddedReader->IsDecodeDone()) {
      if ((err = r->embeddedReader->DecodeBand())) return Add(err);
    }
    return nullptr;
  }
  if (!r->stripOffsets) return Fail(zrerr::kNoEmbedded);
  // A strip image decodes at full size with this reader's band decoding.
  const uint32_t scale = m_scale;
  m_scale = 1;
  // StartDecode sets up the same members that a main-image decoding uses, so this must not be
  // called between the bands of one. The scale is put back on failure too.
  err = StartDecode(destination, r);
  while (!err && !IsDecodeDone()) err = DecodeBand();
  m_scale = scale;
  return err ? Add(err) : nullptr;
}

// Joins the main image's strips, still compressed, into one buffer in strip order. Every strip is
// checked against the stream size before anything is allocated or read.
IPlavexError* CZrTiffReader::ReadRawStrips(ZrCompressedDataRequest* request) {
  if (!request) return Fail(zrerr::kBadArgument);
  uint32_t strips = m_main.GetUsableStripCount();
  uint32_t size = m_entryStream.GetStreamSize();
  uint64_t total = 0;
  for (uint32_t i = 0; i < strips; ++i) {
    // The sum is made in 64 bits: offset 0xFFFFFFF0 plus 0x20 bytes would wrap to 0x10 in 32 bits
    // and pass the check.
    uint64_t end = static_cast<uint64_t>(m_main.stripOffsets[i]) + m_main.stripByteCounts[i];
    if (end > size) return Fail(zrerr::kBadDirectoryData);
    total += m_main.stripByteCounts[i];
  }
  if (total > 0x7FFFFFFFu) return Fail(zrerr::kBadDirectoryData);
  uint32_t need = static_cast<uint32_t>(total);
  // A size that differs is corrected in the request first. If the caller brought a buffer, the
  // call then fails and the caller can retry with the right size; otherwise the callback
  // allocates.
  if (request->size != need) {
    request->size = need;
    if (request->data) return Fail(zrerr::kBadArgument);
    if (request->allocate) request->data = request->allocate(need, request->context);
    if (!request->data) return Fail(zrerr::kOutOfMemory);
  }
  if (!request->data) {
    if (!request->allocate) return Fail(zrerr::kBadArgument);
    request->data = request->allocate(need, request->context);
    if (!request->data) return Fail(zrerr::kOutOfMemory);
  }
  // The entry stream is shared with the other reads, so its position is put back once the strips
  // have been copied.
  uint32_t saved = m_entryStream.GetPosition();
  uint8_t* out = static_cast<uint8_t*>(request->data);
  IPlavexError* err = nullptr;
  for (uint32_t i = 0; i < strips && !err; ++i) {
    err = m_entryStream.SeekTo(m_main.stripOffsets[i]);
    if (!err) err = m_entryStream.ReadBytes(out, m_main.stripByteCounts[i]);
    out += m_main.stripByteCounts[i];
  }
  if (err) return Add(err);
  request->bits = 16;
  return Add(m_entryStream.SeekTo(saved));
}

IPlavexError* CZrTiffReader::BeginDecodeScaled(IPlavexImage* destination, uint32_t scale,
                                               ZrCompressedDataRequest* request) {
  return BeginCommon(destination, scale, request);
}

// Full size: a scale given to an earlier decoding does not carry over.
IPlavexError* CZrTiffReader::BeginDecode(IPlavexImage* destination, ZrCompressedDataRequest* request) {
  return BeginCommon(destination, 1, request);
}

IPlavexError* CZrTiffReader::BeginCommon(IPlavexImage* destination, uint32_t scale,
                                         ZrCompressedDataRequest* request) {
  if (!destination) return Fail(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (err) return Add(err);
  if (request) {
    // The compressed bytes are handed out only for this compression, with its decoding parameters
    // present and a raw mode other than 2. For other images the request comes back with size 0 and
    // bits 0, and decoding goes on as usual.
    if (m_main.compression == 34713 && m_main.rawParams && m_main.rawMode != 2) {
      if (!request->data && !request->allocate) return Fail(zrerr::kBadArgument);
      if ((err = ReadRawStrips(request))) return err;
    } else {
      request->size = 0;
      request->bits = 0;
    }
  }
  // The scale has to be in place before StartDecode, which takes it from the member and not from
  // an argument.
  m_scale = scale;
  return StartDecode(destination, &m_main);
}

