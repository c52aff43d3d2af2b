/*
 * Drives the writing of a TIFF-structured file and copies image data from the source stream. One
 * of the Init methods fills in the stream, store and any new images; Prepare then writes header,
 * directories and embedded images, and leaves the main image ready for copying. The directories
 * come before the data they describe, so their writers record field positions, which
 * BeginImageData patches once it knows where the data lands. CopyImageDataStep moves one chunk per
 * call and shares its position with BeginImageData through members, so one image is copied at a
 * time. m_done tells whether a copy is under way.
 */
#include "tiffmeta/CZrTiffWriter.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/base/ZrJpegFrameSize.h"

namespace {
constexpr long kSrc = zrsrc::kTiffWriter;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return PLAVEX_ADD(kSrc, err); }

bool JpegKind(uint32_t kind) { return kind == kZrFileJpeg || kind == kZrFileJpegProgressive || kind == kZrFileJpegExif; }

bool HasImage(const CZrTiffImageRecord& r) {
  return r.width != 0 || r.jpegOffset != 0 || r.GetUsableStripCount() != 0;
}

// Bytes of rows stored rows of r, as TIFF lays them out (YCbCr in
// subsampling blocks).
uint64_t StoredBytes(const CZrTiffImageRecord& r, uint64_t rows) {
  // For YCbCr a block holds h * v luma and two chroma samples. Width 101 with 2 by 2 subsampling
  // at 8 bits gives 51 blocks of 6 bytes, 306 bytes for two rows, so 16 rows take 8 * 306 = 2448
  // bytes.
  const uint64_t bits = r.bitsPerSample[0];
  const uint32_t h = r.ycbcrSubsampling[0], v = r.ycbcrSubsampling[1];
  if (r.photometric == 6 && r.samplesPerPixel == 3 && h && v) {
    const uint64_t blocks = (r.width + h - 1) / h;
    return (rows + v - 1) / v * ((blocks * (h * v + 2) * bits + 7) / 8);
  }
  // Each row is padded to a whole byte: five 12-bit grey samples are 60 bits and take 8 bytes.
  return rows * ((static_cast<uint64_t>(r.width) * r.samplesPerPixel * bits + 7) / 8);
}

// The directory describes the main image of a TIFF file with the fields it
// writes: one strip of interleaved samples, at most four of them. Strips
// that are not whole rows of those, separate planes, more samples or an
// image without strips (tiles) would be read back as other pixels.
bool DescribesTiffImage(const CZrTiffImageRecord& r) {
  const uint32_t strips = r.GetUsableStripCount();
  if (strips == 0 || r.width == 0 || r.height == 0) return false;
  if (r.samplesPerPixel > 4 || (r.planarConfiguration == 2 && r.samplesPerPixel > 1)) return false;
  const uint32_t rows = r.rowsPerStrip == 0 || r.rowsPerStrip > r.height ? r.height : r.rowsPerStrip;
  const uint64_t full = StoredBytes(r, rows);
  // The last strip is left out because it may hold fewer rows. An image of one strip is therefore
  // accepted whatever its byte count.
  for (uint32_t i = 0; i + 1 < strips; ++i) {
    if (r.stripByteCounts[i] != full) return false;
  }
  return true;
}

// Hands the records a writer took back to their owner when it goes.
class LentRecords {
 public:
  void Note(CZrTiffImageRecord* mine, CZrTiffImageRecord* theirs) { m_pairs.push_back({mine, theirs}); }
  bool Empty() const { return m_pairs.empty(); }
  ~LentRecords() {
    // The record moves back out of the writer, so the writer's slot must not be used for image
    // data after this.
    for (auto& p : m_pairs) p.second->MoveFrom(p.first);
  }

 private:
  std::vector<std::pair<CZrTiffImageRecord*, CZrTiffImageRecord*>> m_pairs;
};
}  // namespace

// Frees the buffer of a copy that was given up before its last step.
CZrTiffWriter::~CZrTiffWriter() { std::free(m_copyBuffer); }

IPlavexError* CZrTiffWriter::Reserved3(uint32_t, uint32_t) { return PLAVEX_NEW(zrsrc::kReaderNotSupported, 0, zrerr::kUnsupported); }
IPlavexError* CZrTiffWriter::Reserved4(uint32_t, uint32_t) { return PLAVEX_NEW(zrsrc::kReaderNotSupported, 0, zrerr::kUnsupported); }
IPlavexError* CZrTiffWriter::Reserved5(uint32_t, uint32_t) { return PLAVEX_NEW(zrsrc::kReaderNotSupported, 0, zrerr::kUnsupported); }
IPlavexError* CZrTiffWriter::Reserved6(uint32_t, uint32_t) { return PLAVEX_NEW(zrsrc::kReaderNotSupported, 0, zrerr::kUnsupported); }

