// TIFF reader: the three rewrite slots, through the TIFF/Exif writer.
#include "framework/base/ZrErrorCodes.h"
#include "readers/CZrTiffReader.h"
#include "tiffmeta/CZrTiffWriter.h"
#include "framework/base/ZrSourceIds.h"

namespace {
const long kSrc = zrsrc::kTiff;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return PLAVEX_ADD(kSrc, err); }
}  // namespace

IPlavexError* CZrTiffReader::RewriteWith(IZrByteStream* output, IPlavexDataSource** sources,
                                         const ZrImageDescriptor* descriptors, uint32_t count) {
  // The readers of compressed strips do not rewrite files (1013, source 0).
  if (StripCompression()) return PLAVEX_NEW(zrsrc::kReaderNotSupported, 0, zrerr::kUnsupported);
  if (!output || !m_store) return Fail(zrerr::kBadArgument);
  // A reader not parsed yet parses first: a rewrite never writes from an
  // empty store.
  IPlavexError* err = m_exifBlock ? OpenExifBlock() : Open();
  if (err) return Add(err);
  if (!m_exifBlock) {
    // A file whose main image is JPEG data, or compressed strips, cannot be
    // written anew from its strips.
    const uint32_t c = m_main.compression;
    if (m_fileKind == kZrFileJpegExif || (c != 1 && !(m_fileKind == kZrFileRaw && c == 34713))) {
      return Fail(zrerr::kUnsupported);
    }
  }
  CZrTiffWriter writer;
  const uint8_t swap = m_entryStream.GetSwap();
  if (sources && count) {
    err = writer.InitWithImageSources(m_stream, output, sources, count, m_store, m_fileKind, 0, swap);
  } else if (descriptors && count) {
    err = writer.InitWithImageDescriptors(m_stream, output, descriptors, count, m_store, m_fileKind, 0, swap);
  } else {
    err = writer.InitKeepingImages(m_stream, output, m_store, m_fileKind, 0, swap);
  }
  if (err) return Add(err);
  writer.SetThumbnailQuality(m_thumbnailQuality);
  if (m_uncalibratedBlock) writer.SetUncalibratedDefault();
  // Without new images the embedded images are kept, JPEG thumbnails and
  // previews included; the writer hands the records back.
  const bool newImages = (sources || descriptors) && count;
  if ((err = writer.Prepare(&m_main, newImages ? nullptr : m_embedded, newImages ? 0u : static_cast<uint32_t>(kEmbeddedRecords)))) {
    return Add(err);
  }
  while (!writer.IsDone()) {
    if ((err = writer.CopyImageDataStep())) return Add(err);
  }
  return nullptr;
}

IPlavexError* CZrTiffReader::RewriteWithImageDescriptors(IZrByteStream* output, ZrImageDescriptor* descriptors,
                                                         uint32_t count) {
  if (StripCompression()) return PLAVEX_NEW(zrsrc::kReaderNotSupported, 0, zrerr::kUnsupported);
  if (!output || !descriptors) return Fail(zrerr::kBadArgument);
  return RewriteWith(output, nullptr, descriptors, count);
}

IPlavexError* CZrTiffReader::RewriteWithImageSources(IZrByteStream* output, IPlavexDataSource** sources,
                                                     uint32_t count) {
  return RewriteWith(output, sources, nullptr, count);
}

IPlavexError* CZrTiffReader::Rewrite(IZrByteStream* output) { return RewriteWith(output, nullptr, nullptr, 0); }
