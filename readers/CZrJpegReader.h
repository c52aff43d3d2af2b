// Reader of JPEG files (JFIF, Exif, progressive): parses the markers and the
// metadata segments into the metadata store, decodes the main image band by
// band (through PICTools for sequential files, libjpeg for progressive ones)
// and on demand with its own baseline decoder, and serves the thumbnails.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "readers/base/IZrImageReader.h"
#include "zrwin/windows.h"
#include "framework/base/ZrSourceIds.h"

class CZrImageInfo;
class CZrSubStream;
class CZrTiffReader;
class CZrProgressiveJpegDecoder;
struct ZrImageInfoBlock;

class CZrJpegReader : public IZrImageReader {
 public:
  enum : uint32_t { kThumbNone = 0, kThumbJpeg = 16, kThumbPalette = 17, kThumbRgb = 18 };
  // Size of the PICTools parameter block.
  enum : uint32_t { kPictoolsBlockSize = 2108 };

  CZrJpegReader(IZrByteStream* stream, CZrImageInfo* store);
  ~CZrJpegReader() override;
  CZrJpegReader(const CZrJpegReader&) = delete;
  CZrJpegReader& operator=(const CZrJpegReader&) = delete;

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
  uint32_t GetBandRows() override { return static_cast<uint32_t>(m_bandRows); }

  // Has the decoders read this reader's stream in chunks of about the stored
  // length of an embedded image (0 when the file gives none) instead of
  // 1 MB: decoding a thumbnail then reads about its own bytes, not a
  // megabyte of the file after it. The stream is not cut at that length, so
  // an image longer than its stored length still decodes whole. Call before
  // decoding.
  void SetEmbeddedLength(uint32_t storedLength);

  // Writes the block of key 0x80E0A as APP10 segments at the output's position.
  IPlavexError* WriteImageInfoSegments(IZrByteStream* output);

  // Metadata segments written from the store at the output's position: the
  // ICC profile as APP2 chunks, a new APP13 holding the IPTC block, and the
  // rebuild of the input's APP13 (the reader's stream just after its
  // marker) with the store's IPTC block and, when given, a new thumbnail
  // resource from a source or from ready JPEG bytes.
  IPlavexError* WriteIccSegments(IZrByteStream* output);
  IPlavexError* WritePhotoshopSegment(IZrByteStream* output);
  IPlavexError* RewritePhotoshopSegment(IZrByteStream* output, IPlavexDataSource* thumbnail);
  IPlavexError* RewritePhotoshopSegmentWithData(IZrByteStream* output, const uint8_t* jpeg, uint32_t size);

  // Read-only views for tests and the rewrite.
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  uint32_t GetPixelFormat() const { return m_pixelFormat; }
  double GetResolution() const { return m_resolution; }
  uint32_t GetSamplingCode() const { return m_samplingCode; }
  uint32_t GetRestartInterval() const { return m_restartInterval; }
  bool IsProgressive() const { return m_progressive != 0; }
  uint32_t GetParseState() const { return m_parseState; }
  uint32_t GetThumbnailKind() const { return m_thumb.kind; }
  // The text of every COM segment met by the parse, in file order.
  const std::vector<std::string>& GetComments() const { return m_comments; }
  // The Exif block (TIFF header first) as found in the APP1 segment.
  const std::vector<uint8_t>& GetExifBlock() const { return m_exifBlock; }
  uint32_t GetExifOffset() const { return m_exifOffset; }

 protected:
  // Bits of the Huffman lookahead: a code and its value bits that fit are
  // decoded with one table load.
  static constexpr uint32_t kLookBits = 11;
  static constexpr uint32_t kLookSize = 1u << kLookBits;
  struct HuffmanTable {
    uint32_t id = 0;             // class << 4 | number
    std::vector<uint16_t> left;  // child for bit 0 of node 256 + i
    std::vector<uint16_t> right; // child for bit 1
    // Lookahead over the next kLookBits bits: length << 8 | symbol for codes
    // that fit, else 0 (then lookNode is the tree node reached after those
    // bits, or 0 where the walk must start again from the root).
    uint16_t look[kLookSize] = {};
    uint16_t lookNode[kLookSize] = {};
    // AC codes whose value bits fit in the same bits: value << 16 |
    // run << 8 | bits used; 0 where the code or its value is longer.
    int32_t acFast[kLookSize] = {};
  };
  struct QuantTable {
    uint32_t id = 0;
    uint32_t values[64] = {};    // natural order
  };
  struct FrameComponent {
    uint32_t id = 0, sampling = 0, quantTable = 0;
  };
  struct ScanComponent {
    const QuantTable* quant = nullptr;
    const HuffmanTable* dc = nullptr;
    const HuffmanTable* ac = nullptr;
    uint32_t id = 0;
    int32_t predictor = 0;
  };
  struct Thumbnail {
    uint32_t kind = 0, width = 0, height = 0, pixelFormat = 0;
    double resolution = 0;
    uint32_t dataOffset = 0, dataSize = 0;
  };
  // Entropy-decoder state at the start of one MCU row.
  struct McuRowState {
    uint32_t position = 0;
    int32_t predictors[3] = {0, 0, 0};
    uint32_t bitsLeft = 0, bitByte = 0, restartCounter = 0;
  };
  typedef IPlavexError* (CZrJpegReader::*McuRoutine)();

