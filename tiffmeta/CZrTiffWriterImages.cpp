// The TIFF/Exif writer's new embedded images: uncompressed RGB strips, JPEG
// made by the thumbnail encoder, ready-made JPEG without its APPn segments,
// and 12-bit packed mosaics.
#include <cstring>
#include <vector>

#include "filelib/core/CZrSubStream.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/base/CZrJpegEncoder.h"
#include "readers/base/StripJpegAppSegments.h"
#include "readers/base/ZrReadSourceRect.h"
#include "tiffmeta/CZrTiffWriter.h"
#include "framework/base/ZrSourceIds.h"

namespace {
constexpr long kSrc = zrsrc::kTiffWriter;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return PLAVEX_ADD(kSrc, err); }

bool JpegKind(uint32_t kind) { return kind == kZrFileJpeg || kind == kZrFileJpegProgressive || kind == kZrFileJpegExif; }
// Reads the tag through the pointer, so p must not be null; both callers test that first.
bool IsDataBlock(const void* p) { return static_cast<const ZrDataBlock*>(p)->tag == kZrDataBlockTag; }

// Rows read from a source at a time for uncompressed output.
constexpr long kBandRows = 64;
}  // namespace

// Reads the half-open rectangle from (left, top) up to but not including (right, bottom), in the
// record's colour space. The caller must have sized buffer for it. A null argument or an empty
// rectangle returns null, the same as success, and leaves buffer untouched.
IPlavexError* CZrTiffWriter::ReadSourcePixels(IPlavexDataSource* source, CZrTiffImageRecord* record,
                                              uint8_t* buffer, long left, long top, long right, long bottom) {
  if (!source || !record || !buffer || right <= left || bottom <= top) return nullptr;
  const long bits = IPlavexDataSource::GetBitsPerPixel(static_cast<long>(record->colorSpace));
  // Fewer than 8 bits would make the division below give 0 bytes per pixel.
  if (bits < 8) return Fail(zrerr::kBadArgument);
  const PlavexRect rect = {left, top, right, bottom};
  return ZrReadSourceRect(source, static_cast<uint32_t>(bits / 8), rect, buffer, kSrc);
}

// Finds the source for slot k; one held in m_sources wins over one named by the descriptor. A null
// error with a null *source means that the slot has no source, and WriteReplacementImages then
// looks for a data block in it.
IPlavexError* CZrTiffWriter::TakeSource(uint32_t k, IPlavexDataSource** source) {
  *source = m_sources[k];
  const ZrImageDescriptor* d = m_descriptors[k];
  if (!*source && d && d->kind == ZrImageDescriptor::kImageSource) {
    // A source descriptor needs a source, not a data block.
    if (!d->pointer || IsDataBlock(d->pointer)) return Fail(zrerr::kBadArgument);
    *source = static_cast<IPlavexDataSource*>(d->pointer);
  }
  return nullptr;
}

