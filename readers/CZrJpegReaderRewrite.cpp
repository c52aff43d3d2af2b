// JPEG reader: the rewrite slots. The file is written anew segment by
// segment: tables, frame, scan headers and entropy-coded data are copied
// byte for byte; the Exif APP1, ICC, APP10 and APP13 segments are written
// from the store, and slots 12 and 13 put new thumbnails into JFXX, the
// Exif block and the Photoshop resources.
#include <cstring>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "filelib/core/CZrSubStream.h"
#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/CZrJpegReader.h"
#include "readers/CZrTiffReader.h"
#include "readers/base/CZrJpegEncoder.h"

#define JERR(code) PLAVEX_NEW(m_source, 0, (code))
#define JADD(err) PLAVEX_ADD(m_source, (err))

namespace {
constexpr uint32_t kCopyBuffer = 65536;
constexpr uint32_t kMaxSegmentLength = 65535;
constexpr uint32_t kImageCheckKey = 0x800A2;
// The XMP packet's APP1 signature, with its NUL.
const char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";

bool IsDataBlock(const void* p) { return static_cast<const ZrDataBlock*>(p)->tag == kZrDataBlockTag; }

void Be16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// Removes the image-check record of a rewrite when it ends, however it ends.
class ImageCheckRecordGuard {
 public:
  explicit ImageCheckRecordGuard(CZrImageInfo* store) : m_store(store) { Remove(); }
  ~ImageCheckRecordGuard() { Remove(); }

 private:
  void Remove() {
    if (m_store && m_store->HasKey(kImageCheckKey, 0)) {
      if (IPlavexError* err = m_store->RemoveKey(kImageCheckKey, 0)) err->Release();
    }
  }
  CZrImageInfo* m_store;
};
}  // namespace

IPlavexError* CZrJpegReader::RewriteWithImageDescriptors(IZrByteStream* output, ZrImageDescriptor* descriptors,
                                                         uint32_t count) {
  if (!output || !descriptors) return JERR(zrerr::kBadArgument);
  RewriteImages images;
  images.descriptors = descriptors;
  images.count = count;
  return RewriteSegments(output, images);
}

IPlavexError* CZrJpegReader::RewriteWithImageSources(IZrByteStream* output, IPlavexDataSource** sources,
                                                     uint32_t count) {
  RewriteImages images;
  images.sources = count ? sources : nullptr;
  images.count = sources ? count : 0;
  return RewriteSegments(output, images);
}

IPlavexError* CZrJpegReader::Rewrite(IZrByteStream* output) { return RewriteSegments(output, RewriteImages()); }

IPlavexError* CZrJpegReader::RewriteSegments(IZrByteStream* output, const RewriteImages& images) {
  if (!output || !m_store) return JERR(zrerr::kBadArgument);
  // A file not parsed yet is parsed first.
  IPlavexError* err = Open();
  if (err) return err;
  // No image-check position of an earlier try survives into this one.
  ImageCheckRecordGuard guard(m_store);
  m_exifHeaderOffset = 0;
  return RewriteSegmentLoop(output, images);
}

void CZrJpegReader::BeginNewExifBlock(CZrTiffReader* block, bool uncalibrated) const {
  double resolution = 0;
  IPlavexError* err = m_store->GetValue(kZrKeyResolution, kZrTypeDoubles, 8, &resolution, 0);
  if (err) err->Release();
  block->BeginEmptyExifBlock(!err && resolution > 0 ? resolution : 72.0, uncalibrated);
}

// Without telling an embedded profile's colour space apart, only a colour
// image without one is taken for sRGB.
bool CZrJpegReader::IsSrgbImage() const {
  const bool profile = m_store->HasKey(kZrKeyIccProfile, 0) && m_store->GetValueSize(kZrKeyIccProfile, 0) != 0;
  return !profile && m_pixelFormat != plavex::kCsGrey8;
}

