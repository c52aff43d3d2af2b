// TIFF reader: decoding set-up, in-order and on-demand bands of strip images
// (8- and 16-bit samples, YCbCr 2 x 1, 16-bit, packed and padded 12-bit
// mosaics) at 1/1 to 1/8. Every output row is made from the stored rows its
// row number maps to, so bands in order, bands on demand and reduced sizes
// take the same rows wherever strips and bands begin.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/CZrTiffReader.h"
#include "framework/base/ZrSourceIds.h"
#include "readers/base/ZrBandRows.h"

namespace {
const long kSrc = zrsrc::kTiff;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
// Passes null through, so the result of a call can be wrapped and returned directly, as
// ReadStoredRow does.
IPlavexError* Add(IPlavexError* err) { return err ? PLAVEX_ADD(kSrc, err) : nullptr; }

bool IsMosaicCode(uint32_t cs) { return cs >= plavex::kCsBodyMosaic1 && cs <= plavex::kCsCompactMosaic; }
bool IsComplementary(const uint8_t* cfa) { return cfa[0] == 5 && cfa[1] == 3 && cfa[2] == 1 && cfa[3] == 4; }

// Rounds halves up, so 127.5 gives 128, and limits the value before the cast, because converting
// an out-of-range double to a byte is undefined.
uint8_t ClampByte(double v) {
  const double r = std::floor(v + 0.5);
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}
}  // namespace

// Runs before anything is sized or allocated. Besides codes 1 and 34713 it admits the one code
// that StripCompression() names; a return of 0 there names none.
IPlavexError* CZrTiffReader::CheckDecodable(const CZrTiffImageRecord& r, bool mosaic) const {
  const uint32_t c = r.compression;
  const bool own = StripCompression() != 0 && c == StripCompression();
  if (c != 1 && c != 34713 && !own) return Fail(zrerr::kFileFormat);
  // The row code takes the samples of a pixel as neighbours, which separate planes do not give.
  if (r.planarConfiguration == 2 && r.samplesPerPixel > 1) return Fail(zrerr::kFileFormat);
  const uint32_t bits = r.bitsPerSample[0];
  if (bits < 1 || bits > 16) return Fail(zrerr::kBadDepth);
  // A mosaic passes only with code 1 or 34713, so a derived class's own strip compression never
  // reaches the mosaic unpacking.
  if (mosaic) {
    if (c == 34713 || c == 1) return r.samplesPerPixel == 1 ? nullptr : Fail(zrerr::kFileFormat);
    return Fail(zrerr::kFileFormat);
  }
  if (c == 34713) return Fail(zrerr::kFileFormat);
  // TIFF packs samples of other depths, which whole-byte rows would misread.
  if (bits != 8 && bits != 16) return Fail(zrerr::kBadDepth);
  const uint32_t spp = r.samplesPerPixel;
  if (spp != 1 && spp != 3 && spp != 4) return Fail(zrerr::kFileFormat);
  if (r.photometric == 6) {
    // Returns before the subsampling test, which concerns only the uncompressed 2 x 1 groups that
    // ConvertYcbcrRow reads.
    if (c == 7) return nullptr;
    // Uncompressed YCbCr: 8-bit samples, chroma shared by two pixels of a row.
    if (c != 1 || bits != 8 || spp != 3 || r.ycbcrSubsampling[0] != 2 || r.ycbcrSubsampling[1] != 1) {
      return Fail(zrerr::kFileFormat);
    }
  }
  return nullptr;
}

// Must agree with MosaicSourceRow and ReduceMosaicRow, which derive their source positions from
// the sizes set here. Plain images simply lose the remainder: 103 columns at 1/4 give 25.
IPlavexError* CZrTiffReader::SetOutputSize(const CZrTiffImageRecord& r, bool mosaic) {
  const uint32_t s = m_scale, w = r.width, h = r.height;
  m_complementary = mosaic && IsComplementary(r.cfaPattern);
  m_mosaicBorder = m_complementary ? 8 : 6;
  if (s == 1) {
    m_outWidth = w;
    m_outputHeight = h;
  } else if (mosaic) {
    // Too small a mosaic has nothing between its full-resolution borders.
    if (m_complementary) {
      if (w <= 16 || h <= 4) return Fail(zrerr::kUnsupported);
      m_outWidth = (((w - 16) / s) & ~1u) + 16;
      m_outputHeight = (h - 4) / s + 4;
    } else {
      if (w <= 12 || h <= 12) return Fail(zrerr::kUnsupported);
      // The middle is kept even so that whole colour pairs remain. A width of 100 at 1/8 gives 88
      // / 8 = 11, cut to 10, plus the two borders of 6: 22 columns.
      m_outWidth = (((w - 12) / s) & ~1u) + 12;
      m_outputHeight = (((h - 12) / s) & ~1u) + 12;
    }
  } else {
    m_outWidth = w / s;
    m_outputHeight = h / s;
  }
  // A plain image narrower or lower than the scale ends here, such as 7 columns at 1/8.
  if (m_outWidth == 0 || m_outputHeight == 0) return Fail(zrerr::kBadArgument);
  return nullptr;
}