IPlavexError* CZrTiffWriter::InitKeepingImages(IZrByteStream* source, IZrByteStream* output, CZrImageInfo* store,
                                               uint32_t fileKind, uint32_t reserved, uint8_t swap) {
  if (!source || !output) return Fail(zrerr::kBadArgument);
  m_source = source;
  m_imagesReplaced = 0;
  return Init(output, store, fileKind, reserved, swap);
}

IPlavexError* CZrTiffWriter::InitWithImageSources(IZrByteStream* source, IZrByteStream* output,
                                                  IPlavexDataSource** sources, uint32_t count, CZrImageInfo* store,
                                                  uint32_t fileKind, uint32_t reserved, uint8_t swap) {
  if (!source || !output || (count && !sources)) return Fail(zrerr::kBadArgument);
  m_source = source;
  m_imagesReplaced = 1;
  IPlavexError* err = Init(output, store, fileKind, reserved, swap);
  if (err) return err;
  // Init has reset the records, so they are filled only after it. Slots beyond count become null,
  // and sources beyond kEmbeddedRecords are ignored.
  for (uint32_t k = 0; k < kEmbeddedRecords; ++k) {
    m_sources[k] = count > k ? sources[k] : nullptr;
    if (m_sources[k] && (err = SetImage(m_sources[k], &m_embedded[k]))) return err;
  }
  PlanNewImages();
  return nullptr;
}

IPlavexError* CZrTiffWriter::InitWithImageDescriptors(IZrByteStream* source, IZrByteStream* output,
                                                      const ZrImageDescriptor* descriptors, uint32_t count,
                                                      CZrImageInfo* store, uint32_t fileKind, uint32_t reserved,
                                                      uint8_t swap) {
  if (!source || !output || !descriptors) return Fail(zrerr::kBadArgument);
  m_source = source;
  m_imagesReplaced = 1;
  IPlavexError* err = Init(output, store, fileKind, reserved, swap);
  if (err) return err;
  for (uint32_t k = 0; k < kEmbeddedRecords; ++k) {
    const ZrImageDescriptor* d = count > k ? &descriptors[k] : nullptr;
    // The address is kept, not a copy: the caller's descriptor array must stay alive until Prepare
    // has used it.
    m_descriptors[k] = d;
    if (!d || !d->pointer) continue;
    if (d->kind == ZrImageDescriptor::kImageSource) {
      if (static_cast<const ZrDataBlock*>(d->pointer)->tag == kZrDataBlockTag) return Fail(zrerr::kBadArgument);
      if ((err = SetImage(static_cast<IPlavexDataSource*>(d->pointer), &m_embedded[k]))) return err;
    } else if (d->kind == ZrImageDescriptor::kDataBlock) {
      CZrTiffImageRecord& r = m_embedded[k];
      r.colorSpace = plavex::kCsRgb8;
      // The ready JPEG's frame gives the geometry a TIFF directory names.
      const ZrDataBlock* block = static_cast<const ZrDataBlock*>(d->pointer);
      ZrJpegFrame frame = {0, 0, 0};
      // When the frame cannot be read, or has neither one nor three components, the width stays as
      // Init left it; WriteDirectories still writes a directory for a data block in the first
      // slot.
      if (block->tag == kZrDataBlockTag && block->data &&
          ZrJpegFrameSize(static_cast<const uint8_t*>(block->data), block->size, &frame) &&
          (frame.components == 1 || frame.components == 3)) {
        r.width = frame.width;
        r.height = frame.height;
        r.samplesPerPixel = frame.components;
        for (uint32_t i = 0; i < frame.components; ++i) r.bitsPerSample[i] = 8;
        r.photometric = frame.components == 3 ? 6 : 1;
      }
    }
  }
  PlanNewImages();
  return nullptr;
}

