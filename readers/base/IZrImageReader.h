// The interface every file-format reader implements, the records exchanged
// through it, and the file-kind codes the sniffers yield.
#pragma once
#include <cstdint>

#include "filelib/core/IZrByteStream.h"
#include "plavex/PlavexError.h"
#include "zrwin/zrabi.h"

class IPlavexImage;
class IPlavexDataSource;
class CZrImageInfo;

// File kinds yielded by the sniffers (and the TIFF reader's own raw kind).
enum ZrFileKind : uint32_t {
  kZrFileTiff = 1,
  kZrFileTiffLzw = 2,
  kZrFileTiffDeflate = 3,
  kZrFileTiffJpeg = 4,
  kZrFileTiffPackBits = 5,
  kZrFileJpeg = 16,
  kZrFileJpegProgressive = 17,
  kZrFileJpegExif = 32,
  kZrFileBmp = 0x100,
  kZrFilePng = 0x4000,
  kZrFileQuickTime = 0x10000,
  kZrFileWave = 0x20000,
  kZrFileRaw = 0x100000,
  kZrFileDustReference = 0x200000,
  kZrFileUnknown = 0x800000,
};

// Tag that marks a ZrDataBlock.
constexpr uint32_t kZrDataBlockTag = 0x00496D62;

// A caller's buffer for stored bytes.
struct ZrDataBlock {
  uint32_t tag;   // kZrDataBlockTag
  uint32_t size;  // bytes
  void* data;     // the caller's buffer or null
};

// How an embedded image is delivered (GetEmbeddedImageData).
struct ZrEmbeddedImageRequest {
  enum : uint32_t { kAsk = 0, kStoredJpeg = 1, kDecode = 2 };
  uint32_t kind;
  uint8_t decode;       // set when pointer is a destination IPlavexImage
  uint8_t reserved[3];
  void* pointer;        // ZrDataBlock*, IPlavexImage* or null
};

// One embedded image handed to RewriteWithImageDescriptors.
struct ZrImageDescriptor {
  enum : uint32_t { kDataBlock = 1, kImageSource = 2 };
  uint32_t kind;
  uint32_t reserved;
  void* pointer;        // ZrDataBlock* or IPlavexDataSource*
};

// Allocator a caller may give for the undecoded image data.
typedef void* (ZR_STDCALL* ZrAllocateFunc)(uint32_t size, uint32_t context);

// Optional request for the undecoded image data (BeginDecode, BeginDecodeScaled).
struct ZrCompressedDataRequest {
  uint32_t reserved;
  uint32_t size;           // in: caller's buffer size; out: bytes needed or delivered
  uint32_t bits;           // out: bits per sample of the data, 0 when nothing delivered
  void* data;              // caller's buffer or null
  ZrAllocateFunc allocate; // or null
  uint32_t context;        // passed to allocate
};

class IZrImageReader {
 public:
  // Decodes the next band of rows of the main image.
  virtual IPlavexError* DecodeBand() = 0;
  // True when every row has been delivered.
  virtual bool IsDecodeDone() = 0;
  // Rows delivered and rows in total; either pointer may be null.
  virtual void GetProgress(uint32_t* done, uint32_t* total) = 0;
  // Parses the file once into the metadata store.
  virtual IPlavexError* Open() = 0;
  // Embedded images are numbered from 1.
  virtual uint32_t GetEmbeddedImageCount() = 0;
  virtual IPlavexError* GetEmbeddedImageFormat(uint32_t n, int32_t* colorSpace) = 0;
  virtual IPlavexError* GetEmbeddedImageWidth(uint32_t n, int32_t* width) = 0;
  virtual IPlavexError* GetEmbeddedImageHeight(uint32_t n, int32_t* height) = 0;
  virtual IPlavexError* GetEmbeddedImageData(uint32_t n, ZrEmbeddedImageRequest* request) = 0;
  virtual IPlavexError* DecodeEmbeddedImage(uint32_t n, IPlavexImage* destination) = 0;
  // Scale 1, 2, 4 or 8.
  virtual IPlavexError* BeginDecodeScaled(IPlavexImage* destination, uint32_t scale,
                                          ZrCompressedDataRequest* request) = 0;
  virtual IPlavexError* BeginDecode(IPlavexImage* destination, ZrCompressedDataRequest* request) = 0;
  virtual IPlavexError* RewriteWithImageDescriptors(IZrByteStream* output,
                                                    ZrImageDescriptor* descriptors, uint32_t count) = 0;
  virtual IPlavexError* RewriteWithImageSources(IZrByteStream* output, IPlavexDataSource** sources,
                                                uint32_t count) = 0;
  virtual IPlavexError* Rewrite(IZrByteStream* output) = 0;
  virtual ~IZrImageReader() {}
  // Decodes band number band on demand; readers without random access succeed
  // doing nothing.
  virtual IPlavexError* DecodeBandAt(int32_t band) = 0;
  // Rows of the bands that DecodeBandAt numbers, once a decoding is set up;
  // 0 when bands are the destination's tile rows.
  virtual uint32_t GetBandRows() { return 0; }
};
