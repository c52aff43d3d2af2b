/*
 * Answers every query about a particular embedded image with the same kNoEmbedded error. The index
 * is ignored and the output arguments stay unwritten, so callers must look at the returned error
 * before using a result.
 */
#include "readers/CZrReaderWithoutEmbedded.h"

#include "framework/base/ZrErrorCodes.h"

IPlavexError* CZrReaderWithoutEmbedded::GetEmbeddedImageFormat(uint32_t, int32_t*) {
  return Fail(zrerr::kNoEmbedded);
}

IPlavexError* CZrReaderWithoutEmbedded::GetEmbeddedImageWidth(uint32_t, int32_t*) {
  return Fail(zrerr::kNoEmbedded);
}

IPlavexError* CZrReaderWithoutEmbedded::GetEmbeddedImageHeight(uint32_t, int32_t*) {
  return Fail(zrerr::kNoEmbedded);
}

IPlavexError* CZrReaderWithoutEmbedded::GetEmbeddedImageData(uint32_t, ZrEmbeddedImageRequest*) {
  return Fail(zrerr::kNoEmbedded);
}

IPlavexError* CZrReaderWithoutEmbedded::DecodeEmbeddedImage(uint32_t, IPlavexImage*) {
  return Fail(zrerr::kNoEmbedded);
}
