/*
 * Sets up the directory writers and runs them in the order in which they depend on each other.
 * Init gives them the same store, output and byte order and resets the image records; SetImage
 * then describes a new image from a data source or, without one, from the store. WriteHeader
 * places the first directory at offset 8, and WriteDirectories goes on from there. Each directory
 * leaves the positions of its pointer fields in members, which are handed to the writer of the
 * directory they point to, so the steps cannot be reordered freely.
 */
#include "tiffmeta/CZrTiffWriterBase.h"

#include <cstdlib>
#include <cstring>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrSourceIds.h"

namespace {
constexpr long kSrc = zrsrc::kTiffWriter;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return PLAVEX_ADD(kSrc, err); }

bool JpegKind(uint32_t kind) { return kind == kZrFileJpeg || kind == kZrFileJpegProgressive || kind == kZrFileJpegExif; }

// Reads an integer or double key; false when it cannot be read.
template <typename T>
bool ReadKey(CZrImageInfo* store, uint32_t key, uint32_t type, T* out) {
  if (!store || !store->HasKey(key, 0)) return false;
  IPlavexError* err = store->GetValue(key, type, sizeof(T), out, 0);
  if (!err) return true;
  // The caller owns the error, so it is released here; an unreadable key counts as an absent one.
  err->Release();
  return false;
}
}  // namespace

CZrTiffWriterBase::CZrTiffWriterBase() = default;

CZrTiffWriterBase::~CZrTiffWriterBase() {
  for (uint32_t i = kEmbeddedRecords; i-- > 0;) m_embedded[i].Reset();
  m_main.Reset();
}

IPlavexError* CZrTiffWriterBase::Init(IZrByteStream* output, CZrImageInfo* store, uint32_t fileKind,
                                      uint32_t reserved, uint8_t swap) {
  if (!output) return Fail(zrerr::kBadArgument);
  m_store = store;
  m_fileKind = fileKind;
  m_reserved = reserved;
  m_imageIfd.Init(fileKind, store, output, swap);
  m_exifIfd.Init(fileKind, store, output, swap);
  m_gpsIfd.Init(store, output, swap);
  m_makerNote.Init(fileKind, store, output, swap);
  m_subIfd.Init(store, output, swap);
  m_scannerIfd.Init(store, output, swap);
  m_previewIfd.Init(fileKind, store, output, swap);
  m_interopIfd.Init(fileKind, store, output, swap);
  // 6 marks JPEG data and 1 uncompressed data. This is the starting value for the records;
  // SetImage and the planning of new images may change it.
  const uint32_t compression = (fileKind == kZrFileTiffJpeg || JpegKind(fileKind)) ? 6 : 1;
  m_main.Reset();
  m_main.compression = compression;
  for (CZrTiffImageRecord& r : m_embedded) {
    r.Reset();
    r.compression = compression;
  }
  m_done = 1;
  m_out.Attach(output, swap);
  return nullptr;
}

IPlavexError* CZrTiffWriterBase::WriteHeader() {
  // The order mark is one letter twice, MM when swapping is on and II otherwise. It must agree
  // with the swap flag that the directory writers received in Init.
  const uint8_t mark = m_out.GetSwap() ? 'M' : 'I';
  const uint8_t order[2] = {mark, mark};
  const uint16_t magic = 42;
  // The header takes eight bytes, so the first directory follows it directly.
  const uint32_t first = 8;
  IPlavexError* err = m_out.SeekTo(0);
  if (!err) err = m_out.WriteBytes(order, 2);
  if (!err) err = m_out.WriteShort(&magic);
  if (!err) err = m_out.WriteLong(&first);
  return Add(err);
}

uint32_t CZrTiffWriterBase::CountOrdinaryImages() const {
  uint32_t m = 0;
  for (const CZrTiffImageRecord& r : m_embedded) {
    // A colour space of 0 marks an empty slot; the compact mosaic is left out because it gets a
    // sub-directory of its own.
    if (r.colorSpace != 0 && r.colorSpace != plavex::kCsCompactMosaic) ++m;
  }
  return m;
}

