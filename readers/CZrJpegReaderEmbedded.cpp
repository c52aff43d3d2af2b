// JPEG reader: the embedded image of a JPEG file without an Exif block (the
// JFIF, JFXX or Photoshop thumbnail): count, size, bytes and decoding.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "filelib/core/CZrSubStream.h"
#include "plavex/Plavex.h"
#include "readers/CZrJpegReader.h"
#include "readers/CZrTiffReader.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

// Answers queries about the thumbnail embedded in a JPEG and delivers it as stored bytes or
// decoded pixels. Apart from the argument checks, the methods first call Open(), then hand the
// request to m_exifReader if there is one, and otherwise use m_thumb. The two methods that fetch
// pixels seek m_stream to the thumbnail data and choose a decoder by m_thumb.kind. The palette and
// RGB decoders read on from that position, while the JPEG decoder runs a second CZrJpegReader on a
// window of the same stream.
#define JERR(code) PLAVEX_NEW(m_source, 0, (code))
#define JADD(err) PLAVEX_ADD(m_source, (err))

namespace {
// Tells apart the two things a request's pointer can hold, a ZrDataBlock or an IPlavexImage, by
// the tag; null counts as no data block.
bool IsDataBlock(const void* p) {
  return p && static_cast<const ZrDataBlock*>(p)->tag == kZrDataBlockTag;
}
}  // namespace

uint32_t CZrJpegReader::GetEmbeddedImageCount() {
  IPlavexError* err = Open();
  if (err) {
    // The return type has no room for an error, so it is released here and a file that fails to
    // open counts as having no image.
    err->Release();
    return 0;
  }
  if (m_exifReader) return m_exifReader->GetEmbeddedImageCount();
  return m_thumb.kind != kThumbNone ? 1 : 0;
}

