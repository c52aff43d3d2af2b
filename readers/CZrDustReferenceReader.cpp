/*
 * Parses JPEG data that opens with a four-byte signature by checking that signature itself and
 * leaving the rest to the base JPEG parser. Sniff only classifies a stream; Open does the parse,
 * running the inherited Exif segment reader and then the marker walk, and at last writes the image
 * keys. Rewriting is refused in all three forms.
 */
#include "readers/CZrDustReferenceReader.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

#include <cstring>


CZrDustReferenceReader::CZrDustReferenceReader(IZrByteStream* stream, CZrImageInfo* store)
    : CZrJpegReader(stream, store) {}

IPlavexError* CZrDustReferenceReader::Sniff(IZrByteStream* stream, uint32_t* kind) {
  const long src = zrsrc::kDustReference;
  if (!stream || !kind) return PLAVEX_NEW(src, 0, zrerr::kBadArgument);
  *kind = kZrFileUnknown;
  IPlavexError* err = stream->Seek(0, 0);
  if (err) return PLAVEX_ADD(src, err);
  uint8_t b[4];
  // A stream shorter than the signature is not a dust-reference file.
  if ((err = stream->Read(b, 4))) {
    err->Release();
    return nullptr;
  }
  if (std::memcmp(b, "DMQ0", 4) == 0) *kind = kZrFileDustReference;
  return nullptr;
}

IPlavexError* CZrDustReferenceReader::Open() {
  if (m_parseState != 0) return nullptr;
  Reset();
  IPlavexError* err = m_stream->Seek(0, 0);
  if (err) return PLAVEX_ADD(zrsrc::kDustReference, err);
  uint8_t b[4];
  if ((err = m_stream->Read(b, 4))) return PLAVEX_ADD(zrsrc::kDustReference, err);
  if (std::memcmp(b, "DMQ0", 4) != 0) return PLAVEX_NEW(zrsrc::kDustReference, 0, zrerr::kBadAppSegment);
  m_parseState = 1;
  // The signature also takes the place of the APP1 marker, so the stream now stands at that
  // segment's length field, just where WalkMarkers would call this method. The walk then goes on
  // with the next marker.
  err = ReadExifSegment();
  if (!err) err = WalkMarkers();
  if (err) {
    // Zero again, so that a later Open parses anew instead of returning at once.
    m_parseState = 0;
    return err;
  }
  return WriteMainImageKeys();
}

IPlavexError* CZrDustReferenceReader::RewriteWithImageDescriptors(IZrByteStream*,
                                                                  ZrImageDescriptor*, uint32_t) {
  return PLAVEX_NEW(zrsrc::kDustReference, 0, zrerr::kUnsupported);
}

IPlavexError* CZrDustReferenceReader::RewriteWithImageSources(IZrByteStream*, IPlavexDataSource**,
                                                              uint32_t) {
  return PLAVEX_NEW(zrsrc::kDustReference, 0, zrerr::kUnsupported);
}

IPlavexError* CZrDustReferenceReader::Rewrite(IZrByteStream*) {
  return PLAVEX_NEW(zrsrc::kDustReference, 0, zrerr::kUnsupported);
}