// Into a small block first (a store without Exif data gives a few hundred
// bytes; a fresh 64 KiB block at every parse costs more than the writing),
// then into one of the largest size a segment holds. The block tells an
// edit of the Exif keys, so it is composed with the sRGB defaults whatever
// profile the store holds.
IPlavexError* CZrJpegReader::ComposeExifBlock(std::vector<uint8_t>* out) {
  out->clear();
  ImageCheckRecordGuard guard(m_store);
  IPlavexError* err = nullptr;
  for (uint32_t size : {4096u, kMaxSegmentLength}) {
    if (err) err->Release();
    std::vector<uint8_t> bytes;
    try {
      bytes.assign(size, 0);
    } catch (const std::bad_alloc&) {
      return JERR(zrerr::kOutOfMemory);
    }
    CZrTiffReader block(m_stream, m_store);
    BeginNewExifBlock(&block, false);
    CZrMemoryStream memory;
    int32_t end = 0;
    err = memory.SetBuffer(bytes.data(), size);
    if (!err) err = memory.Open(IZrByteStream::kModeWrite);
    if (!err) err = block.Rewrite(&memory);
    if (!err) err = memory.Tell(&end);
    if (!err) {
      bytes.resize(static_cast<size_t>(end));
      out->swap(bytes);
      return nullptr;
    }
  }
  return JADD(err);
}

IPlavexError* CZrJpegReader::CopySegment(IZrByteStream* output, uint16_t marker, uint16_t length, uint8_t* buffer) {
  if (length < 2) return JERR(zrerr::kBadAppSegment);
  uint8_t head[4];
  Be16(head, marker);
  Be16(head + 2, length);
  IPlavexError* err = output->Write(head, 4);
  if (!err && length > 2) err = m_stream->Read(buffer, length - 2u);
  if (!err && length > 2) err = output->Write(buffer, length - 2u);
  return JADD(err);
}

IPlavexError* CZrJpegReader::RewriteSegmentLoop(IZrByteStream* output, const RewriteImages& images) {
  const uint8_t soi[2] = {0xFF, 0xD8};
  IPlavexError* err = output->Write(soi, 2);
  if (!err) err = m_stream->Seek(2, 0);
  if (err) return JADD(err);
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(kCopyBuffer);
  } catch (const std::bad_alloc&) {
    return JERR(zrerr::kOutOfMemory);
  }
  bool iccWritten = false, infoWritten = false, photoshopWritten = false;
  const bool newImages = images.count != 0;
  // A file without a readable Exif block whose store now gives another
  // block than when it was parsed: an Exif key was edited. New images for
  // such a file that has no JFXX segment or Photoshop thumbnail either
  // would land nowhere. Either way a file without any Exif APP1 gets a new
  // one after SOI and its APP0 segments (with the new thumbnail); an Exif
  // APP1 that could not be read is copied, so the edit or the thumbnail
  // cannot be carried.
  bool newExif = false;
  if (!m_exifReader) {
    std::vector<uint8_t> now;
    if ((err = ComposeExifBlock(&now))) {
      if (!m_storedExifBlock.empty()) return err;
      err->Release();
    } else {
      newExif = now != m_storedExifBlock;
    }
    newExif = newExif || (newImages && !m_jfxxSegment && !m_photoshopThumbnail);
    if (newExif && m_exifOffset) return JERR(zrerr::kUnsupported);
  }
  for (;;) {
    uint16_t marker = 0;
    if ((err = ReadMarker(&marker))) return err;
    if (marker < 0xFF00) return JERR(zrerr::kBadMarker);
    if (newExif && marker != 0xFFE0) {
      CZrTiffReader block(m_stream, m_store);
      BeginNewExifBlock(&block, !IsSrgbImage());
      if ((err = WriteExifSegment(output, &block, images))) return err;
      newExif = false;
    }
    switch (marker) {
      case 0xFFE0:
        if (newImages) {
          if ((err = RewriteJfxxSegment(output, images))) return err;
          continue;
        }
        break;
      case 0xFFE1:
        if ((err = RewriteExifSegment(output, images))) return err;
        continue;
      case 0xFFE2:
        if (!iccWritten && (err = WriteIccSegments(output))) return err;
        iccWritten = true;
        if ((err = SkipSegment())) return err;
        continue;
      case 0xFFEA:
        if (!infoWritten && (err = WriteImageInfoSegments(output))) return err;
        infoWritten = true;
        if ((err = SkipSegment())) return err;
        continue;
      case 0xFFED: {
        const bool dropped = images.descriptors && images.count &&
                             images.descriptors[0].kind != ZrImageDescriptor::kDataBlock &&
                             images.descriptors[0].kind != ZrImageDescriptor::kImageSource;
        // A first descriptor that names nothing: the segment goes, and a new
        // one is written before the scan.
        if (dropped) {
          if ((err = SkipSegment())) return err;
          continue;
        }
        if ((err = RewritePhotoshopWith(output, images))) return err;
        photoshopWritten = true;
        continue;
      }
      case 0xFFD9:
      case 0xFFDA:
        if (!iccWritten && (err = WriteIccSegments(output))) return err;
        if (!infoWritten && (err = WriteImageInfoSegments(output))) return err;
        if (!photoshopWritten && (err = WritePhotoshopSegment(output))) return err;
        iccWritten = infoWritten = photoshopWritten = true;
        break;
      default:
        break;
    }
    // Copied: the ICC chunks go before the first table or frame segment.
    if (!iccWritten && (marker == 0xFFDB || marker == 0xFFC4 || marker == 0xFFDD || marker == 0xFFC0)) {
      iccWritten = true;
      if ((err = WriteIccSegments(output))) return err;
    }
    if (marker == 0xFFD8 || marker == 0xFF01 || (marker >= 0xFFD0 && marker <= 0xFFD7)) {
      if (marker != 0xFFD8) {
        uint8_t m[2];
        Be16(m, marker);
        if ((err = output->Write(m, 2))) return JADD(err);
      }
      continue;
    }
    if (marker == 0xFFD9) {
      uint8_t m[2];
      Be16(m, marker);
      if ((err = output->Write(m, 2))) return JADD(err);
      break;
    }
    uint16_t length = 0;
    if ((err = ReadMarker(&length))) return err;
    if ((err = CopySegment(output, marker, length, buffer.data()))) return err;
    if (marker == 0xFFDA) break;
  }
  // The scan data and everything after it, as it stands.
  int32_t s = 0, in = 0;
  uint32_t size = 0;
  if ((err = output->Tell(&s)) || (err = m_stream->Tell(&in)) || (err = m_stream->GetSize(&size))) return JADD(err);
  for (uint32_t at = static_cast<uint32_t>(in); at < size;) {
    const uint32_t n = std::min(size - at, kCopyBuffer);
    if ((err = m_stream->Read(buffer.data(), n)) || (err = output->Write(buffer.data(), n))) return JADD(err);
    at += n;
  }
  return PatchImageDataSize(output, static_cast<uint32_t>(s));
}

