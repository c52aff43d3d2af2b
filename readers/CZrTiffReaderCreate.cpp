/*
 * Makes the reader for a TIFF file kind: deflate, JPEG and PackBits get their own classes, other
 * kinds the base reader; the caller receives null when memory runs out.
 */
#include <new>

#include "readers/CZrTiffDeflateReader.h"
#include "readers/CZrTiffJpegReader.h"
#include "readers/CZrTiffPackBitsReader.h"
#include "readers/CZrTiffReader.h"

CZrTiffReader* CZrTiffReader::Create(uint32_t kind, IZrByteStream* stream, CZrImageInfo* store) {
  switch (kind) {
    case kZrFileTiffDeflate: return new (std::nothrow) CZrTiffDeflateReader(stream, store);
    case kZrFileTiffJpeg: return new (std::nothrow) CZrTiffJpegReader(stream, store);
    case kZrFileTiffPackBits: return new (std::nothrow) CZrTiffPackBitsReader(stream, store);
    default: return new (std::nothrow) CZrTiffReader(stream, store);
  }
}
