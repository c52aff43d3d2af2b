// Base of the readers of formats that carry no embedded images: the count is
// 0 and every other embedded-image operation answers 1073 with the reader's
// source number.
#pragma once
#include "readers/base/IZrImageReader.h"

class CZrReaderWithoutEmbedded : public IZrImageReader {
 public:
  explicit CZrReaderWithoutEmbedded(long source) : m_source(source) {}

  uint32_t GetEmbeddedImageCount() override { return 0; }
  IPlavexError* GetEmbeddedImageFormat(uint32_t, int32_t*) override;
  IPlavexError* GetEmbeddedImageWidth(uint32_t, int32_t*) override;
  IPlavexError* GetEmbeddedImageHeight(uint32_t, int32_t*) override;
  IPlavexError* GetEmbeddedImageData(uint32_t, ZrEmbeddedImageRequest*) override;
  IPlavexError* DecodeEmbeddedImage(uint32_t, IPlavexImage*) override;

 protected:
  IPlavexError* Fail(long code) const { return PLAVEX_NEW(m_source, 0, code); }
  IPlavexError* Add(IPlavexError* err) const { return PLAVEX_ADD(m_source, err); }

  const long m_source;
};