IPlavexError* CZrTiffWriterBase::WriteDirectories() {
  IPlavexError* err = nullptr;
  // 1, 2. GPS keys; grey and CMYK images are uncalibrated in Exif terms.
  const uint8_t gps = m_gpsIfd.CountKeys() ? 1 : 0;
  const uint32_t cs = m_main.colorSpace;
  if (m_store && (cs == plavex::kCsGrey8 || cs == plavex::kCsGrey16 || cs == plavex::kCsCmyk8)) {
    // Declared where absent: the value is that of the image, whatever the
    // file said before.
    const int32_t uncalibrated = 65535;
    // This has to happen before the Exif directory is written. Failures are released: the file is
    // still written, with whatever the store holds.
    if (!m_store->HasKey(40961, 0) && (err = m_store->DeclareKey(40961))) err->Release();
    if ((err = m_store->SetValue(40961, kZrTypeInts, 4, &uncalibrated, 0))) err->Release();
  }
  // 3. to 6. The first directory, Exif, interoperability and GPS.
  m_imageIfd.directoryOffset = 0;
  // Writing the first directory also yields the positions of the Exif, GPS, sub-directory and
  // next-directory fields used below.
  if ((err = m_imageIfd.Write(0, &m_main, m_embedded, 1, gps))) return Add(err);
  m_exifIfd.directoryOffset = m_imageIfd.exifDirectory;
  if ((err = m_exifIfd.Write(&m_main))) return Add(err);
  if (m_fileKind == kZrFileJpegExif && m_exifIfd.interopDirectory) {
    m_interopIfd.directoryOffset = m_exifIfd.interopDirectory;
    m_interopIfd.defaultIndex = m_exifIfd.SaysSrgb();
    if ((err = m_interopIfd.Write())) return Add(err);
  }
  m_gpsIfd.directoryOffset = gps ? m_imageIfd.gpsDirectory : 0;
  if ((err = m_gpsIfd.Write())) return Add(err);
  // 7. The sub-directories of a raw file: a second mosaic image first, then
  // the main image.
  const uint32_t m = CountOrdinaryImages();
  // For other file kinds the position is 0, and the sub-directory writer then does nothing.
  m_subIfd.patchPosition = m_fileKind == kZrFileRaw ? m_imageIfd.firstSubDirectory : 0;
  if (m_subIfd.patchPosition && cs == plavex::kCsCompactMosaic && m_imageIfd.secondSubDirectory) {
    for (CZrTiffImageRecord& r : m_embedded) {
      if (r.colorSpace != plavex::kCsCompactMosaic) continue;
      if ((err = m_subIfd.Write(&r, 9))) return Add(err);
      // The second mosaic took the first slot, so the main image goes to the second. When no such
      // record exists, the main image keeps the first slot.
      m_subIfd.patchPosition = m_imageIfd.secondSubDirectory;
      break;
    }
  }
  if ((err = m_subIfd.Write(&m_main, 8))) return Add(err);
  // 8. The maker note where the Exif directory left its entry.
  m_makerNote.blockPosition = m_exifIfd.makerNote;
  // Cleared first, so that a file without a maker note does not reuse positions from an earlier
  // run.
  m_makerNote.previewPosition = 0;
  m_makerNote.scannerPosition = 0;
  if (m_makerNote.blockPosition && (err = m_makerNote.Write(m > 1 ? 1 : 0, &m_main))) return Add(err);
  // 9. Without a preview slot the second image takes the first one's place
  // (only for new images: lent records go back to their reader unchanged).
  if (!m_makerNote.previewPosition && m > 1 && !m_imageIfd.firstSubDirectory && m_ownRecords) {
    if (!m_embedded[0].CopyFrom(m_embedded[1])) return Fail(zrerr::kOutOfMemory);
    // Source and descriptor move along with the record, which keeps the directory and the image
    // data written later in step.
    m_sources[0] = m_sources[1];
    m_sources[1] = nullptr;
    m_descriptors[0] = m_descriptors[1];
    m_descriptors[1] = nullptr;
  }
  // 10. The maker note's preview directory with the last ordinary image.
  if (m > 1 && m_makerNote.previewPosition) {
    // With two ordinary images this is m_embedded[1]. The offset base is set before the image data
    // is written, because PatchImage subtracts it from the stored offset.
    CZrTiffImageRecord* r = &m_embedded[m - 1];
    r->offsetBase = m_makerNote.GetBaseOffset(0);
    m_previewIfd.directoryOffset = m_makerNote.previewPosition;
    if ((err = m_previewIfd.Write(r))) return Add(err);
  }
  // 11. The film-scanner directory.
  m_scannerIfd.directoryOffset = m_makerNote.scannerPosition;
  m_scannerIfd.anchor = m_makerNote.GetBaseOffset(0);
  if ((err = m_scannerIfd.Write())) return Add(err);
  // 12. The next directory, for a first embedded image or a ready JPEG.
  const ZrImageDescriptor* d = m_descriptors[0];
  // The width of a ready JPEG may be 0 when its frame could not be read, so the descriptor kind is
  // tested as well.
  if (m_embedded[0].width == 0 && !(d && d->kind == ZrImageDescriptor::kDataBlock)) return nullptr;
  m_imageIfd.directoryOffset = m_imageIfd.nextDirectory;
  return Add(m_imageIfd.Write(1, &m_main, m_embedded, 7, 0));
}

