// Reader of TIFF-structured data: TIFF files, the cameras' raw files and the
// Exif block of JPEG files. Walks the image file directories with the
// directory classes, which fill the metadata store, keeps one record per
// image and serves the embedded images.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "readers/CZrRawHuffmanDecoder.h"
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
  // The reader of a sniffed kind: the PackBits, Deflate or JPEG strip
  // reader for kinds 5, 3 and 4, else this class; null when memory runs
  // out. The caller refuses LZW (kind 2) before.
  static CZrTiffReader* Create(uint32_t kind, IZrByteStream* stream, CZrImageInfo* store);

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
  uint32_t GetBandRows() override { return m_record ? m_bandRows : 0; }

  // Opens an Exif block (the stream's offset 0 is its TIFF header): every
  // directory into the store and the IFD1 thumbnail into embedded record 1,
  // without publishing main-image keys, which belong to the JPEG file.
  IPlavexError* OpenExifBlock();
  // Makes the reader an Exif block without directories, for a JPEG file
  // that has none: parsed, of file kind 32, no images, the main image of the
  // given resolution; its rewrite writes a block from the store alone,
  // uncalibrated where the store names no colour space (an image that is
  // not sRGB) when asked.
  void BeginEmptyExifBlock(double resolution, bool uncalibrated);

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
  // The decoding set up last: output size and rows per band.
  uint32_t GetOutputWidth() const { return m_outWidth; }
  uint32_t GetOutputHeight() const { return m_outputHeight; }

 protected:
  // How the strips of the record being decoded are stored.
  enum class Layout {
    kPlain8,      // 8-bit samples
    kPlain16,     // 16-bit samples in the file's byte order
    kYcbcr,       // 8-bit YCbCr, chroma shared by two pixels
    kMosaic16,    // one 16-bit sample per pixel, shifted up to 16 bits
    kPacked12,    // two 12-bit samples in three bytes
    kPadded12,    // ten 12-bit samples in 15 bytes and a pad byte
    kRawHuffman,  // Huffman-coded raw data
    kJpeg,        // JPEG strips
  };

  // The decoding set-up of Part band decoding: checks what can be decoded,
  // sizes the destination, chooses band rows and allocates the band buffer.
  IPlavexError* StartDecode(IPlavexImage* destination, CZrTiffImageRecord* record);
  // Compression 32773, 8 or 7 for the subclasses; 0 for this class.
  virtual uint32_t StripCompression() const { return 0; }
  // The subclass's own set-up once the common one is done.
  virtual IPlavexError* PrepareStrips() { return nullptr; }
  // Output row o of JPEG strips at the output scale.
  virtual IPlavexError* ProduceJpegRow(uint32_t o, uint8_t* out);
  // Stored row `index` of PackBits or Deflate strips (rows are asked for in
  // increasing order within one decoding).
  virtual IPlavexError* ReadCompressedRow(uint32_t index, uint8_t* out);
  // Hands rows [m_rowsDone, m_rowsDone + rows) of the band buffer to the
  // destination and moves on; sets the done flag at the output height.
  IPlavexError* DeliverBand(uint32_t rows);
  // Reads strip i whole into buffer (its size); error 1407 for a strip
  // outside the tables or the file.
  IPlavexError* ReadStrip(uint32_t strip, std::vector<uint8_t>* buffer, uint32_t* length);
  // The bytes of strip i: in the stream's own memory where it has one, else
  // read into buffer.
  IPlavexError* StripBytes(uint32_t strip, std::vector<uint8_t>* buffer, const uint8_t** data, uint32_t* length);
  // Stored rows in strip i.
  uint32_t StripRows(uint32_t strip) const;
  // Stored row to one output row: each output pixel the per-sample average
  // of m_scale stored pixels (of them the first m_pixelSamples samples);
  // 16-bit samples are put into the machine's order first when swap is set.
  void ReduceRow(const uint8_t* source, uint8_t* destination, bool swap) const;
  // 16-bit samples of a row into the machine's order.
  static void SwapSamples(uint8_t* row, uint32_t bytes);

  CZrByteOrderStream& EntryStream() { return m_entryStream; }
  uint32_t Scale() const { return m_scale; }

  // Decoding state.
  CZrTiffImageRecord* m_record = nullptr;
  IPlavexImage* m_destination = nullptr;
  Layout m_layout = Layout::kPlain8;
  uint32_t m_inputRowBytes = 0;   // one stored row
  uint32_t m_fullRowBytes = 0;    // one delivered row at full width
  uint32_t m_outRowBytes = 0;     // one delivered row at the output width
  uint32_t m_outWidth = 0;
  uint32_t m_pixelBytes = 0;      // bytes of one delivered pixel
  uint32_t m_storedPixelBytes = 0;  // bytes of one stored pixel
  uint32_t m_pixelSamples = 0;    // samples of one delivered pixel
  uint32_t m_stripRows = 0;       // rows per strip (the height for one strip)
  uint32_t m_strips = 0;          // usable strips
  uint32_t m_nextStrip = 0;
  uint32_t m_bandRows = 0;
  uint32_t m_rowsDone = 0;
  bool m_compressed = false;      // strips of the subclass's compression
  bool m_averageReduce = true;    // reduced rows average pixels, else keep the first
  std::vector<uint8_t> m_band;
  uint8_t m_decodeDone = 0;
  uint32_t m_scale = 1;
  uint32_t m_outputHeight = 0;

 private:
  IPlavexError* OpenParts(bool publish);
  IPlavexError* ReadHeader();
  // exifBlock: the stream is a JPEG file's Exif block.
  IPlavexError* ReadDirectories(bool exifBlock);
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

  IPlavexError* BeginCommon(IPlavexImage* destination, uint32_t scale, ZrCompressedDataRequest* request);
  // Band decoding (CZrTiffReaderBands.cpp).
  IPlavexError* CheckDecodable(const CZrTiffImageRecord& r, bool mosaic) const;
  IPlavexError* SetOutputSize(const CZrTiffImageRecord& r, bool mosaic);
  IPlavexError* ChooseLayout(const CZrTiffImageRecord& r, bool mosaic);
  // Output rows [first, first + count) at the output scale into out.
  IPlavexError* ProduceRows(uint32_t first, uint32_t count, uint8_t* out);
  IPlavexError* ProduceStripRow(uint32_t row, uint8_t* out);
  IPlavexError* ReadStoredRow(uint32_t index, uint8_t* out);
  // Stored row (file order) that output row o of a mosaic comes from.
  uint32_t MosaicSourceRow(uint32_t o) const;
  void UnpackMosaicRow(const uint8_t* stored, uint16_t* samples) const;
  void ReduceMosaicRow(const uint16_t* source, uint16_t* destination) const;
  void ConvertYcbcrRow(const uint8_t* stored, uint8_t* out) const;
  // Compressed raw data (CZrTiffReaderRaw.cpp).
  // A row state and the stream position of the byte after its bits.
  struct RawResume {
    uint64_t position = 0;
    CZrRawHuffmanDecoder::RowState state;
  };
  IPlavexError* StartRaw(const CZrTiffImageRecord& r);
  IPlavexError* ProduceRawRows(uint32_t first, uint32_t count, uint8_t* out);
  IPlavexError* RawSeek(uint32_t sourceRow);
  IPlavexError* RawDecodeInto(uint8_t* buffer, uint32_t rows);
  IPlavexError* LoadRawChunk(uint64_t position);
  void SaveRawState(uint32_t sourceRow);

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
  uint32_t m_thumbnailQuality = 11;
  // An Exif block made anew for an image that is not sRGB.
  bool m_uncalibratedBlock = false;
  uint32_t m_firstDirectory = 0;
  // Set when the stream is the Exif block of a JPEG file.
  uint8_t m_exifBlock = 0;

  // Band decoding, private part.
  uint32_t m_fileSize = 0;
  bool m_swap16 = false;          // 16-bit samples to swap into machine order
  uint32_t m_mosaicBorder = 6;    // columns kept at full resolution on each side
  bool m_complementary = false;   // CFA pattern yellow, cyan, green, magenta
  bool m_twoFields = false;       // packed rows: even rows first, then the odd
  uint32_t m_mosaicShift = 0;     // 16-bit mosaic rows: 16 - bits per sample
  std::vector<uint8_t> m_row;     // one stored row
  std::vector<uint16_t> m_samples;  // one mosaic row at full width
  // Compressed raw data.
  std::unique_ptr<CZrRawHuffmanDecoder> m_raw;
  std::vector<uint8_t> m_rawChunk;
  std::vector<uint64_t> m_rawStripStart;   // stream position of each strip, then the total
  std::vector<uint32_t> m_rawStripLength;  // bytes of each strip inside the file
  uint64_t m_rawChunkBase = 0;
  uint32_t m_rawChunkLength = 0;
  uint32_t m_rawNext = 0;                  // source row the decoder stands before
  bool m_rawValid = false;
  std::map<uint32_t, RawResume> m_rawStates;  // by source row

};