IPlavexError* CZrJpegReader::RewritePhotoshopWith(IZrByteStream* output, const RewriteImages& images) {
  if (images.sources && images.count) return RewritePhotoshopSegment(output, images.sources[0]);
  if (!images.descriptors || !images.count) return RewritePhotoshopSegment(output, nullptr);
  const ZrImageDescriptor& d = images.descriptors[0];
  if (d.kind == ZrImageDescriptor::kImageSource) {
    if (!d.pointer || IsDataBlock(d.pointer)) return JERR(zrerr::kBadArgument);
    return RewritePhotoshopSegment(output, static_cast<IPlavexDataSource*>(d.pointer));
  }
  const ZrDataBlock* block = static_cast<const ZrDataBlock*>(d.pointer);
  if (!block || block->tag != kZrDataBlockTag || !block->data) return JERR(zrerr::kBadArgument);
  return RewritePhotoshopSegmentWithData(output, static_cast<const uint8_t*>(block->data), block->size);
}

IPlavexError* CZrJpegReader::RewriteExifSegment(IZrByteStream* output, const RewriteImages& images) {
  int32_t p = 0;
  IPlavexError* err = m_stream->Tell(&p);
  if (err) return JADD(err);
  uint16_t length = 0;
  if ((err = ReadMarker(&length))) return err;
  if (length < 2) return JERR(zrerr::kBadAppSegment);
  const int32_t end = p + length;
  uint8_t id[29] = {0};
  const uint32_t idBytes = std::min<uint32_t>(length - 2u, sizeof id);
  if (idBytes && (err = m_stream->Read(id, idBytes))) return JADD(err);
  // XMP packets are dropped.
  if (idBytes == sizeof id && std::memcmp(id, kXmpSignature, sizeof id) == 0) return JADD(m_stream->Seek(end, 0));
  // The file's own Exif block is written anew once, at its place; an Exif
  // block that could not be read, and every other APP1, are copied.
  const bool ownExif = m_exifReader && idBytes >= 6 && std::memcmp(id, "Exif\0", 5) == 0 &&
                       static_cast<uint32_t>(p) + 8 == m_exifOffset && m_exifHeaderOffset == 0;
  if (!ownExif) {
    if ((err = m_stream->Seek(p + 2, 0))) return JADD(err);
    std::vector<uint8_t> buffer(length > 2 ? length - 2u : 1);
    return CopySegment(output, 0xFFE1, length, buffer.data());
  }
  if ((err = WriteExifSegment(output, m_exifReader, images))) return err;
  return JADD(m_stream->Seek(end, 0));
}

