// The common part of the TIFF/Exif writer: the output's entry stream, one
// object of each directory class, the records of the images it writes, and
// the header and directories in their fixed order.
#pragma once
#include <cstdint>

#include "readers/base/CZrTiffImageRecord.h"
#include "readers/base/IZrImageReader.h"
#include "tiffmeta/CZrByteOrderStream.h"
#include "tiffmeta/CZrExifIfd.h"
#include "tiffmeta/CZrGpsIfd.h"
#include "tiffmeta/CZrImageIfd.h"
#include "tiffmeta/CZrInteropIfd.h"
#include "tiffmeta/CZrMakerNote.h"
#include "tiffmeta/CZrPreviewIfd.h"
#include "tiffmeta/CZrScannerIfd.h"
#include "tiffmeta/CZrSubIfd.h"
#include "tiffmeta/IZrTiffWriter.h"

class CZrImageInfo;
class IPlavexDataSource;

class CZrTiffWriterBase : public IZrTiffWriter {
 public:
  enum : uint32_t { kEmbeddedRecords = 3 };

  CZrTiffWriterBase();
  ~CZrTiffWriterBase() override;
  CZrTiffWriterBase(const CZrTiffWriterBase&) = delete;
  CZrTiffWriterBase& operator=(const CZrTiffWriterBase&) = delete;

  bool IsDone() override { return m_done != 0; }

  virtual IPlavexError* WriteHeader();
  virtual IPlavexError* WriteDirectories();
  virtual IPlavexError* WriteEmbeddedImageData() = 0;
  virtual IPlavexError* BeginImageData(uint32_t ignored, CZrTiffImageRecord* record) = 0;
  // Describes an image source (or, without one, the store's main image) in
  // a record.
  virtual IPlavexError* SetImage(IPlavexDataSource* source, CZrTiffImageRecord* record);
  virtual IPlavexError* WriteImageSample() = 0;

  void SetThumbnailQuality(uint32_t code) { m_thumbnailQuality = code; }
  // For an Exif block made anew of an image that is not sRGB: where the
  // store has no ColorSpace the block says uncalibrated (65535) instead of
  // sRGB (1).
  void SetUncalibratedDefault() { m_exifIfd.defaultColorSpace = 65535; }
  uint32_t GetFileKind() const { return m_fileKind; }
  const CZrTiffImageRecord& GetEmbeddedRecord(uint32_t n) const { return m_embedded[n - 1]; }

 protected:
  IPlavexError* Init(IZrByteStream* output, CZrImageInfo* store, uint32_t fileKind, uint32_t reserved,
                     uint8_t swap);
  // Number of records described by an ordinary image (not the second
  // mosaic of a raw file).
  uint32_t CountOrdinaryImages() const;

  CZrByteOrderStream m_out;
  CZrImageIfd m_imageIfd;
  CZrExifIfd m_exifIfd;
  CZrGpsIfd m_gpsIfd;
  CZrMakerNote m_makerNote;
  CZrSubIfd m_subIfd;
  CZrScannerIfd m_scannerIfd;
  CZrPreviewIfd m_previewIfd;
  CZrInteropIfd m_interopIfd;
  CZrTiffImageRecord m_main;
  CZrTiffImageRecord m_embedded[kEmbeddedRecords];
  uint32_t m_fileKind = kZrFileUnknown;
  uint32_t m_reserved = 0;
  CZrImageInfo* m_store = nullptr;
  IPlavexDataSource* m_sources[kEmbeddedRecords] = {nullptr, nullptr, nullptr};
  const ZrImageDescriptor* m_descriptors[kEmbeddedRecords] = {nullptr, nullptr, nullptr};
  uint8_t m_done = 1;
  uint32_t m_thumbnailQuality = 11;
  // Set when the records are the writer's own (new images), not lent.
  bool m_ownRecords = true;
};