void CZrTiffWriter::PlanNewImages() {
  uint32_t rgb = 0;
  for (uint32_t k = 0; k < kEmbeddedRecords; ++k) {
    CZrTiffImageRecord& r = m_embedded[k];
    const ZrImageDescriptor* d = m_descriptors[k];
    const bool source = m_sources[k] || (d && d->kind == ZrImageDescriptor::kImageSource && d->pointer);
    if (!source) {
      if (d && d->kind == ZrImageDescriptor::kDataBlock) r.compression = 6;
      continue;
    }
    // Sources in other colour spaces keep the compression that Init chose and do not count as RGB
    // images.
    if (r.colorSpace != plavex::kCsRgb8) continue;
    ++rgb;
    // In a TIFF file with two RGB sources the first stays uncompressed (1) and the second becomes
    // JPEG (6); in a JPEG file both become JPEG.
    r.compression = (JpegKind(m_fileKind) || rgb > 1) ? 6 : 1;
  }
}

bool CZrTiffWriter::AllocateCopyBuffer() {
  if (m_copyBuffer) return true;
  m_copyBuffer = static_cast<uint8_t*>(std::malloc(m_chunkSize));
  return m_copyBuffer != nullptr;
}

IPlavexError* CZrTiffWriter::PatchField(uint32_t position, uint32_t value) {
  // Position 0 means that no directory recorded such a field. Otherwise the output returns to
  // where it was, so that writing goes on behind the data already there.
  if (position == 0) return nullptr;
  uint32_t here = 0;
  IPlavexError* err = m_out.Tell(&here);
  if (!err) err = m_out.SeekTo(position);
  if (!err) err = m_out.WriteLong(&value);
  if (!err) err = m_out.SeekTo(here);
  return Add(err);
}

IPlavexError* CZrTiffWriter::PatchImage(CZrTiffImageRecord* record, uint32_t offset, uint64_t length) {
  if (length > 0xFFFFFFFFu) return Fail(zrerr::kBadArgument);
  // Offsets count from the record's base: data at 5000 with a base of 1000 is stored as 4000.
  IPlavexError* err = PatchField(record->offsetFieldPosition, offset - record->offsetBase);
  if (!err) err = PatchField(record->lengthFieldPosition, static_cast<uint32_t>(length));
  return err;
}

IPlavexError* CZrTiffWriter::Prepare(const CZrTiffImageRecord* mainRecord, CZrTiffImageRecord* embedded,
                                     uint32_t count) {
  if (!mainRecord) return Fail(zrerr::kBadArgument);
  // The writer works on its own copy, because the main image is still being copied by steps after
  // Prepare has returned.
  if (!m_main.CopyFrom(*mainRecord)) return Fail(zrerr::kOutOfMemory);
  // Refused before the header is written, so the output is still untouched.
  if (m_fileKind == kZrFileTiff && !DescribesTiffImage(m_main)) {
    m_done = 1;
    return Fail(zrerr::kUnsupported);
  }
  // The Exif block of a JPEG file describes the JPEG frame's image.
  if (JpegKind(m_fileKind) && m_main.width == 0 && m_store) {
    int32_t wh[2] = {0, 0};
    IPlavexError* e = m_store->GetValue(kZrKeyWidth, kZrTypeInts, 4, &wh[0], 0);
    if (!e) e = m_store->GetValue(kZrKeyHeight, kZrTypeInts, 4, &wh[1], 0);
    // Width and height are taken together or not at all; a store that lacks either is no failure
    // here.
    if (e) {
      e->Release();
    } else {
      m_main.width = static_cast<uint32_t>(wh[0]);
      m_main.height = static_cast<uint32_t>(wh[1]);
    }
  }
  // Outside raw files a main image within 640 by 640 gets at most one embedded image. This is
  // worked out after the size may have come from the store.
  const bool large = m_main.width > 640 || m_main.height > 640;
  // Declared before any record is taken: every way out hands them back.
  LentRecords lent;
  if (embedded) {
    if (count > kEmbeddedRecords) count = kEmbeddedRecords;
    if (m_fileKind == kZrFileRaw) {
      for (uint32_t i = 0; i < count; ++i) {
        if (!HasImage(embedded[i])) continue;
        m_embedded[i].MoveFrom(&embedded[i]);
        lent.Note(&m_embedded[i], &embedded[i]);
      }
    } else {
      // Usable records are packed into the first slots, since WriteEmbeddedImageData stops at the
      // first slot without an image.
      uint32_t next = 0;
      for (uint32_t i = 0; i < count && next < kEmbeddedRecords; ++i) {
        if (!HasImage(embedded[i]) || embedded[i].colorSpace == plavex::kCsCompactMosaic) continue;
        m_embedded[next].MoveFrom(&embedded[i]);
        lent.Note(&m_embedded[next], &embedded[i]);
        ++next;
        if (!large) break;
      }
    }
    if (lent.Empty()) m_imagesReplaced = 0;
  }
  // Set before WriteDirectories, which may overwrite the first record only when the records are
  // the writer's own.
  m_ownRecords = lent.Empty();
  m_makerNote.verifyTagMode = 0;
  m_makerNote.newImage = m_imagesReplaced;
  IPlavexError* err = WriteHeader();
  if (!err) err = WriteDirectories();
  if (!err) err = lent.Empty() ? WriteReplacementImages() : WriteEmbeddedImageData();
  if (err) {
    m_done = 1;
    return Add(err);
  }
  m_done = 1;
  if (JpegKind(m_fileKind)) return nullptr;
  // Sets m_done to 0 when there is data to copy. A JPEG file has returned above, because its main
  // image is not copied here.
  return BeginImageData(0, &m_main);
}