IPlavexError* CZrJpegReader::WriteExifSegment(IZrByteStream* output, CZrTiffReader* block,
                                              const RewriteImages& images) {
  int32_t o = 0;
  IPlavexError* err = output->Tell(&o);
  if (err) return JADD(err);
  const uint8_t placeholder[10] = {0};
  if ((err = output->Write(placeholder, 10))) return JADD(err);
  if ((err = WriteExifBlock(output, static_cast<uint32_t>(o) + 10, block, images))) return err;
  int32_t e = 0;
  if ((err = output->Tell(&e))) return JADD(err);
  if (static_cast<uint32_t>(e - o - 2) > kMaxSegmentLength) return JERR(zrerr::kSegmentTooLong);
  m_exifHeaderOffset = static_cast<uint32_t>(o) + 10;
  uint8_t head[10] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  Be16(head + 2, static_cast<uint32_t>(e - o - 2));
  if ((err = output->Seek(o, 0)) || (err = output->Write(head, 10)) || (err = output->Seek(e, 0))) {
    return JADD(err);
  }
  return nullptr;
}

// The Exif block through block's rewrite, on a window whose origin is the
// block's TIFF header. With new thumbnails the quality codes 11 down to 1 are
// tried until the segment fits.
IPlavexError* CZrJpegReader::WriteExifBlock(IZrByteStream* output, uint32_t origin, CZrTiffReader* block,
                                            const RewriteImages& images) {
  CZrSubStream window(output, origin);
  if (!images.count) return JADD(block->Rewrite(&window));
  for (uint32_t code = 11; code >= 1; --code) {
    IPlavexError* err = output->Seek(static_cast<int32_t>(origin), 0);
    if (err) return JADD(err);
    block->SetThumbnailQuality(code);
    err = images.sources ? block->RewriteWithImageSources(&window, images.sources, images.count)
                         : block->RewriteWithImageDescriptors(
                               &window, const_cast<ZrImageDescriptor*>(images.descriptors), images.count);
    block->SetThumbnailQuality(11);
    if (err) return JADD(err);
    int32_t e = 0;
    if ((err = output->Tell(&e))) return JADD(err);
    // The segment: marker and length, "Exif" and two NULs, the block.
    if (static_cast<uint32_t>(e) - origin + 8 <= kMaxSegmentLength) return nullptr;
  }
  return JERR(zrerr::kSegmentTooLong);
}