// Needs m_stripRows, m_complementary and m_outWidth already set. Works in 64 bits so that the row
// sizes cannot wrap before they are tested against the limit.
IPlavexError* CZrTiffReader::ChooseLayout(const CZrTiffImageRecord& r, bool mosaic) {
  const uint64_t w = r.width;
  // Mosaic samples take two bytes in the output whatever their stored depth.
  const uint32_t bytes = r.bitsPerSample[0] > 8 || mosaic ? 2 : 1;
  const uint32_t stored = mosaic ? 1 : r.samplesPerPixel;
  // RGB with an extra sample is delivered as RGB: the extra sample is dropped.
  m_pixelSamples = !mosaic && r.photometric == 2 && stored == 4 ? 3 : stored;
  const uint64_t full = m_pixelSamples * w * bytes;
  uint64_t input = stored * w * bytes;
  m_twoFields = false;
  m_mosaicShift = 0;
  m_compressed = StripCompression() != 0 && r.compression == StripCompression();
  m_averageReduce = true;
  if (m_compressed) {
    m_layout = r.compression == 7 ? Layout::kJpeg : bytes == 2 ? Layout::kPlain16 : Layout::kPlain8;
  } else if (r.compression == 34713) {
    if (r.rawMode == 2) {
      // Ten samples in each 16 bytes: widths 10k + 1 to 10k + 3 do not fit.
      const uint32_t rest = r.width % 10;
      if (rest >= 1 && rest <= 3) return Fail(zrerr::kFileFormat);
      m_layout = Layout::kPadded12;
      // A started block counts as a whole one: a width of 24 gives 30 / 10 = 3 blocks, 48 bytes.
      input = (w + 6) / 10 * 16;
    } else {
      if (!r.rawParams) return Fail(zrerr::kFileFormat);
      m_layout = Layout::kRawHuffman;
    }
  } else if (mosaic) {
    // The depth is not consulted here: the first strip's bytes per row decide. At a width of 3000,
    // exactly 6000 bytes mean 16-bit samples, and any other size is read as packed 12-bit rows of
    // 4500 bytes.
    const uint64_t perRow = r.stripByteCounts[0] / m_stripRows;
    if (perRow != 2 * w) {
      m_layout = Layout::kPacked12;
      input = (3 * w + 1) / 2;
      m_twoFields = m_complementary;
    } else {
      m_layout = Layout::kMosaic16;
      // Moves samples to the top of the 16 bits: at a depth of 12 the shift is 4 and 0x0ABC
      // becomes 0xABC0. The 12-bit layouts are not shifted and stay within 0 to 4095.
      m_mosaicShift = 16 - r.bitsPerSample[0];
    }
  } else if (r.photometric == 6) {
    m_layout = Layout::kYcbcr;
    // Each two pixels take four bytes, two luma and one of each chroma. An odd last pixel still
    // has a full group, so 5 pixels take 12 bytes.
    input = (w + 1) / 2 * 4;
  } else {
    m_layout = bytes == 2 ? Layout::kPlain16 : Layout::kPlain8;
  }
  if (full > 0x7FFFFFFFu || input > 0x7FFFFFFFu) return Fail(zrerr::kBadArgument);
  m_fullRowBytes = static_cast<uint32_t>(full);
  m_inputRowBytes = static_cast<uint32_t>(input);
  // The two pixel sizes differ only when the extra sample is dropped: 8-bit data with four samples
  // has 4 bytes stored and 3 delivered.
  m_storedPixelBytes = stored * bytes;
  m_pixelBytes = m_pixelSamples * bytes;
  m_outRowBytes = m_pixelBytes * m_outWidth;
  return nullptr;
}

