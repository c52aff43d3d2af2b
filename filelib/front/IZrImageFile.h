// The image-file front end as sessions see it: the file's reader behind one
// object (slots in order; the first three form the plain file base).
#pragma once
#include <cstdint>

#include "filelib/core/IZrByteStream.h"
#include "readers/base/IZrImageReader.h"

class CZrImageInfo;
class IPlavexImage;
class IPlavexManager;
class IPlavexDataSource;

class IZrImageFile {
 public:
  virtual IPlavexError* Open(IZrByteStream* stream, CZrImageInfo* store, uint32_t, uint32_t) = 0;
  virtual IPlavexError* Close() = 0;
  virtual ~IZrImageFile() {}
  virtual void Release() = 0;
  virtual IPlavexError* Parse() = 0;
  virtual IPlavexError* GetFileKind(uint32_t* kind) = 0;
  // record = {kind, embedded image count, 0}
  virtual IPlavexError* GetEmbeddedImageCount(uint32_t (*record)[3]) = 0;
  virtual IPlavexError* GetEmbeddedImage(uint32_t n, ZrEmbeddedImageRequest* request) = 0;
  virtual IPlavexError* DecodeEmbeddedImage(uint32_t n, IPlavexImage* destination) = 0;
  virtual IPlavexError* BeginDecodeScaled(IPlavexImage* destination, uint32_t scale,
                                          ZrCompressedDataRequest* request) = 0;
  virtual IPlavexError* BeginDecode(IPlavexImage* destination, ZrCompressedDataRequest* request) = 0;
  virtual IPlavexError* RewriteWithImageDescriptors(IZrByteStream* output,
                                                    ZrImageDescriptor* descriptors, uint32_t count) = 0;
  virtual IPlavexError* RewriteWithImageSources(IZrByteStream* output, IPlavexDataSource** sources,
                                                uint32_t count) = 0;
  virtual IPlavexError* Rewrite(IZrByteStream* output) = 0;
  virtual IPlavexError* SetManager(IPlavexManager* manager) = 0;
  virtual IPlavexError* SetUsage(int32_t usage) = 0;
  virtual IPlavexError* GetEmbeddedImageFormat(uint32_t n, int32_t* colorSpace) = 0;
  virtual IPlavexError* GetEmbeddedImageWidth(uint32_t n, int32_t* width) = 0;
  virtual IPlavexError* GetEmbeddedImageHeight(uint32_t n, int32_t* height) = 0;
};