IPlavexError* CZrJpegReader::RewriteJfxxSegment(IZrByteStream* output, const RewriteImages& images) {
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  // Too short for its identifier: the copy of L - 7 bytes would wrap.
  if (length < 7) return JERR(zrerr::kBadAppSegment);
  uint8_t id[5];
  if ((err = m_stream->Read(id, 5))) return JADD(err);
  // The new thumbnail: the first source, or descriptor, that is not a
  // complementary mosaic.
  IPlavexDataSource* source = nullptr;
  const ZrDataBlock* block = nullptr;
  for (uint32_t i = 0; i < images.count && !source && !block; ++i) {
    IPlavexDataSource* candidate = nullptr;
    if (images.sources) {
      candidate = images.sources[i];
    } else {
      const ZrImageDescriptor& d = images.descriptors[i];
      if (d.kind == ZrImageDescriptor::kDataBlock) {
        block = static_cast<const ZrDataBlock*>(d.pointer);
        if (!block || block->tag != kZrDataBlockTag || (block->size && !block->data)) {
          return JERR(zrerr::kBadArgument);
        }
        break;
      }
      if (d.kind != ZrImageDescriptor::kImageSource || !d.pointer) continue;
      if (IsDataBlock(d.pointer)) return JERR(zrerr::kBadArgument);
      candidate = static_cast<IPlavexDataSource*>(d.pointer);
    }
    if (!candidate) continue;
    long cs = 0;
    if ((err = candidate->GetColorSpace(&cs))) return JADD(err);
    if (static_cast<uint32_t>(cs) != plavex::kCsCompactMosaic) source = candidate;
  }
  uint8_t marker[2] = {0xFF, 0xE0};
  if ((err = output->Write(marker, 2))) return JADD(err);
  if (std::memcmp(id, "JFXX", 5) != 0 || (!source && !block)) {
    // Copied as it stands.
    std::vector<uint8_t> rest(length - 7u + 1u);
    uint8_t len[2];
    Be16(len, length);
    if ((err = output->Write(len, 2)) || (err = output->Write(id, 5))) return JADD(err);
    if (length > 7 && ((err = m_stream->Read(rest.data(), length - 7u)) ||
                       (err = output->Write(rest.data(), length - 7u)))) {
      return JADD(err);
    }
    return nullptr;
  }
  int32_t a = 0, j = 0;
  const uint8_t head[8] = {0, 0, 'J', 'F', 'X', 'X', 0, 0x10};
  if ((err = output->Tell(&a)) || (err = output->Write(head, 8)) || (err = output->Tell(&j))) return JADD(err);
  if (source) {
    CZrSubStream window(output, static_cast<uint32_t>(j));
    CZrJpegEncoder encoder;
    if ((err = encoder.Begin(&window, source, 32, 11, 0)) || (err = encoder.WriteStartOfImage())) return JADD(err);
    while (!encoder.IsDone()) {
      if ((err = encoder.EncodeStep())) return JADD(err);
    }
  } else if (block->size && (err = output->Write(block->data, block->size))) {
    return JADD(err);
  }
  int32_t e = 0;
  if ((err = output->Tell(&e))) return JADD(err);
  const uint64_t segment = static_cast<uint64_t>(e - j) + 8;
  if (segment > kMaxSegmentLength) return JERR(zrerr::kSegmentTooLong);
  uint8_t len[2];
  Be16(len, static_cast<uint32_t>(segment));
  if ((err = output->Seek(a, 0)) || (err = output->Write(len, 2)) || (err = output->Seek(e, 0))) return JADD(err);
  return Skip(length - 7u);
}

IPlavexError* CZrJpegReader::PatchImageDataSize(IZrByteStream* output, uint32_t scanStart) {
  if (!m_store->HasKey(kImageCheckKey, 0) || !m_exifHeaderOffset) return nullptr;
  uint8_t rec[8] = {0};
  IPlavexError* err = m_store->GetValue(kImageCheckKey, 268, 8, rec, 0);
  if (err) return JADD(err);
  uint32_t position = 0;
  std::memcpy(&position, rec, 4);
  const bool swap = rec[4] != 0, newImage = rec[5] != 0;
  bool intact = false;
  if (m_store->HasKey(0x80E04, 0)) {
    int32_t verdict[2] = {0, 0};
    if ((err = m_store->GetValue(0x80E04, 269, 8, verdict, 0))) return JADD(err);
    intact = verdict[0] == 100;
  }
  int32_t end = 0;
  if ((err = output->Tell(&end))) return JADD(err);
  uint32_t value = (newImage || intact) ? static_cast<uint32_t>(end) - scanStart : 0;
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (swap ? 8 * (3 - i) : 8 * i));
  const uint64_t at = static_cast<uint64_t>(m_exifHeaderOffset) + position;
  if (at + 4 > static_cast<uint64_t>(end)) return JERR(zrerr::kBadArgument);
  if ((err = output->Seek(static_cast<int32_t>(at), 0)) || (err = output->Write(bytes, 4)) ||
      (err = output->Seek(end, 0))) {
    return JADD(err);
  }
  return JADD(m_store->RemoveKey(kImageCheckKey, 0));
}