// Checks the record, sizes the buffers, describes the image to the destination and resets the
// progress. The record and the destination are used again by every later band, so both must
// outlive the decoding.
IPlavexError* CZrTiffReader::StartDecode(IPlavexImage* destination, CZrTiffImageRecord* record) {
  if (!destination || !record) return Fail(zrerr::kBadArgument);
  // Stays null until the set-up is nearly complete, so after a failed start the band calls report
  // kNotAvailable instead of using half-set fields.
  m_record = nullptr;
  m_destination = destination;
  const CZrTiffImageRecord& r = *record;
  if (r.predictor == 2 && r.compression == 32773) return Fail(zrerr::kFileFormat);
  if (r.colorSpace == 0) return Fail(zrerr::kColorSpace);
  if (m_scale != 1 && m_scale != 2 && m_scale != 4 && m_scale != 8) return Fail(zrerr::kBadArgument);
  const bool mosaic = IsMosaicCode(r.colorSpace);
  IPlavexError* err = CheckDecodable(r, mosaic);
  if (err) return err;
  m_strips = r.GetUsableStripCount();
  if (m_strips == 0 || r.width == 0 || r.height == 0) return Fail(zrerr::kBadStrip);
  // Rows per strip of 0 or past the height mean one strip.
  m_stripRows = (r.rowsPerStrip == 0 || r.rowsPerStrip > r.height) ? r.height : r.rowsPerStrip;
  m_fileSize = m_entryStream.GetStreamSize();
  m_swap16 = m_entryStream.GetSwap() != 0;
  // The order matters: ChooseLayout uses the complementary flag and the output width that
  // SetOutputSize stores.
  if ((err = SetOutputSize(r, mosaic)) || (err = ChooseLayout(r, mosaic))) return err;
  if ((err = destination->SetColorSpace(static_cast<long>(r.colorSpace))) ||
      (err = destination->SetSize(static_cast<long>(m_outWidth), static_cast<long>(m_outputHeight))) ||
      (err = destination->SetTransform(false, 0.0, false)) || (err = destination->SetResolution(r.resolution))) {
    return Add(err);
  }
  long tile = 0;
  if ((err = destination->GetTileSize(&tile))) return Add(err);
  // The band is sized by the larger of the stored row and the full-width output row, not by the
  // reduced row.
  const uint64_t rowBytes = std::max(m_inputRowBytes, m_fullRowBytes);
  uint64_t rows = ZrBandRows(rowBytes, tile);
  // Reduced bands hold a multiple of 2s rows, and at least 2s: at 1/4, 30 rows become 24 and 5
  // become 8.
  if (m_scale > 1) rows = std::max<uint64_t>(rows / (2 * m_scale) * (2 * m_scale), 2 * m_scale);
  m_bandRows = static_cast<uint32_t>(std::min<uint64_t>(rows, m_outputHeight));
  try {
    m_band.assign(static_cast<size_t>(m_bandRows) * m_outRowBytes, 0);
    m_row.assign(m_inputRowBytes, 0);
    // One unpacked row at source width, needed where a mosaic is reduced and where raw rows are
    // decoded only to be passed over.
    if (mosaic) m_samples.assign(r.width, 0);
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  m_nextStrip = 0;
  m_rowsDone = 0;
  m_decodeDone = 0;
  // Set before the two calls below, since helpers such as StripRows and ReadStrip refuse to work
  // without a record. Both error paths clear it again.
  m_record = record;
  if (m_layout == Layout::kRawHuffman && (err = StartRaw(r))) {
    m_record = nullptr;
    return err;
  }
  if (m_compressed && (err = PrepareStrips())) {
    m_record = nullptr;
    return err;
  }
  return nullptr;
}

// The last strip may be short: with 100 rows in strips of 16, strip 6 starts at row 96 and has 4.
// Strips that start past the height have none.
uint32_t CZrTiffReader::StripRows(uint32_t strip) const {
  if (!m_record || strip >= m_strips) return 0;
  const uint64_t first = static_cast<uint64_t>(strip) * m_stripRows;
  if (first >= m_record->height) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(m_stripRows, m_record->height - first));
}

