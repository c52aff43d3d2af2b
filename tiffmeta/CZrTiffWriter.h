// The TIFF/Exif writer: writes a TIFF-structured file anew from a reader's
// records, its metadata store and its source stream (the header, every
// directory, the embedded images kept or replaced) and copies the main
// image's data in chunks of 128 KB, one per step.
#pragma once
#include <cstdint>

#include "tiffmeta/CZrTiffWriterBase.h"

class CZrTiffWriter : public CZrTiffWriterBase {
 public:
  enum : uint32_t { kChunkSize = 0x20000 };

  CZrTiffWriter() = default;
  ~CZrTiffWriter() override;

  // One of three initialisations. Without new images the embedded records
  // given to Prepare are written; otherwise the sources, or descriptors,
  // become embedded images 1 to 3.
  IPlavexError* InitKeepingImages(IZrByteStream* source, IZrByteStream* output, CZrImageInfo* store,
                                  uint32_t fileKind, uint32_t reserved, uint8_t swap);
  IPlavexError* InitWithImageSources(IZrByteStream* source, IZrByteStream* output, IPlavexDataSource** sources,
                                     uint32_t count, CZrImageInfo* store, uint32_t fileKind, uint32_t reserved,
                                     uint8_t swap);
  IPlavexError* InitWithImageDescriptors(IZrByteStream* source, IZrByteStream* output,
                                         const ZrImageDescriptor* descriptors, uint32_t count,
                                         CZrImageInfo* store, uint32_t fileKind, uint32_t reserved, uint8_t swap);

  // IZrTiffWriter
  IPlavexError* CopyImageDataStep() override;
  void GetProgress(uint32_t* copied, uint32_t* total) override;
  IPlavexError* Reserved3(uint32_t, uint32_t) override;
  IPlavexError* Reserved4(uint32_t, uint32_t) override;
  IPlavexError* Reserved5(uint32_t, uint32_t) override;
  IPlavexError* Reserved6(uint32_t, uint32_t) override;

  // CZrTiffWriterBase
  IPlavexError* WriteEmbeddedImageData() override;
  IPlavexError* BeginImageData(uint32_t ignored, CZrTiffImageRecord* record) override;
  IPlavexError* WriteImageSample() override;

  // Lays out and writes everything but the main image's data, which the
  // caller copies with CopyImageDataStep until IsDone. The records lent in
  // embedded (count of them, or null) are handed back before it returns, on
  // every path.
  virtual IPlavexError* Prepare(const CZrTiffImageRecord* mainRecord, CZrTiffImageRecord* embedded,
                                uint32_t count);

  // New images (Prepare calls it when no records were lent).
  IPlavexError* WriteReplacementImages();
  IPlavexError* WriteMosaicImage(IPlavexDataSource* source, CZrTiffImageRecord* record);
  IPlavexError* ReadSourcePixels(IPlavexDataSource* source, CZrTiffImageRecord* record, uint8_t* buffer,
                                 long left, long top, long right, long bottom);

 private:
  // Which new images will be JPEG data, decided before the directories
  // describe them.
  void PlanNewImages();
  IPlavexError* TakeSource(uint32_t k, IPlavexDataSource** source);
  IPlavexError* WriteReadyJpeg(const ZrDataBlock* block, CZrTiffImageRecord* record);
  IPlavexError* WriteUncompressed(IPlavexDataSource* source, CZrTiffImageRecord* record);
  IPlavexError* WriteEncoded(IPlavexDataSource* source, CZrTiffImageRecord* record, uint32_t quality);
  // Writes value (less the record's offset base for an offset) at a field
  // position the directory writers recorded.
  IPlavexError* PatchField(uint32_t position, uint32_t value);
  IPlavexError* PatchImage(CZrTiffImageRecord* record, uint32_t offset, uint64_t length);
  bool AllocateCopyBuffer();

  CZrTiffImageRecord* m_current = nullptr;
  IZrByteStream* m_source = nullptr;
  uint32_t m_stripCount = 0;
  uint32_t m_nextStrip = 0;
  uint32_t m_stripLeft = 0;
  uint64_t m_total = 0;
  uint64_t m_copied = 0;
  uint32_t m_chunkSize = kChunkSize;
  uint8_t* m_copyBuffer = nullptr;
  uint8_t m_imagesReplaced = 0;
  bool m_copyingJpeg = false;
  bool m_singleStrip = false;
  uint32_t m_singleOffset = 0;
};