IPlavexError* CZrTiffWriterBase::SetImage(IPlavexDataSource* source, CZrTiffImageRecord* record) {
  if (!record) return Fail(zrerr::kBadArgument);
  IPlavexError* err = nullptr;
  if (source) {
    long width = 0, height = 0, colorSpace = 0;
    double resolution = 72.0;
    if ((err = source->GetSize(&width, &height)) || (err = source->GetResolution(&resolution)) ||
        (err = source->GetColorSpace(&colorSpace))) {
      return Add(err);
    }
    if (width < 0 || height < 0) return Fail(zrerr::kBadArgument);
    record->width = static_cast<uint32_t>(width);
    record->height = static_cast<uint32_t>(height);
    record->resolution = resolution;
    record->colorSpace = static_cast<uint32_t>(colorSpace);
  } else {
    int32_t v = 0;
    double res = 0;
    if (ReadKey(m_store, kZrKeyWidth, kZrTypeInts, &v)) record->width = static_cast<uint32_t>(v);
    if (ReadKey(m_store, kZrKeyHeight, kZrTypeInts, &v)) record->height = static_cast<uint32_t>(v);
    if (ReadKey(m_store, kZrKeyResolution, kZrTypeDoubles, &res)) record->resolution = res;
  }
  if (m_store) {
    int32_t mirror = 0;
    double rotation = 0.0;
    // The key must be readable and its value non-zero; any non-zero value is stored as 1.
    // Orientation comes from the store even when the pixels come from a source.
    record->mirror = ReadKey(m_store, kZrKeyMirror, kZrTypeInts, &mirror) && mirror ? 1 : 0;
    record->rotation = ReadKey(m_store, kZrKeyRotation, kZrTypeDoubles, &rotation) ? rotation : 0.0;
  }
  auto fields = [record](uint32_t photometric, uint32_t samples, uint32_t bits) {
    record->photometric = photometric;
    record->samplesPerPixel = samples;
    // Unused entries are cleared: one sample of 16 bits gives 16, 0, 0, 0.
    for (uint32_t i = 0; i < 4; ++i) record->bitsPerSample[i] = i < samples ? bits : 0;
  };
  if (source) {
    const uint32_t cs = record->colorSpace;
    switch (cs) {
      case plavex::kCsGrey8: fields(1, 1, 8); break;
      case plavex::kCsGrey16: fields(1, 1, 16); break;
      case plavex::kCsRgb8: fields(2, 3, 8); break;
      case plavex::kCsRgb16: fields(2, 3, 16); break;
      case plavex::kCsLab16: fields(8, 3, 16); break;
      case plavex::kCsCmyk8: fields(5, 4, 8); break;
      case plavex::kCsBodyMosaic1: case plavex::kCsBodyMosaic2: case plavex::kCsCompactMosaic:
        fields(32803, 1, 12);
        break;
      default:
        // Other colour spaces need bit 0x10000, and their low 16 bits are the bits per sample:
        // 0x10008 is described as grey with 8 bits.
        if (!(cs & 0x10000u)) return Fail(zrerr::kBadArgument);
        fields(1, 1, cs & 0xFFFFu);
        break;
    }
    return nullptr;
  }
  // Without a source: photometric and bits from the store.
  int32_t photometric = -1, bits[4] = {0, 0, 0, 0};
  ReadKey(m_store, 262, kZrTypeInts, &photometric);
  if (m_store && m_store->HasKey(258, 0)) {
    if ((err = m_store->GetValue(258, kZrTypeInts, 16, bits, 0))) err->Release();
  }
  // Depths above 8 bits are described as 16: a stored value of 12 with photometric 1 becomes
  // kCsGrey16. The mosaic case keeps the stored depth instead.
  const bool wide = bits[0] > 8;
  switch (photometric) {
    case 5: record->colorSpace = plavex::kCsCmyk8; fields(5, 4, 8); break;
    case 1: record->colorSpace = wide ? plavex::kCsGrey16 : plavex::kCsGrey8; fields(1, 1, wide ? 16 : 8); break;
    case 2: record->colorSpace = wide ? plavex::kCsRgb16 : plavex::kCsRgb8; fields(2, 3, wide ? 16 : 8); break;
    case 8: record->colorSpace = plavex::kCsLab16; fields(8, 3, 16); break;
    case 32803: {
      record->colorSpace = plavex::kCsBodyMosaic1;
      fields(32803, 1, static_cast<uint32_t>(bits[0]));
      record->compression = 34713;
      int32_t mode = 0;
      if (ReadKey(m_store, 0x80093, kZrTypeInts, &mode)) record->rawMode = static_cast<uint32_t>(mode);
      // The store cannot be null here, since the photometric value that led to this case was read
      // from it.
      const uint32_t size = m_store->GetValueSize(0x80096, 0);
      if (size) {
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(size));
        if (!copy) return Fail(zrerr::kOutOfMemory);
        if ((err = m_store->GetValue(0x80096, m_store->GetValueType(0x80096, 0), size, copy, 0))) {
          std::free(copy);
          return Add(err);
        }
        // The old block is freed only after the new one has been read, so a failed read leaves the
        // record as it was. The record takes over the malloc'd copy.
        std::free(record->rawParamRecord);
        record->rawParamRecord = copy;
        record->rawParamRecordLength = size;
      }
      break;
    }
    default:
      break;
  }
  return record->compression == 0 ? Fail(zrerr::kUnsupported) : nullptr;
}