// The buffer grows but never shrinks, so it can be reused between strips; callers must go by
// *length, not by its size.
IPlavexError* CZrTiffReader::ReadStrip(uint32_t strip, std::vector<uint8_t>* buffer, uint32_t* length) {
  if (!m_record || strip >= m_strips) return Fail(zrerr::kBadStrip);
  const uint32_t offset = m_record->stripOffsets[strip], count = m_record->stripByteCounts[strip];
  // Compared by subtraction, because offset + count could wrap in 32 bits.
  if (offset > m_fileSize || count > m_fileSize - offset) return Fail(zrerr::kBadStrip);
  try {
    if (buffer->size() < count) buffer->resize(count);
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  IPlavexError* err = m_entryStream.SeekTo(offset);
  if (!err && count) err = m_entryStream.ReadBytes(buffer->data(), count);
  if (err) return Add(err);
  *length = count;
  return nullptr;
}

// Gives the strip without a copy where the stream has a direct pointer, and otherwise through the
// buffer. *data may therefore point outside the buffer, and in the buffered case it lasts only
// until the buffer is next changed.
IPlavexError* CZrTiffReader::StripBytes(uint32_t strip, std::vector<uint8_t>* buffer, const uint8_t** data,
                                        uint32_t* length) {
  if (!m_record || strip >= m_strips) return Fail(zrerr::kBadStrip);
  const uint32_t offset = m_record->stripOffsets[strip], count = m_record->stripByteCounts[strip];
  if (offset > m_fileSize || count > m_fileSize - offset) return Fail(zrerr::kBadStrip);
  // The seek comes first because the direct pointer is taken as the strip's first byte.
  IPlavexError* err = m_entryStream.SeekTo(offset);
  if (err) return Add(err);
  if (const uint8_t* direct = m_stream->GetDirectPointer()) {
    *data = direct;
    *length = count;
    return nullptr;
  }
  if ((err = ReadStrip(strip, buffer, length))) return err;
  *data = buffer->data();
  return nullptr;
}

// Default for classes that name a strip compression but do not supply its rows one by one.
IPlavexError* CZrTiffReader::ReadCompressedRow(uint32_t, uint8_t*) { return Fail(zrerr::kFileFormat); }

// Finds the row by arithmetic alone and keeps no position, which lets bands be made in any order.
// With 16 rows to a strip, row 37 is row 5 of strip 2.
IPlavexError* CZrTiffReader::ReadStoredRow(uint32_t index, uint8_t* out) {
  if (m_compressed) return ReadCompressedRow(index, out);
  const uint32_t strip = index / m_stripRows;
  if (strip >= m_strips) return Fail(zrerr::kBadStrip);
  const uint64_t within = static_cast<uint64_t>(index % m_stripRows) * m_inputRowBytes;
  const uint64_t offset = m_record->stripOffsets[strip] + within;
  // The row must lie wholly inside both its strip and the file. A strip cut short thus fails only
  // at the rows it lacks.
  if (within + m_inputRowBytes > m_record->stripByteCounts[strip] || offset + m_inputRowBytes > m_fileSize) {
    return Fail(zrerr::kBadStrip);
  }
  IPlavexError* err = m_entryStream.SeekTo(static_cast<uint32_t>(offset));
  if (!err) err = m_entryStream.ReadBytes(out, m_inputRowBytes);
  return Add(err);
}

void CZrTiffReader::SwapSamples(uint8_t* row, uint32_t bytes) {
  for (uint32_t i = 0; i + 1 < bytes; i += 2) std::swap(row[i], row[i + 1]);
}

// Reduces across the row only; the caller has already chosen the stored row. Averages are cut, not
// rounded: 10, 11, 12 and 14 give 47 / 4 = 11. At full size it serves to drop the extra sample.
void CZrTiffReader::ReduceRow(const uint8_t* source, uint8_t* destination, bool swap) const {
  const uint32_t s = m_scale, stored = m_record->samplesPerPixel, spp = m_pixelSamples;
  // ChooseLayout switches averaging on at every start, so a class that wants picked pixels has to
  // clear the flag after that.
  if (!m_averageReduce) {
    // The first pixel of every s.
    for (uint32_t p = 0; p < m_outWidth; ++p) {
      std::memcpy(destination + static_cast<size_t>(p) * m_pixelBytes,
                  source + static_cast<size_t>(p) * s * m_storedPixelBytes, m_pixelBytes);
    }
    if (swap) SwapSamples(destination, m_outRowBytes);
    return;
  }
  if (m_record->bitsPerSample[0] <= 8) {
    for (uint32_t p = 0; p < m_outWidth; ++p) {
      const uint8_t* in = source + static_cast<size_t>(p) * s * stored;
      for (uint32_t c = 0; c < spp; ++c) {
        uint32_t sum = 0;
        for (uint32_t t = 0; t < s; ++t) sum += in[t * stored + c];
        destination[p * spp + c] = static_cast<uint8_t>(sum / s);
      }
    }
    return;
  }
  const uint16_t* in16 = reinterpret_cast<const uint16_t*>(source);
  uint16_t* out16 = reinterpret_cast<uint16_t*>(destination);
  for (uint32_t p = 0; p < m_outWidth; ++p) {
    const uint16_t* in = in16 + static_cast<size_t>(p) * s * stored;
    for (uint32_t c = 0; c < spp; ++c) {
      uint32_t sum = 0;
      for (uint32_t t = 0; t < s; ++t) {
        const uint16_t v = in[t * stored + c];
        // Samples must be in native order before they are added; swapping the finished average
        // would give a different value.
        sum += swap ? CZrByteOrderStream::Swap16(v) : v;
      }
      out16[p * spp + c] = static_cast<uint16_t>(sum / s);
    }
  }
}

void CZrTiffReader::ConvertYcbcrRow(const uint8_t* stored, uint8_t* out) const {
  const uint32_t s = m_scale, w = m_record->width;
  auto put = [](uint8_t* p, double y, double cb, double cr) {
    // Chroma is centred on 128. For Y 100, Cb 128 and Cr 138, red is 114.03, green 92.85 and blue
    // 100, stored as 114, 93 and 100.
    p[0] = ClampByte(y + 1.403 * (cr - 128));
    p[1] = ClampByte(y - 0.344 * (cb - 128) - 0.715 * (cr - 128));
    p[2] = ClampByte(y + 1.773 * (cb - 128));
  };
  if (s == 1) {
    for (uint32_t x = 0; x < w; x += 2) {
      const uint8_t* g = stored + 2 * x;
      put(out + 3 * x, g[0], g[2], g[3]);
      // With an odd width the last group holds one real pixel; writing its second would run past
      // the output row.
      if (x + 1 < w) put(out + 3 * x + 3, g[1], g[2], g[3]);
    }
    return;
  }
  // Y1 of each group; at 1/4 and 1/8 the average of s / 2 groups.
  const uint32_t k = s / 2;
  // At 1/8, k is 4 and output pixel p averages groups 4p to 4p + 3, which cover eight source
  // pixels. At 1/2 it uses group p alone.
  for (uint32_t p = 0; p < m_outWidth; ++p) {
    uint32_t y = 0, cb = 0, cr = 0;
    for (uint32_t t = 0; t < k; ++t) {
      const uint8_t* g = stored + 4 * (static_cast<size_t>(p) * k + t);
      y += g[1];
      cb += g[2];
      cr += g[3];
    }
    put(out + 3 * p, y / k, cb / k, cr / k);
  }
}

// The result has the parity of o, so the colours keep their places in the pattern. It also rises
// with o, which lets raw data be decoded forwards without going back.
uint32_t CZrTiffReader::MosaicSourceRow(uint32_t o) const {
  const uint32_t s = m_scale;
  if (s == 1) return o;
  if (m_complementary) {
    // Row pairs: the first at full resolution, then every s-th pair, and
    // consecutive pairs where skipping would leave too few for the rest.
    const uint32_t pairs = m_record->height / 2, needed = (m_outputHeight + 1) / 2, k = o / 2;
    // With 100 rows at 1/8 there are 16 output rows, so 50 pairs and 8 needed. Pairs 0, 8, 16 and
    // so on up to 48 are taken; the last would be 56, and the limit 50 - 1 makes it 49, rows 98
    // and 99.
    const uint32_t a = std::min(k * s, pairs - (needed - k));
    return 2 * a + (o & 1);
  }
  // Six rows at full resolution at the top and bottom; in between, row
  // pairs with 2s - 2 rows skipped before each.
  const uint32_t middle = (m_outputHeight - 12) / 2;
  if (o < 6) return o;
  if (o < 6 + 2 * middle) {
    const uint32_t j = (o - 6) / 2;
    // For a height of 100 at 1/8, middle is 5: output rows 6 and 7 come from 20 and 21, the next
    // pair from 36 and 37, the last from 84 and 85.
    return 6 + 2 * s * (j + 1) - 2 + ((o - 6) & 1);
  }
  // The bottom six follow the last middle pair directly, rows 86 to 91 in that example, and not
  // the last rows of the image.
  return 6 + 2 * s * middle + (o - 6 - 2 * middle);
}

void CZrTiffReader::UnpackMosaicRow(const uint8_t* stored, uint16_t* samples) const {
  const uint32_t w = m_record->width;
  switch (m_layout) {
    case Layout::kMosaic16:
      for (uint32_t x = 0; x < w; ++x) {
        // Built from single bytes by the file's byte order, so no separate swap is needed.
        const uint16_t v = m_swap16 ? static_cast<uint16_t>(stored[2 * x] << 8 | stored[2 * x + 1])
                                    : static_cast<uint16_t>(stored[2 * x + 1] << 8 | stored[2 * x]);
        samples[x] = static_cast<uint16_t>(v << m_mosaicShift);
      }
      break;
    case Layout::kPacked12:
    case Layout::kPadded12: {
      const bool padded = m_layout == Layout::kPadded12;
      for (uint32_t x = 0; x < w; x += 2) {
        // Padded rows lose the last byte of every 16: sample 12 starts at 16 + 3 = byte 19, in a
        // plain packed row at byte 18.
        const uint8_t* p = padded ? stored + 16 * (x / 10) + 3 * ((x % 10) / 2) : stored + 3 * (x / 2);
        // Bytes AB CD EF hold the samples ABC and DEF. An odd last sample needs only two bytes,
        // and the third is not read.
        samples[x] = static_cast<uint16_t>(p[0] << 4 | p[1] >> 4);
        if (x + 1 < w) samples[x + 1] = static_cast<uint16_t>((p[1] & 15) << 8 | p[2]);
      }
      break;
    }
    default: break;
  }
}

// Copies the borders and averages the middle by colour: samples of one colour lie two apart. At
// 1/2 with a border of 6, output 6 is the mean of source 6 and 8, and output 7 that of 7 and 9.
void CZrTiffReader::ReduceMosaicRow(const uint16_t* source, uint16_t* destination) const {
  const uint32_t s = m_scale, b = m_mosaicBorder, wout = m_outWidth;
  const uint32_t middle = (wout - 2 * b) / 2;
  std::memcpy(destination, source, b * 2);
  for (uint32_t j = 0; j < middle; ++j) {
    const uint16_t* in = source + b + 2 * s * j;
    for (uint32_t e = 0; e < 2; ++e) {
      uint32_t sum = 0;
      for (uint32_t t = 0; t < s; ++t) sum += in[2 * t + e];
      destination[b + 2 * j + e] = static_cast<uint16_t>(sum / s);
    }
  }
  // Continues where the averaged groups end, as the bottom rows do: for a width of 100 at 1/8, at
  // column 6 + 16 * 5 = 86.
  std::memcpy(destination + wout - b, source + b + 2 * s * middle, b * 2);
}

IPlavexError* CZrTiffReader::ProduceStripRow(uint32_t o, uint8_t* out) {
  const uint32_t s = m_scale;
  IPlavexError* err = nullptr;
  switch (m_layout) {
    case Layout::kPlain8:
    case Layout::kPlain16: {
      const uint64_t index = static_cast<uint64_t>(o) * s;
      // Stored and delivered rows have the same size here, so the row is read straight into the
      // band and swapped in place.
      if (s == 1 && m_pixelBytes == m_storedPixelBytes) {
        if ((err = ReadStoredRow(o, out))) return err;
        if (m_layout == Layout::kPlain16 && m_swap16) SwapSamples(out, m_outRowBytes);
        return nullptr;
      }
      if ((err = ReadStoredRow(static_cast<uint32_t>(index), m_row.data()))) return err;
      ReduceRow(m_row.data(), out, m_layout == Layout::kPlain16 && m_swap16);
      return nullptr;
    }
    case Layout::kYcbcr:
      if ((err = ReadStoredRow(o * s, m_row.data()))) return err;
      ConvertYcbcrRow(m_row.data(), out);
      return nullptr;
    case Layout::kMosaic16:
    case Layout::kPacked12:
    case Layout::kPadded12: {
      const uint32_t src = MosaicSourceRow(o);
      const uint32_t h = m_record->height;
      // The even rows are stored first, then the odd ones. With 101 rows there are 51 even rows,
      // so row 3 is stored row 51 + 1 = 52 and row 4 is stored row 2.
      const uint32_t index = m_twoFields ? ((src & 1) ? (h + 1) / 2 + src / 2 : src / 2) : src;
      if ((err = ReadStoredRow(index, m_row.data()))) return err;
      uint16_t* out16 = reinterpret_cast<uint16_t*>(out);
      if (s == 1) {
        UnpackMosaicRow(m_row.data(), out16);
      } else {
        UnpackMosaicRow(m_row.data(), m_samples.data());
        ReduceMosaicRow(m_samples.data(), out16);
      }
      return nullptr;
    }
    case Layout::kJpeg: return ProduceJpegRow(o, out);
    default: return Fail(zrerr::kNotAvailable);
  }
}

// Leaves the in-order progress alone, so both band calls can share it. Raw data goes its own way
// because its rows cannot be located by offset.
IPlavexError* CZrTiffReader::ProduceRows(uint32_t first, uint32_t count, uint8_t* out) {
  if (m_layout == Layout::kRawHuffman) return ProduceRawRows(first, count, out);
  for (uint32_t i = 0; i < count; ++i) {
    IPlavexError* err = ProduceStripRow(first + i, out + static_cast<size_t>(i) * m_outRowBytes);
    if (err) return err;
  }
  return nullptr;
}

// The rectangle's right and bottom are exclusive. Progress moves only once the destination has
// taken the rows, so after a failure the next DecodeBand makes the same band again.
IPlavexError* CZrTiffReader::DeliverBand(uint32_t rows) {
  if (rows > 0) {
    const PlavexRect rect = {0, static_cast<long>(m_rowsDone), static_cast<long>(m_outWidth),
                             static_cast<long>(m_rowsDone + rows)};
    IPlavexError* err = m_destination->SetData(m_band.data(), static_cast<long>(m_outRowBytes), rect);
    if (err) return Add(err);
  }
  m_rowsDone += rows;
  if (m_rowsDone >= m_outputHeight) m_decodeDone = 1;
  return nullptr;
}

IPlavexError* CZrTiffReader::ProduceJpegRow(uint32_t, uint8_t*) { return Fail(zrerr::kFileFormat); }

// Once all rows are delivered, further calls succeed without doing anything. The last band may be
// short: 100 rows in bands of 24 end with one of 4.
IPlavexError* CZrTiffReader::DecodeBand() {
  if (!m_record || !m_destination) return Fail(zrerr::kNotAvailable);
  if (m_decodeDone) return nullptr;
  const uint32_t rows = std::min(m_bandRows, m_outputHeight - m_rowsDone);
  IPlavexError* err = ProduceRows(m_rowsDone, rows, m_band.data());
  if (err) return err;
  return DeliverBand(rows);
}

bool CZrTiffReader::IsDecodeDone() { return m_decodeDone != 0; }

// Gives 0 of 0 both before a start and after the end, so completion must be asked of IsDecodeDone.
// Either pointer may be null.
void CZrTiffReader::GetProgress(uint32_t* done, uint32_t* total) {
  const bool active = m_record && !m_decodeDone;
  if (done) *done = active ? m_rowsDone : 0;
  if (total) *total = active ? m_outputHeight : 0;
}

// Uses the same band buffer as DecodeBand but does not touch m_rowsDone, so calls to the two may
// be mixed; each fills the buffer anew and hands it over before returning.
IPlavexError* CZrTiffReader::DecodeBandAt(int32_t band) {
  if (!m_record || !m_destination || m_bandRows == 0) return Fail(zrerr::kNotAvailable);
  // The product is formed in 64 bits so that a large band number cannot wrap into the valid range.
  if (band < 0 || static_cast<uint64_t>(band) * m_bandRows >= m_outputHeight) return Fail(zrerr::kBadArgument);
  const uint32_t first = static_cast<uint32_t>(band) * m_bandRows;
  const uint32_t rows = std::min(m_bandRows, m_outputHeight - first);
  IPlavexError* err = ProduceRows(first, rows, m_band.data());
  if (err) return err;
  const PlavexRect rect = {0, static_cast<long>(first), static_cast<long>(m_outWidth),
                           static_cast<long>(first + rows)};
  return Add(m_destination->SetData(m_band.data(), static_cast<long>(m_outRowBytes), rect));
}
