// Reader of TIFF-structured data: TIFF files, the cameras' raw files and the
// Exif block of JPEG files. Walks the image file directories with the
// directory classes, which fill the metadata store, keeps one record per
// image and serves the embedded images.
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

class CZrImageInfo;

class CZrTiffReader : public IZrImageReader {
 public:
  enum : uint32_t { kEmbeddedRecords = 3 };

  CZrTiffReader(IZrByteStream* stream, CZrImageInfo* store);
  ~CZrTiffReader() override;
  CZrTiffReader(const CZrTiffReader&) = delete;
  CZrTiffReader& operator=(const CZrTiffReader&) = delete;

  static IPlavexError* Sniff(IZrByteStream* stream, uint32_t* kind);

  // IZrImageReader, in slot order.
  IPlavexError* DecodeBand() override;
  bool IsDecodeDone() override;
  void GetProgress(uint32_t* done, uint32_t* total) override;
  IPlavexError* Open() override;
  uint32_t GetEmbeddedImageCount() override;
  IPlavexError* GetEmbeddedImageFormat(uint32_t n, int32_t* colorSpace) override;
  IPlavexError* GetEmbeddedImageWidth(uint32_t n, int32_t* width) override;
  IPlavexError* GetEmbeddedImageHeight(uint32_t n, int32_t* height) override;
  IPlavexError* GetEmbeddedImageData(uint32_t n, ZrEmbeddedImageRequest* request) override;
  IPlavexError* DecodeEmbeddedImage(uint32_t n, IPlavexImage* destination) override;
  IPlavexError* BeginDecodeScaled(IPlavexImage* destination, uint32_t scale,
                                  ZrCompressedDataRequest* request) override;
  IPlavexError* BeginDecode(IPlavexImage* destination, ZrCompressedDataRequest* request) override;
  IPlavexError* RewriteWithImageDescriptors(IZrByteStream* output, ZrImageDescriptor* descriptors,
                                            uint32_t count) override;
  IPlavexError* RewriteWithImageSources(IZrByteStream* output, IPlavexDataSource** sources,
                                        uint32_t count) override;
  IPlavexError* Rewrite(IZrByteStream* output) override;
  IPlavexError* DecodeBandAt(int32_t band) override;

  // Opens an Exif block (the stream's offset 0 is its TIFF header): every
  // directory into the store and the IFD1 thumbnail into embedded record 1,
  // without publishing main-image keys, which belong to the JPEG file.
  IPlavexError* OpenExifBlock();

  IPlavexError* ReadRawStrips(ZrCompressedDataRequest* request);

  // Read-only views for the writer, the JPEG reader and tests.
  const CZrTiffImageRecord& GetMainRecord() const { return m_main; }
  const CZrTiffImageRecord& GetEmbeddedRecord(uint32_t n) const { return m_embedded[n - 1]; }
  uint32_t GetFileKind() const { return m_fileKind; }
  uint8_t GetSwap() const { return m_entryStream.GetSwap(); }
  bool IsOpened() const { return m_opened != 0; }
  const CZrMakerNote& GetMakerNote() const { return m_makerNote; }
  // Quality code of the thumbnails a rewrite makes (11 unless set).
  void SetThumbnailQuality(uint32_t code) { m_thumbnailQuality = code; }

 private:
  IPlavexError* OpenParts(bool publish);
  IPlavexError* ReadHeader();
  IPlavexError* ReadDirectories();
  IPlavexError* ReadEmbeddedJpegInfo(CZrTiffImageRecord* record);
  IPlavexError* OpenEmbeddedJpeg(CZrTiffImageRecord* record);
  IPlavexError* PublishMainImageKeys();
  IPlavexError* KeepOpaqueMakerNote();
  // Record n (1 to 3) or null.
  CZrTiffImageRecord* Record(uint32_t n);
  // The record that the format, width and height queries of image n answer
  // from: null with *err set for a bad argument or a missing image, and null
  // without an error when the file does not open.
  CZrTiffImageRecord* QueriedRecord(uint32_t n, const int32_t* out, IPlavexError** err);
  bool HasImage(const CZrTiffImageRecord& r) const;
  // The three rewrite slots: new images from sources (sources non-null),
  // descriptors (descriptors non-null) or none.
  IPlavexError* RewriteWith(IZrByteStream* output, IPlavexDataSource** sources, const ZrImageDescriptor* descriptors,
                            uint32_t count);

  IZrByteStream* m_stream;
  CZrByteOrderStream m_entryStream;
  CZrImageIfd m_imageIfd;
  CZrExifIfd m_exifIfd;
  CZrGpsIfd m_gpsIfd;
  CZrMakerNote m_makerNote;
  CZrScannerIfd m_scannerIfd;
  CZrPreviewIfd m_previewIfd;
  CZrInteropIfd m_interopIfd;
  CZrTiffImageRecord m_main;
  CZrTiffImageRecord m_embedded[kEmbeddedRecords];
  CZrImageInfo* m_store;
  uint32_t m_fileKind = 0;
  uint8_t m_opened = 0;
  uint8_t m_decodeDone = 0;
  uint32_t m_scale = 1;
  uint32_t m_outputHeight = 0;
  uint32_t m_thumbnailQuality = 11;
  uint32_t m_firstDirectory = 0;
  // Set when the stream is the Exif block of a JPEG file.
  uint8_t m_exifBlock = 0;
};