IPlavexError* CZrJpegReader::GetEmbeddedImageFormat(uint32_t n, int32_t* value) {
  // The signed cast refuses 0 and also values from 0x80000000 up, which turn negative.
  if (static_cast<int32_t>(n) < 1 || !value) return JERR(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (err) return JADD(err);
  if (m_exifReader) return JADD(m_exifReader->GetEmbeddedImageFormat(n, value));
  if (m_thumb.kind == kThumbNone) return JERR(zrerr::kNoEmbedded);
  *value = static_cast<int32_t>(m_thumb.pixelFormat);
  return nullptr;
}

IPlavexError* CZrJpegReader::GetEmbeddedImageWidth(uint32_t n, int32_t* value) {
  if (static_cast<int32_t>(n) < 1 || !value) return JERR(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (err) return JADD(err);
  if (m_exifReader) return JADD(m_exifReader->GetEmbeddedImageWidth(n, value));
  if (m_thumb.kind == kThumbNone) return JERR(zrerr::kNoEmbedded);
  *value = static_cast<int32_t>(m_thumb.width);
  return nullptr;
}

IPlavexError* CZrJpegReader::GetEmbeddedImageHeight(uint32_t n, int32_t* value) {
  if (static_cast<int32_t>(n) < 1 || !value) return JERR(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (err) return JADD(err);
  if (m_exifReader) return JADD(m_exifReader->GetEmbeddedImageHeight(n, value));
  if (m_thumb.kind == kThumbNone) return JERR(zrerr::kNoEmbedded);
  *value = static_cast<int32_t>(m_thumb.height);
  return nullptr;
}

IPlavexError* CZrJpegReader::GetEmbeddedImageData(uint32_t n, ZrEmbeddedImageRequest* request) {
  if (!request) return JERR(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (err) return JADD(err);
  if (m_exifReader) return JADD(m_exifReader->GetEmbeddedImageData(n, request));
  if (m_thumb.kind == kThumbNone) return JERR(zrerr::kNoEmbedded);
  // Needed before the switch: the palette and RGB decoders and the stored-bytes read all start at
  // the stream's current position.
  if ((err = m_stream->Seek(static_cast<int32_t>(m_thumb.dataOffset), 0))) return JADD(err);
  IPlavexImage* destination = nullptr;
  if (request->decode && request->pointer) {
    // Pixels can only go into an image, so a decode request that carries a data block is refused
    // before the cast.
    if (IsDataBlock(request->pointer)) return JERR(zrerr::kBadArgument);
    destination = static_cast<IPlavexImage*>(request->pointer);
  }
  switch (m_thumb.kind) {
    case kThumbJpeg: {
      if (destination) {
        // With a destination the JPEG is decoded whatever kind was asked for, and kind is set to
        // report that.
        request->kind = ZrEmbeddedImageRequest::kDecode;
        return DecodeJpegThumbnail(destination);
      }
      // kAsk is answered with the natural form of this thumbnail, its stored JPEG bytes. kDecode
      // fails here because no destination was given.
      if (request->kind == ZrEmbeddedImageRequest::kAsk) request->kind = ZrEmbeddedImageRequest::kStoredJpeg;
      else if (request->kind == ZrEmbeddedImageRequest::kDecode) return JERR(zrerr::kBadArgument);
      // Without a pointer the caller only wanted to learn the kind.
      if (!request->pointer) return nullptr;
      if (!IsDataBlock(request->pointer)) return JERR(zrerr::kBadArgument);
      ZrDataBlock* block = static_cast<ZrDataBlock*>(request->pointer);
      // Fetching the bytes takes two calls. For a 5000-byte thumbnail, a block with no data or
      // another size gets size = 5000 and no bytes; called again with a 5000-byte buffer, it is
      // filled.
      if (block->data && block->size == m_thumb.dataSize) {
        if (m_thumb.dataSize && (err = m_stream->Read(block->data, m_thumb.dataSize))) return JADD(err);
      } else {
        block->size = m_thumb.dataSize;
      }
      return nullptr;
    }
    case kThumbPalette:
    case kThumbRgb:
      // Raw thumbnails exist only in decoded form, so kAsk becomes kDecode; without a destination
      // that answer is the whole result.
      if (request->kind == ZrEmbeddedImageRequest::kAsk) {
        request->kind = ZrEmbeddedImageRequest::kDecode;
        if (!destination) return nullptr;
      }
      if (request->kind == ZrEmbeddedImageRequest::kStoredJpeg) return JERR(zrerr::kBadArgument);
      if (!destination) return JERR(zrerr::kBadArgument);
      return m_thumb.kind == kThumbPalette ? DecodePaletteThumbnail(destination)
                                           : DecodeRgbThumbnail(destination);
    default:
      return JERR(zrerr::kNotAvailable);
  }
}

IPlavexError* CZrJpegReader::DecodeEmbeddedImage(uint32_t n, IPlavexImage* destination) {
  if (!destination) return JERR(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (err) return JADD(err);
  if (m_exifReader) return JADD(m_exifReader->DecodeEmbeddedImage(n, destination));
  if (m_thumb.kind == kThumbNone) return JERR(zrerr::kNoEmbedded);
  if ((err = m_stream->Seek(static_cast<int32_t>(m_thumb.dataOffset), 0))) return JADD(err);
  switch (m_thumb.kind) {
    case kThumbJpeg: return DecodeJpegThumbnail(destination);
    case kThumbPalette: return DecodePaletteThumbnail(destination);
    case kThumbRgb: return DecodeRgbThumbnail(destination);
    default: return JERR(zrerr::kNotAvailable);
  }
}

IPlavexError* CZrJpegReader::DecodeJpegThumbnail(IPlavexImage* destination) {
  // The window's origin is the thumbnail's first byte, so the nested reader can seek to 0 as in a
  // file of its own. It is declared before sub and therefore destroyed after it, as sub keeps
  // reading through it.
  std::unique_ptr<CZrSubStream> window(new (std::nothrow) CZrSubStream(m_stream, m_thumb.dataOffset));
  if (!window) return JERR(zrerr::kOutOfMemory);
  std::unique_ptr<CZrJpegReader> sub(new (std::nothrow) CZrJpegReader(window.get(), nullptr));
  if (!sub) return JERR(zrerr::kOutOfMemory);
  // Sets the size of the nested reader's input queue, so it has to come before decoding starts.
  sub->SetEmbeddedLength(m_thumb.dataSize);
  IPlavexError* err = sub->BeginDecode(destination, nullptr);
  while (!err && !sub->IsDecodeDone()) err = sub->DecodeBand();
  return err ? JADD(err) : nullptr;
}

IPlavexError* CZrJpegReader::DecodePaletteThumbnail(IPlavexImage* destination) {
  IPlavexError* err = nullptr;
  if ((err = destination->SetColorSpace(plavex::kCsRgb8))) return JADD(err);
  if ((err = destination->SetSize(m_thumb.width, m_thumb.height))) return JADD(err);
  if ((err = destination->SetResolution(m_thumb.resolution))) return JADD(err);
  const uint32_t w = m_thumb.width, h = m_thumb.height;
  // The thumbnail is small (at most 255 x 255): one band of all its rows when
  // no main-image decoding has set the band height.
  const uint32_t rows = m_bandRows > 0 ? static_cast<uint32_t>(m_bandRows) : h;
  // 256 entries of 3 bytes: an 8-bit index cannot reach past the end.
  std::vector<uint8_t> palette(768), index, rgb;
  try {
    index.resize(static_cast<size_t>(rows) * w);
    rgb.resize(static_cast<size_t>(rows) * w * 3);
  } catch (const std::bad_alloc&) {
    return JERR(zrerr::kOutOfMemory);
  }
  // The palette is stored ahead of the indexes; this read leaves the stream at the first pixel.
  if ((err = m_stream->Read(palette.data(), 768))) return JADD(err);
  for (uint32_t y = 0; y < h;) {
    // The last band may be shorter: 100 rows in bands of 64 give 64, then 36.
    const uint32_t n = std::min(rows, h - y);
    if ((err = m_stream->Read(index.data(), n * w))) return JADD(err);
    for (uint32_t i = 0; i < n * w; ++i) {
      // Index 5, for example, takes palette bytes 15, 16 and 17.
      const uint8_t* p = palette.data() + 3 * index[i];
      rgb[3 * i] = p[0];
      rgb[3 * i + 1] = p[1];
      rgb[3 * i + 2] = p[2];
    }
    const PlavexRect rect = {0, static_cast<long>(y), static_cast<long>(w), static_cast<long>(y + n)};
    if ((err = destination->SetData(rgb.data(), static_cast<long>(3 * w), rect))) return JADD(err);
    y += n;
  }
  return nullptr;
}

IPlavexError* CZrJpegReader::DecodeRgbThumbnail(IPlavexImage* destination) {
  IPlavexError* err = nullptr;
  if ((err = destination->SetSize(m_thumb.width, m_thumb.height))) return JADD(err);
  if ((err = destination->SetColorSpace(plavex::kCsRgb8))) return JADD(err);
  if ((err = destination->SetResolution(m_thumb.resolution))) return JADD(err);
  const uint32_t w = m_thumb.width, h = m_thumb.height;
  // Without a band height set, at most 256 rows are buffered at once: a height of 600 is read as
  // 256, 256 and 88 rows.
  uint32_t rows = m_bandRows > 0 ? static_cast<uint32_t>(m_bandRows) : std::min<uint32_t>(h, 256);
  std::vector<uint8_t> rgb;
  try {
    rgb.resize(static_cast<size_t>(rows) * w * 3);
  } catch (const std::bad_alloc&) {
    return JERR(zrerr::kOutOfMemory);
  }
  for (uint32_t y = 0; y < h;) {
    const uint32_t n = std::min(rows, h - y);
    // Rows are stored without padding, so the bytes go to the destination unchanged with a stride
    // of 3 * w.
    if ((err = m_stream->Read(rgb.data(), n * w * 3))) return JADD(err);
    const PlavexRect rect = {0, static_cast<long>(y), static_cast<long>(w), static_cast<long>(y + n)};
    if ((err = destination->SetData(rgb.data(), static_cast<long>(3 * w), rect))) return JADD(err);
    y += n;
  }
  return nullptr;
}
