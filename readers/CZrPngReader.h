// Reader of PNG files without interlacing and without alpha: grey 1 to 16
// bits, RGB 8 and 16 bits, palette 1 to 8 bits. Open walks the chunks once
// (IHDR, PLTE, IDAT and IEND are read; CRCs are not checked); the main image
// is delivered in order from the top, band by band, as 8- or 16-bit grey or
// RGB, its data inflated only as far as the band being delivered needs.
#pragma once
#include <cstdint>
#include <vector>

#include "readers/CZrInflater.h"
#include "readers/CZrReaderWithoutEmbedded.h"

class CZrPngReader : public CZrReaderWithoutEmbedded {
 public:
  enum : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3 };

  CZrPngReader(IZrByteStream* stream, CZrImageInfo* store);
  CZrPngReader(const CZrPngReader&) = delete;
  CZrPngReader& operator=(const CZrPngReader&) = delete;

  static IPlavexError* Sniff(IZrByteStream* stream, uint32_t* kind);

  // IZrImageReader, in slot order.
  IPlavexError* DecodeBand() override;
  bool IsDecodeDone() override { return m_done; }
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

  // Read-only views for tests.
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  uint32_t GetColorSpace() const { return m_colorSpace; }
  uint32_t GetBandRowsSet() const { return m_bandRows; }
  uint32_t GetIdatCount() const { return m_idatCount; }

 private:
  IPlavexError* ReadChunkHeader(uint32_t* length, char type[4]);
  IPlavexError* ReadHeader(uint32_t length);
  IPlavexError* ReadPalette(uint32_t length);
  IPlavexError* SkipBytes(uint32_t n);
  // Inflates exactly n bytes of image data into out.
  IPlavexError* InflateRows(uint8_t* out, uint32_t n);
  // Hands the inflater the next piece of IDAT data.
  IPlavexError* NextInput();
  // Undoes the row's filter in place; prior is the unfiltered row above.
  IPlavexError* Unfilter(uint8_t* row, const uint8_t* prior) const;
  void Expand(const uint8_t* raw, uint8_t* out) const;
  void FreeBuffers();

  IZrByteStream* m_stream;
  CZrImageInfo* m_store;
  IPlavexImage* m_destination = nullptr;
  uint32_t m_fileSize = 0;
  // Header.
  uint32_t m_width = 0, m_height = 0;
  uint8_t m_depth = 0, m_colorType = 0;
  uint8_t m_filterUnit = 1;       // bytes of a whole pixel (at least 1)
  uint8_t m_outputPixelBytes = 0;
  uint32_t m_colorSpace = 0;
  uint32_t m_rawRowBytes = 0;     // one row of samples, without its filter byte
  uint32_t m_outputRowBytes = 0;
  bool m_headerRead = false;
  // Palette: red, green, blue; indices beyond the PLTE entries give black.
  uint8_t m_palette[256][3] = {};
  uint32_t m_paletteWords[256] = {};  // the same entries, one word each (byte 3 zero)
  bool m_paletteRead = false;
  // Image data.
  uint32_t m_firstIdatPosition = 0;
  uint32_t m_firstIdatLength = 0;
  uint32_t m_largestIdat = 0;
  uint32_t m_idatCount = 0;
  uint32_t m_idatIndex = 0;       // the IDAT chunk being read, from 0
  uint32_t m_idatLength = 0;
  uint32_t m_idatRead = 0;        // bytes of it handed to the inflater
  bool m_opened = false;
  bool m_done = false;
  // Decoding.
  uint32_t m_bandRows = 0;
  uint32_t m_rowsDelivered = 0;
  CZrInflater m_inflater;
  std::vector<uint8_t> m_compressed;  // a piece of IDAT data, for streams not held in memory
  // Inflated rows, each a filter byte and the samples: the whole band for
  // 8-bit grey and RGB, else two rows.
  std::vector<uint8_t> m_inflated;
  std::vector<uint8_t> m_rowAbove;    // the last unfiltered row of the previous band
  std::vector<uint8_t> m_output;      // the band's expanded rows
};