IPlavexError* CZrTiffWriter::WriteReadyJpeg(const ZrDataBlock* block, CZrTiffImageRecord* record) {
  if (!block || block->tag != kZrDataBlockTag || (block->size && !block->data)) return Fail(zrerr::kBadArgument);
  // The caller's bytes stay as they are: the segments go from a copy.
  std::vector<uint8_t> jpeg;
  try {
    jpeg.assign(static_cast<const uint8_t*>(block->data), static_cast<const uint8_t*>(block->data) + block->size);
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  // StripJpegAppSegments updates size, so from here on size, not jpeg.size(), is the length to
  // write and to record.
  uint32_t size = static_cast<uint32_t>(jpeg.size());
  if (!StripJpegAppSegments(jpeg.data(), &size)) return Fail(zrerr::kBadAppSegment);
  // The start has to be taken before the first byte goes out, because PatchImage needs it together
  // with the length.
  uint32_t p0 = 0;
  IPlavexError* err = m_out.Tell(&p0);
  if (!err) err = m_out.WriteBytes(jpeg.data(), size);
  if (err) return Add(err);
  return PatchImage(record, p0, size);
}

// Writes 3 bytes per pixel with no row padding, so the record must be kCsRgb8, which
// WriteReplacementImages checks before the call. Reading in bands keeps the buffer at 64 rows
// whatever the height.
IPlavexError* CZrTiffWriter::WriteUncompressed(IPlavexDataSource* source, CZrTiffImageRecord* record) {
  // Widened to 64 bits before the multiplication, so an oversized image fails the length test
  // instead of wrapping round in 32 bits.
  const uint64_t rowBytes = static_cast<uint64_t>(record->width) * 3;
  const uint64_t length = rowBytes * record->height;
  if (length > 0x7FFFFFFFu) return Fail(zrerr::kBadArgument);
  uint32_t p0 = 0;
  IPlavexError* err = m_out.Tell(&p0);
  if (err) return Add(err);
  std::vector<uint8_t> band;
  try {
    band.resize(static_cast<size_t>(rowBytes * kBandRows));
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  const long width = static_cast<long>(record->width), height = static_cast<long>(record->height);
  for (long y = 0; y < height; y += kBandRows) {
    // The last band may be short: a height of 100 gives 64 rows and then 36.
    const long rows = height - y < kBandRows ? height - y : kBandRows;
    // Returned without Add, since ReadSourcePixels already uses kSrc for its errors.
    if ((err = ReadSourcePixels(source, record, band.data(), 0, y, width, y + rows))) return err;
    if ((err = m_out.WriteBytes(band.data(), static_cast<uint32_t>(rowBytes * rows)))) return Add(err);
  }
  return PatchImage(record, p0, length);
}

IPlavexError* CZrTiffWriter::WriteEncoded(IPlavexDataSource* source, CZrTiffImageRecord* record, uint32_t quality) {
  uint32_t p0 = 0;
  IPlavexError* err = m_out.Tell(&p0);
  if (err) return Add(err);
  // The encoder writes through window, not through m_out.WriteBytes, so the compressed length is
  // known only from the stream position once the loop has ended.
  CZrSubStream window(m_out.GetStream(), p0);
  CZrJpegEncoder encoder;
  if ((err = encoder.Begin(&window, source, 32, quality, 1)) || (err = encoder.WriteStartOfImage())) return Add(err);
  while (!encoder.IsDone()) {
    if ((err = encoder.EncodeStep())) return Add(err);
  }
  uint32_t end = 0;
  if ((err = m_out.Tell(&end))) return Add(err);
  return PatchImage(record, p0, end - p0);
}

// Writes the mosaic as two fields: even rows go out as they are read, odd rows are held in memory
// and follow in one block. Five rows come out in the order 0, 2, 4, 1, 3.
IPlavexError* CZrTiffWriter::WriteMosaicImage(IPlavexDataSource* source, CZrTiffImageRecord* record) {
  if (!source || !record) return Fail(zrerr::kBadArgument);
  if (record->colorSpace != plavex::kCsCompactMosaic) return Fail(zrerr::kNotAvailable);
  // Two samples pack into three bytes: the width must be even.
  if (record->width & 1) return Fail(zrerr::kBadArgument);
  const uint64_t packed = static_cast<uint64_t>(record->width) * 3 / 2;
  const uint64_t length = packed * record->height;
  if (length > 0x7FFFFFFFu) return Fail(zrerr::kBadArgument);
  uint32_t p0 = 0;
  IPlavexError* err = m_out.Tell(&p0);
  if (err) return Add(err);
  std::vector<uint8_t> row, odd;
  try {
    row.resize(static_cast<size_t>(record->width) * 2);
    // The number of odd rows is height / 2 rounded down, two for a height of 5. An image of one
    // row leaves the buffer empty, hence the test before the final write.
    odd.resize(static_cast<size_t>(packed * (record->height / 2)));
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  const long width = static_cast<long>(record->width);
  for (uint32_t y = 0; y < record->height; ++y) {
    if ((err = ReadSourcePixels(source, record, row.data(), 0, static_cast<long>(y), width, static_cast<long>(y) + 1))) {
      return err;
    }
    // Packed in place: each pair of samples becomes three bytes.
    uint8_t* out = row.data();
    // Both samples are loaded before their three bytes are stored, and out advances 3 bytes for
    // every 4 read, so no unread sample is overwritten. With a = 0xABC and b = 0x123 the bytes are
    // 0xAB, 0xC1 and 0x23.
    for (uint32_t x = 0; x < record->width; x += 2) {
      uint16_t a, b;
      std::memcpy(&a, &row[2 * x], 2);
      std::memcpy(&b, &row[2 * x + 2], 2);
      out[0] = static_cast<uint8_t>((a >> 4) & 0xFF);
      out[1] = static_cast<uint8_t>(((a & 15) << 4) | ((b >> 8) & 15));
      out[2] = static_cast<uint8_t>(b & 0xFF);
      out += 3;
    }
    if (y & 1) {
      std::memcpy(&odd[static_cast<size_t>(packed * (y / 2))], row.data(), static_cast<size_t>(packed));
    } else if ((err = m_out.WriteBytes(row.data(), static_cast<uint32_t>(packed)))) {
      return Add(err);
    }
  }
  if (!odd.empty() && (err = m_out.WriteBytes(odd.data(), static_cast<uint32_t>(odd.size())))) return Add(err);
  return PatchImage(record, p0, length);
}

// Fills the embedded records in slot order, choosing the encoding from what the slot holds, the
// record's colour space and the file kind. The first error ends the loop.
IPlavexError* CZrTiffWriter::WriteReplacementImages() {
  const bool large = m_main.width > 640 || m_main.height > 640;
  // Counts RGB sources only; ready-made JPEGs and mosaics do not advance it, so the first RGB
  // source may sit in a later slot.
  uint32_t rgb = 0;
  for (uint32_t k = 0; k < kEmbeddedRecords; ++k) {
    CZrTiffImageRecord* record = &m_embedded[k];
    IPlavexDataSource* source = nullptr;
    IPlavexError* err = TakeSource(k, &source);
    if (err) return err;
    const ZrImageDescriptor* d = m_descriptors[k];
    if (!source) {
      // The first slot without an image ends the work successfully, and later slots are not looked
      // at even if they are filled.
      if (!d || d->kind != ZrImageDescriptor::kDataBlock) return nullptr;
      if (!d->pointer || !IsDataBlock(d->pointer)) return Fail(zrerr::kBadArgument);
      err = WriteReadyJpeg(static_cast<const ZrDataBlock*>(d->pointer), record);
    } else if (record->colorSpace != plavex::kCsRgb8) {
      err = WriteMosaicImage(source, record);
    } else if (++rgb == 1) {
      if (m_fileKind == kZrFileTiff || m_fileKind == kZrFileTiffLzw || m_fileKind == kZrFileRaw) {
        err = WriteUncompressed(source, record);
      } else if (JpegKind(m_fileKind)) {
        err = WriteEncoded(source, record, m_thumbnailQuality);
      }
    } else {
      err = WriteEncoded(source, record, JpegKind(m_fileKind) ? m_thumbnailQuality : 15);
    }
    if (err) return err;
    // Outside raw files a second image is written only for a main image with a side over 640: 640
    // x 480 stops after one slot, 641 x 480 goes on.
    if (m_fileKind != kZrFileRaw && !large) return nullptr;
  }
  return nullptr;
}