  void Reset();
  // The marker walk from the current position up to the scan header.
  IPlavexError* WalkMarkers();
  IPlavexError* ReadMarker(uint16_t* value);
  IPlavexError* ReadU32BE(uint32_t* value);
  IPlavexError* ReadU8(uint8_t* value);
  IPlavexError* Skip(uint32_t count);
  static uint16_t ReadU16BE(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
  static uint32_t ReadU32BE(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
  }

  IPlavexError* ReadQuantTables();
  IPlavexError* ReadHuffmanTables();
  IPlavexError* ReadFrameHeader();
  IPlavexError* ReadRestartInterval();
  IPlavexError* ReadScanHeader();
  IPlavexError* SkipSegment();
  IPlavexError* SkipComment();
  const FrameComponent* FindFrameComponent(uint32_t id) const;
  const QuantTable* FindQuantTable(uint32_t id) const;
  const HuffmanTable* FindHuffmanTable(uint32_t id) const;
  IPlavexError* CheckImageDataRecord();
  IPlavexError* WriteMainImageKeys();
  // Key 0x10003 from the Exif block's first directory, as the Exif reader's
  // own: the frame header then lets a JFIF density win.
  IPlavexError* WriteExifResolution();

  // Metadata segments.
  IPlavexError* ReadJfifSegment();
  IPlavexError* ReadExifSegment();
  IPlavexError* ReadIccSegment();
  IPlavexError* ReadPhotoshopSegment();
  IPlavexError* ReadImageInfoSegment();
  // Parses the Exif block at the stream's position (length bytes, TIFF header
  // first): the one place where the TIFF container reader takes it over.
  IPlavexError* ParseExifBlock(uint32_t base, uint32_t length);

  // Baseline entropy decoding and inverse DCT.
  IPlavexError* FillEntropyBuffer();
  IPlavexError* ReadBit(uint32_t* bit);
  IPlavexError* ReadBits(int32_t n, uint32_t* value);
  // Tops the bit buffer up to at least 25 bits where the data allows.
  void FillBits();
  // Drops the whole bytes read ahead into the bit buffer, so that the entropy
  // position is that of the next unread byte.
  void SyncEntropy();
  uint32_t LookaheadBytes(uint32_t* partialByte) const;
  void RecordState(McuRowState* state) const;
  void RestoreState(const McuRowState& state);
  IPlavexError* TakeFillError();
  static void BuildLookahead(HuffmanTable* table);
  IPlavexError* DecodeSymbol(const HuffmanTable* table, uint32_t* symbol);
  IPlavexError* DecodeBlock(uint32_t blockIndex, uint32_t scanComponent);
  void IdctAccurate(int32_t* block, const uint32_t* quant) const;
  void IdctReduced(int32_t* block, const uint32_t* quant) const;
  void SeekEntropy(uint32_t position);
  uint32_t TellEntropy() const { return m_entropyBase + m_entropyPos; }

  // MCU output.
  bool ChooseMcuRoutine();
  template <int H, int V, int CV>
  IPlavexError* DecodeMcuYcc();
  IPlavexError* DecodeMcuGrey();
  IPlavexError* DecodeMcuRgb();
  IPlavexError* DecodeMcuH1V1() { return DecodeMcuYcc<1, 1, 1>(); }
  IPlavexError* DecodeMcuH2V1() { return DecodeMcuYcc<2, 1, 1>(); }
  IPlavexError* DecodeMcuH1V2() { return DecodeMcuYcc<1, 2, 1>(); }
  IPlavexError* DecodeMcuH2V2() { return DecodeMcuYcc<2, 2, 1>(); }
  // Luminance 2 x 2 with chroma 1 x 2 (sampling code 0x221212).
  IPlavexError* DecodeMcuH2V2C12() { return DecodeMcuYcc<2, 2, 2>(); }
  // Transforms the MCU's blocks in place (their coefficients dequantised).
  void TransformBlocks(uint32_t count, const uint32_t* components);

  // Band decoding.
  IPlavexError* BeginCommon(IPlavexImage* destination, ZrCompressedDataRequest* request,
                            bool progressiveAtScale);
  IPlavexError* FillCompressedDataRequest(ZrCompressedDataRequest* request);
  // Fails with kShortData when the bytes after the scan header are too few
  // to code every block of the frame in bitsPerBlock bits each (checked
  // before a decoding makes its whole-image buffer, its coefficients or its
  // index).
  IPlavexError* CheckScanCanHoldFrame(uint32_t bitsPerBlock);
  IPlavexError* DecodeMcuRows(uint32_t firstRow, uint32_t endRow, bool recordIndex,
                              uint32_t deliverFrom, uint32_t deliverTo);
  IPlavexError* DeliverRows(uint32_t bufferFirstRow, uint32_t top, uint32_t bottom);
  uint32_t OutputWidth() const { return m_width / m_scale; }
  uint32_t OutputHeight() const { return m_height / m_scale; }

  // PICTools path.
  IPlavexError* StartPictoolsDecode();
  IPlavexError* DecodeBandPictools();
  bool OnPictoolsResponse(uint8_t* block, int32_t response);
  void FreePictoolsBuffers();
  void ReleaseDeliveredRows(const uint8_t* front);
  void PutBlockWord(uint32_t offset, uint32_t value);
  uint32_t GetBlockWord(uint32_t offset) const;

  // Rewrite: the segment loop of the three slots and the segments it
  // regenerates; each segment operation starts just after its marker and
  // leaves the input at the segment's end.
  struct RewriteImages {
    IPlavexDataSource** sources = nullptr;
    const ZrImageDescriptor* descriptors = nullptr;
    uint32_t count = 0;
  };
  IPlavexError* RewriteSegments(IZrByteStream* output, const RewriteImages& images);
  IPlavexError* RewriteSegmentLoop(IZrByteStream* output, const RewriteImages& images);
  IPlavexError* RewriteExifSegment(IZrByteStream* output, const RewriteImages& images);
  // An Exif APP1 at the output's position holding block's rewrite.
  IPlavexError* WriteExifSegment(IZrByteStream* output, CZrTiffReader* block, const RewriteImages& images);
  IPlavexError* WriteExifBlock(IZrByteStream* output, uint32_t origin, CZrTiffReader* block,
                               const RewriteImages& images);
  // The Exif block (TIFF header first) that the store as it stands gives a
  // file without a readable block of its own, and the reader that writes it.
  IPlavexError* ComposeExifBlock(std::vector<uint8_t>* out);
  // Sets block up as an Exif block made anew; an uncalibrated one does not
  // claim sRGB where the store names no colour space.
  void BeginNewExifBlock(CZrTiffReader* block, bool uncalibrated) const;
  // Whether a new Exif block may call the image sRGB: a colour image the
  // store gives no embedded profile.
  bool IsSrgbImage() const;
  IPlavexError* RewriteJfxxSegment(IZrByteStream* output, const RewriteImages& images);
  IPlavexError* RewritePhotoshopWith(IZrByteStream* output, const RewriteImages& images);
  IPlavexError* RebuildPhotoshopSegment(IZrByteStream* output, IPlavexDataSource* thumbnail, const uint8_t* jpeg,
                                        uint32_t size);
  IPlavexError* WriteThumbnailResource(IZrByteStream* output, IPlavexDataSource* thumbnail, const uint8_t* jpeg,
                                       uint32_t size);
  IPlavexError* PatchImageDataSize(IZrByteStream* output, uint32_t scanStart);
  // Copies the rest of a segment of length (the length field read) to the
  // output after its marker and length.
  IPlavexError* CopySegment(IZrByteStream* output, uint16_t marker, uint16_t length, uint8_t* buffer);

  // Thumbnails.
  IPlavexError* DecodePaletteThumbnail(IPlavexImage* destination);
  IPlavexError* DecodeRgbThumbnail(IPlavexImage* destination);
  IPlavexError* DecodeJpegThumbnail(IPlavexImage* destination);

  long m_source = zrsrc::kJpeg;
  IZrByteStream* m_stream;
  CZrImageInfo* m_store;
  IPlavexImage* m_destination = nullptr;
  CZrSubStream* m_exifWindow = nullptr;
  CZrTiffReader* m_exifReader = nullptr;
  std::vector<uint8_t> m_exifBlock;
  uint32_t m_exifOffset = 0;
  // Output position of the TIFF header of the Exif block a rewrite wrote.
  uint32_t m_exifHeaderOffset = 0;
  // For a file without a readable Exif block: the block the store gave when
  // the file was parsed (empty when none could be made).
  std::vector<uint8_t> m_storedExifBlock;
  std::vector<std::string> m_comments;

  // Main image.
  uint32_t m_width = 0, m_height = 0, m_pixelFormat = 0;
  double m_resolution = 0, m_rotation = 0;
  uint8_t m_mirror = 0;
  Thumbnail m_thumb;
  // The places of the file's own that a rewrite with new images puts a
  // thumbnail into besides an Exif block: a JFXX APP0 and a thumbnail
  // resource of a Photoshop APP13.
  bool m_jfxxSegment = false;
  bool m_photoshopThumbnail = false;

  int32_t m_scanStart = 0;
  uint32_t m_parseState = 0;
  uint8_t m_progressive = 0;
  std::vector<QuantTable> m_quant;
  std::vector<HuffmanTable> m_huffman;
  std::vector<FrameComponent> m_frame;
  uint32_t m_scanCount = 0;
  ScanComponent m_scan[3];
  uint32_t m_restartInterval = 0;
  uint32_t m_samplingCode = 0;
  uint32_t m_mcuWidth = 0, m_mcuHeight = 0, m_blocksPerMcu = 0;
  std::vector<int32_t> m_blocks;
  // Per block of the MCU: set when the block decoded to its DC coefficient
  // only, which the transforms turn into one flat value.
  uint8_t m_dcOnly[16] = {};
  // The inverse DCT in SSE2 lanes where the processor has SSE2, else in its
  // plain scalar form (both give the same samples); chosen when a decode is
  // set up.
  bool m_laneTransforms = zrwin::CpuHasSSE2();
  McuRoutine m_mcuRoutine = nullptr;
  uint32_t m_rowBytes = 0;
  uint32_t m_idctMode = 1;
  uint32_t m_scale = 1;

  // APP10 reader state.
  ZrImageInfoBlock* m_pendingInfo = nullptr;
  uint32_t m_infoExpected = 0;
  uint8_t m_infoSegments = 0;

  // Band decoding.
  int32_t m_bandRows = 0;
  std::vector<uint8_t> m_band;
  size_t m_bandBytes = 0;      // the band buffer the current decoding needs
  uint8_t* m_write = nullptr;
  uint32_t m_outStride = 0;    // bytes of one scaled output row of whole MCUs
  uint32_t m_mcuColumn = 0, m_mcuRow = 0;
  uint32_t m_rowPosition = 0, m_rowsTotal = 0;
  uint32_t m_restartCounter = 0;
  // Bit buffer: the low m_bitCount bits of m_bitBuffer are the next bits of
  // the entropy-coded data, most significant first.
  uint32_t m_bitBuffer = 0, m_bitCount = 0;
  bool m_entropyExhausted = false;
  IPlavexError* m_fillError = nullptr;  // why the read-ahead stopped
  std::vector<McuRowState> m_index;
  bool m_indexBuilt = false;
  CZrProgressiveJpegDecoder* m_progressiveDecoder = nullptr;

  // Buffered entropy input.
  std::vector<uint8_t> m_entropy;
  uint32_t m_entropyBase = 0, m_entropyPos = 0, m_entropyFill = 0;

  // PICTools.
  uint8_t m_block[kPictoolsBlockSize];
  uint32_t m_context[2] = {0, 0};
  uint8_t* m_input = nullptr;
  uint32_t m_inputCapacity = 0, m_bytesLeft = 0;
  // Bytes of the input queue, and of each read of the progressive decoder.
  uint32_t m_inputChunk = 1048576;
  // Pages of the system's, released page by page as rows are delivered
  // (the first m_outputReleased bytes are gone).
  uint8_t* m_output = nullptr;
  uint32_t m_outputReleased = 0;
  uint32_t m_outputRows = 0, m_outputStride = 0;
  int32_t m_pictoolsBandRows = 0;
  uint8_t m_firstRequest = 1, m_terminatePending = 1;
  bool m_outputRefused = false;  // the output buffer could not be made
  bool m_progressiveShort = false;  // too short for its frame: no decoder
  int32_t m_lastResult = 0;
};