IPlavexError* CZrTiffWriter::WriteEmbeddedImageData() {
  for (CZrTiffImageRecord& r : m_embedded) {
    if (!HasImage(r)) break;
    IPlavexError* err = BeginImageData(0, &r);
    while (!err && !m_done) err = CopyImageDataStep();
    if (err) return err;
  }
  return nullptr;
}

IPlavexError* CZrTiffWriter::BeginImageData(uint32_t, CZrTiffImageRecord* record) {
  m_current = record;
  // Done until proven otherwise: the early returns below then leave no half-prepared copy for
  // CopyImageDataStep to pick up.
  m_done = 1;
  m_copyingJpeg = false;
  m_singleStrip = false;
  m_total = m_copied = 0;
  if (!record) return nullptr;
  // An image no directory describes is not written.
  if (!record->offsetFieldPosition && !record->lengthFieldPosition) return nullptr;
  uint32_t size = 0;
  IPlavexError* err = m_source->GetSize(&size);
  if (err) return Add(err);
  uint32_t p = 0;
  const uint32_t strips = record->GetUsableStripCount();
  if (strips) {
    // The sample block goes out before the position is taken, so the image data starts directly
    // behind it.
    if ((err = WriteImageSample())) return err;
    if ((err = m_out.Tell(&p))) return Add(err);
    // Every strip must lie in the source: a file cut inside a strip fails.
    uint64_t total = 0;
    for (uint32_t i = 0; i < strips; ++i) {
      if (static_cast<uint64_t>(record->stripOffsets[i]) + record->stripByteCounts[i] > size) {
        return Fail(zrerr::kBadDirectoryData);
      }
      total += record->stripByteCounts[i];
    }
    // Strips without byte counts are taken as one run from the first strip to the end of the
    // source: with 10000 bytes and a first offset of 400, 9600 bytes are copied.
    if (total == 0 && size > record->stripOffsets[0]) {
      total = size - record->stripOffsets[0];
      m_singleStrip = true;
      m_singleOffset = record->stripOffsets[0];
    }
    // The final length is known before copying, so both fields are patched now and the steps only
    // append.
    if ((err = PatchImage(record, p, total))) return err;
    m_stripCount = strips;
    m_nextStrip = 0;
    m_stripLeft = 0;
    m_total = total;
  } else if (record->jpegOffset) {
    if (static_cast<uint64_t>(record->jpegOffset) + record->jpegLength > size) {
      return Fail(zrerr::kBadDirectoryData);
    }
    if ((err = m_out.Tell(&p)) || (err = PatchImage(record, p, record->jpegLength))) return Add(err);
    m_copyingJpeg = true;
    m_singleOffset = record->jpegOffset;
    m_stripLeft = record->jpegLength;
    m_total = record->jpegLength;
  } else {
    return nullptr;
  }
  if (!AllocateCopyBuffer()) return Fail(zrerr::kOutOfMemory);
  m_done = m_total == 0 ? 1 : 0;
  return nullptr;
}

