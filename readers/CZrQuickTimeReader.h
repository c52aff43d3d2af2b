// Reader of the cameras' QuickTime movies, which begin with a preview atom
// "pnot". Open reads the movie header's date, the first video sample
// description and the maker's shooting-data block inside "udta" into the
// metadata store. The main image is the JPEG frame at the start of the movie
// data, the one embedded image the JPEG preview of the preview picture; both
// are decoded by a JPEG reader on a window of the stream.
#pragma once
#include <cstdint>

#include "readers/base/IZrImageReader.h"

class CZrImageInfo;

class CZrQuickTimeReader : public IZrImageReader {
 public:
  // Layout of the preview picture atom: frame bottom and right, the JPEG.
  enum : uint32_t { kPreviewHeightAt = 14, kPreviewWidthAt = 16, kPreviewJpegAt = 230,
                    kPreviewTrailer = 6 };
  // The shooting-data block: its first and its last byte + 1 from the start
  // of "udta".
  enum : uint32_t { kShootingFirst = 103, kShootingEnd = 336 };

  CZrQuickTimeReader(IZrByteStream* stream, CZrImageInfo* store);
  CZrQuickTimeReader(const CZrQuickTimeReader&) = delete;
  CZrQuickTimeReader& operator=(const CZrQuickTimeReader&) = delete;

  static IPlavexError* Sniff(IZrByteStream* stream, uint32_t* kind);

  // IZrImageReader, in slot order.
  IPlavexError* DecodeBand() override;
  bool IsDecodeDone() override { return m_done; }
  void GetProgress(uint32_t*, uint32_t*) override {}
  IPlavexError* Open() override;
  uint32_t GetEmbeddedImageCount() override { return 1; }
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

  // Read-only views for tests.
  uint32_t GetMovieStart() const { return m_movieStart; }
  uint32_t GetUserDataStart() const { return m_userDataStart; }
  // The DateTime text of a movie-header modification time (seconds since 1904).
  static void FormatDate(uint32_t modificationTime, char out[20]);

 private:
  // Reads n bytes at an offset the caller has checked to lie in the file.
  IPlavexError* ReadAt(uint32_t offset, void* buffer, uint32_t n);
  // Size and type of the atom at offset, which must lie, whole and at least
  // 8 bytes long, inside [offset, end): else 1072.
  IPlavexError* ReadAtom(uint32_t offset, uint64_t end, uint32_t* size, char type[4]);
  IPlavexError* FindUserData();
  IPlavexError* ReadMovieHeader(uint32_t* headerSize);
  IPlavexError* ReadSampleDescription(uint32_t from);
  IPlavexError* ReadShootingData();
  // Size and pixel format of the frame, read from its JPEG headers.
  IPlavexError* ReadFrameGeometry();
  IPlavexError* CheckPreview() const;
  // Decodes the JPEG at base into destination, whole; the preview (after
  // CheckPreview) is read in chunks of about its stored length.
  IPlavexError* DecodeJpegAt(uint32_t base, IPlavexImage* destination, bool preview);
  IPlavexError* Fail(long code) const;
  IPlavexError* Add(IPlavexError* err) const;

  IZrByteStream* m_stream;
  CZrImageInfo* m_store;
  IPlavexImage* m_destination = nullptr;
  uint32_t m_fileSize = 0;
  uint32_t m_previewStart = 0;    // S1: the preview picture atom
  uint32_t m_previewSize = 0;     // S2
  uint32_t m_movieDataStart = 0;  // S1 + S2
  uint32_t m_movieStart = 0;      // the movie atom
  uint32_t m_movieEnd = 0;
  uint32_t m_userDataStart = 0;   // U
  uint32_t m_userDataEnd = 0;
  uint32_t m_frameWidth = 0, m_frameHeight = 0, m_framePixelFormat = 0;
  bool m_frameKnown = false;
  bool m_done = false;
  bool m_opened = false;
};
