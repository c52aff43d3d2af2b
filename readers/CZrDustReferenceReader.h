// Reader of dust-reference files: a JPEG file whose first four bytes (SOI
// and the APP1 marker) are replaced by the signature "DMQ0".
#pragma once
#include "readers/CZrJpegReader.h"

class CZrDustReferenceReader : public CZrJpegReader {
 public:
  CZrDustReferenceReader(IZrByteStream* stream, CZrImageInfo* store);

  static IPlavexError* Sniff(IZrByteStream* stream, uint32_t* kind);

  IPlavexError* Open() override;
  IPlavexError* RewriteWithImageDescriptors(IZrByteStream* output, ZrImageDescriptor* descriptors,
                                            uint32_t count) override;
  IPlavexError* RewriteWithImageSources(IZrByteStream* output, IPlavexDataSource** sources,
                                        uint32_t count) override;
  IPlavexError* Rewrite(IZrByteStream* output) override;
};