IPlavexError* CZrTiffWriter::CopyImageDataStep() {
  if (m_done || !m_current) return nullptr;
  if (!m_copyingJpeg && m_stripLeft == 0) {
    if (m_singleStrip) {
      m_stripLeft = static_cast<uint32_t>(m_total - m_copied);
    } else {
      // Moves to the next strip that has data; strips of zero length are passed over.
      while (m_stripLeft == 0 && m_nextStrip < m_stripCount) {
        m_singleOffset = m_current->stripOffsets[m_nextStrip];
        m_stripLeft = m_current->stripByteCounts[m_nextStrip];
        ++m_nextStrip;
      }
    }
  }
  // A chunk does not cross a strip boundary. With the default size of 131072, a strip of 300000
  // bytes takes three steps: 131072, 131072 and 37856.
  const uint32_t chunk = m_stripLeft < m_chunkSize ? m_stripLeft : m_chunkSize;
  IPlavexError* err = nullptr;
  if (chunk) {
    // Seeking anew in each step lets the source be used elsewhere between two steps.
    err = m_source->Seek(static_cast<int32_t>(m_singleOffset), 0);
    if (!err) err = m_source->Read(m_copyBuffer, chunk);
    if (!err) err = m_out.WriteBytes(m_copyBuffer, chunk);
    if (err) return Add(err);
    m_singleOffset += chunk;
    m_stripLeft -= chunk;
    m_copied += chunk;
  }
  const bool lastStrip = m_copyingJpeg || m_singleStrip || m_nextStrip >= m_stripCount;
  if ((m_stripLeft == 0 && lastStrip) || m_copied >= m_total) {
    m_done = 1;
    std::free(m_copyBuffer);
    m_copyBuffer = nullptr;
  }
  return nullptr;
}

void CZrTiffWriter::GetProgress(uint32_t* copied, uint32_t* total) {
  // Both figures read 0 once the copy has ended, so 0 of 0 does not mean that it never ran.
  // PatchImage has already refused lengths beyond 32 bits, so the casts lose nothing.
  const bool running = !m_done;
  if (copied) *copied = running ? static_cast<uint32_t>(m_copied) : 0;
  if (total) *total = running ? static_cast<uint32_t>(m_total) : 0;
}

IPlavexError* CZrTiffWriter::WriteImageSample() {
  CZrTiffImageRecord* r = m_current;
  if (!r || m_fileKind != kZrFileTiff || !r->sampleFieldPosition) return nullptr;
  const uint32_t strips = r->GetUsableStripCount();
  if (!strips) return nullptr;
  bool take = false;
  if (!m_imagesReplaced && m_store && m_store->HasKey(0x80E04, 0)) {
    int32_t verdict[2] = {0, 0};
    IPlavexError* e = m_store->GetValue(0x80E04, 269, 8, verdict, 0);
    if (e) {
      e->Release();
    } else {
      take = verdict[0] == 100;
    }
  }
  uint32_t p = 0;
  IPlavexError* err = m_out.Tell(&p);
  if (err) return Add(err);
  uint8_t sample[48] = {0};
  // The block is 4 bytes of position, 4 of length and 48 of sample, so p + 56 is the first byte of
  // the image data and the position used when no sample is taken.
  uint32_t position = p + 56;
  if (take) {
    uint64_t rowBytes = static_cast<uint64_t>(r->width) * 3;
    if ((r->colorSpace >> 24) == 16) rowBytes *= 2;
    // Start of the middle row for three samples a pixel: 3000 by 2000 at one byte each gives 1000
    // * 9000 = 9000000.
    const uint64_t half = static_cast<uint64_t>(r->height / 2) * rowBytes;
    uint64_t at = 0, inFile = 0;
    bool inside = false;
    if (strips == 1) {
      inside = half + 48 <= r->stripByteCounts[0];
      at = r->stripOffsets[0] + half;
      inFile = half;
    } else {
      // With several strips the sample is the start of the first strip at or past the middle:
      // strips of 4000000 bytes and a half of 9000000 lead to the fourth, at 12000000. The strips
      // are written end to end, so sum is also the distance in the output.
      uint64_t sum = 0;
      uint32_t i = 0;
      while (i < strips && sum < half) sum += r->stripByteCounts[i++];
      if (i < strips && r->stripByteCounts[i] >= 48) {
        inside = true;
        at = r->stripOffsets[i];
        inFile = sum;
      }
    }
    uint32_t size = 0;
    if ((err = m_source->GetSize(&size))) return Add(err);
    // The sample stays inside the strips and the source; else zeros.
    if (inside && at + 48 <= size && p + 56 + inFile <= 0xFFFFFFFFu) {
      int32_t saved = 0;
      // The source position is put back after the read.
      if ((err = m_source->Tell(&saved)) || (err = m_source->Seek(static_cast<int32_t>(at), 0)) ||
          (err = m_source->Read(sample, 48)) || (err = m_source->Seek(saved, 0))) {
        return Add(err);
      }
      position = static_cast<uint32_t>(p + 56 + inFile);
    }
  }
  const uint32_t length = 48;
  if ((err = m_out.WriteLong(&position)) || (err = m_out.WriteLong(&length)) ||
      (err = m_out.WriteBytes(sample, 48))) {
    return Add(err);
  }
  return PatchField(r->sampleFieldPosition, p - m_makerNote.GetBaseOffset(0));
}
