// Reader of Windows bitmap files: 4- and 8-bit palette images and 24-bit
// colour, uncompressed, stored bottom row first (or top row first when the
// height is negative). The main image is delivered band by band as 8-bit
// RGB, in order or band by band on demand; Rewrite writes a copy of the file
// with the resolution of the metadata store.
#pragma once
#include <cstdint>
#include <vector>

#include "readers/CZrReaderWithoutEmbedded.h"

class CZrBmpReader : public CZrReaderWithoutEmbedded {
 public:
  enum : uint32_t { kFileHeaderBytes = 14, kInfoHeaderBytes = 40 };

  CZrBmpReader(IZrByteStream* stream, CZrImageInfo* store);
  ~CZrBmpReader() override;
  CZrBmpReader(const CZrBmpReader&) = delete;
  CZrBmpReader& operator=(const CZrBmpReader&) = delete;

  static IPlavexError* Sniff(IZrByteStream* stream, uint32_t* kind);

  // IZrImageReader, in slot order.
  IPlavexError* DecodeBand() override;
  bool IsDecodeDone() override;
  void GetProgress(uint32_t* done, uint32_t* total) override;
  IPlavexError* Open() override;
  IPlavexError* BeginDecodeScaled(IPlavexImage* destination, uint32_t scale,
                                  ZrCompressedDataRequest* request) override;
  IPlavexError* BeginDecode(IPlavexImage* destination, ZrCompressedDataRequest* request) override;
  IPlavexError* RewriteWithImageDescriptors(IZrByteStream* output, ZrImageDescriptor* descriptors,
                                            uint32_t count) override;
  IPlavexError* RewriteWithImageSources(IZrByteStream* output, IPlavexDataSource** sources,
                                        uint32_t count) override;
  IPlavexError* Rewrite(IZrByteStream* output) override;
  IPlavexError* DecodeBandAt(int32_t band) override;
  uint32_t GetBandRows() override { return m_bandRows; }

  // Read-only views for tests.
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  bool IsTopDown() const { return m_topDown; }
  uint32_t GetStoredRowBytes() const { return m_storedRowBytes; }
  // Dots per inch for a pixels-per-metre field (72 for none).
  static double ResolutionFromPixelsPerMetre(int32_t pixelsPerMetre);
  // The pixels-per-metre field Rewrite writes for a resolution.
  static int32_t PixelsPerMetreFromResolution(double dpi);

 private:
  uint16_t BitsPerPixel() const;
  uint32_t InfoU32(uint32_t offset) const;
  IPlavexError* ReadPalette(uint32_t fileSize);
  // Converts and delivers the rows [top, top + rows) of the image.
  IPlavexError* DeliverBand(uint32_t top, uint32_t rows);
  void ConvertRow(const uint8_t* src, uint8_t* dst) const;
  void FreeBuffers();

  IZrByteStream* m_stream;
  CZrImageInfo* m_store;
  IPlavexImage* m_destination = nullptr;
  uint8_t m_fileHeader[kFileHeaderBytes] = {};
  uint8_t m_infoHeader[kInfoHeaderBytes] = {};
  uint32_t m_headerSize = 0;      // size of the information header in the file
  uint32_t m_width = 0;
  uint32_t m_height = 0;          // rows, whatever the stored sign
  bool m_topDown = false;         // rows stored top row first (negative height)
  uint32_t m_dataOffset = 0;
  uint32_t m_storedRowBytes = 0;  // pixel bytes of a stored row with its padding
  uint32_t m_outputRowBytes = 0;  // 3 x width
  uint32_t m_bandRows = 0;
  uint32_t m_rowsRemaining = 0;
  bool m_opened = false;
  uint8_t m_palette[256][3] = {}; // red, green, blue; entries the file lacks are black
  std::vector<uint8_t> m_band;    // output rows converted at a time (up to a band)
  std::vector<uint8_t> m_stored;  // a band's stored rows, for streams not held in memory
};
