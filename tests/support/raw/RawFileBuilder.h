// Writes the cameras' raw files for tests: a small RGB thumbnail in the first
// directory, the mosaic in a sub-directory (Huffman-coded strips, packed or
// padded 12-bit rows, 16-bit rows, or packed rows in two fields), CFAPattern,
// Model and a maker note with the raw mode (0x93), the decoding parameters
// (0x96), ISO, white balance and colour mode, and on request the compact
// cameras' processing record (0x14) and saturation setting (0x94).
//
// Huffman-coded data is encoded from the samples before the curve: the
// reader's mosaic is then curve[sample] for every sample. The table
// specification is scrambled with the registry value RawTableKey, the same
// setting the library's decoder reads.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rawtest {

// A canonical Huffman code from counts of codes per length; symbols are the
// bit lengths of the differences (0 to 16), in code order.
struct RawTable {
  uint8_t counts[16] = {};
  std::vector<uint8_t> symbols;

  // Symbols 0 to 12 with code lengths 2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 9.
  static RawTable Default();
  // Symbols 0 to 12 whose longest code (symbol 12) has `longest` bits (10
  // to 16), so the decoder's lookup width is `longest`.
  static RawTable WithLongest(uint32_t longest);
};

// The 32-byte key of the registry value RawTableKey; false when it is not
// set.
bool ReadRawTableKey(uint8_t key[32]);

// The table specification as stored: 3 unused bytes, the 16 counts, 13
// symbol bytes, scrambled with the key, padded with `extra` further bytes.
std::vector<uint8_t> ScrambledTableSpec(const RawTable& table, uint32_t extra = 0);

// The bit stream of samples (width × height values 0 to 4095, row by row),
// predicted as the decoder predicts, MSB first, zero-padded to a byte.
std::vector<uint8_t> EncodeRawStream(const std::vector<uint16_t>& samples, uint32_t width,
                                     uint32_t height, const RawTable& table,
                                     const uint16_t predictors[4]);

// Packed 12-bit rows: two samples in three bytes; an odd last sample takes
// two bytes. Row size (3 × width + 1) / 2.
std::vector<uint8_t> PackRows12(const std::vector<uint16_t>& samples, uint32_t width, uint32_t height);
// Padded 12-bit rows: groups of ten samples in 15 bytes and a pad byte;
// row size ((width + 6) / 10) × 16, which leaves out the last samples of
// widths 10k + 1 to 10k + 3.
std::vector<uint8_t> PadRows12(const std::vector<uint16_t>& samples, uint32_t width, uint32_t height);

enum class RawLayout {
  kHuffman,   // Compression 34713, raw mode other than 2
  kPacked12,  // Compression 1, 12 bits, packed rows
  kPadded12,  // Compression 34713, raw mode 2
  k16Bit,     // Compression 1, 16-bit rows holding `bits`-bit values
  kTwoField,  // packed 12-bit rows, even rows first, then the odd rows
};

struct RawFileSpec {
  uint32_t width = 64;
  uint32_t height = 48;
  // width × height samples, row by row: 12-bit values (up to `bits` bits for
  // 16-bit rows).
  std::vector<uint16_t> samples;
  RawLayout layout = RawLayout::kHuffman;
  bool bigEndian = false;
  uint8_t cfa[4] = {0, 1, 1, 2};
  uint32_t bits = 12;
  // Huffman data: the curve, table, initial predictors, raw mode, and the
  // bytes per strip (0: one strip).
  std::vector<uint16_t> curve;
  RawTable table = RawTable::Default();
  uint16_t predictors[4] = {2048, 2048, 2048, 2048};
  uint16_t rawMode = 4;
  uint32_t stripBytes = 0;
  // Uncompressed layouts: rows per strip (0: one strip, tag left out).
  uint32_t rowsPerStrip = 0;
  // A 0x96 record of 1178 bytes has no header word; any other size has one.
  bool recordWithoutHeader = false;
  std::string model = "ZERIN R7";
  uint16_t iso = 200;
  // The first value of the maker note's ISO pair: 0, or 1 for a HI setting.
  uint16_t isoHi = 0;
  // The maker note's white-balance levels (tag 0x0C, rationals); none when
  // empty.
  std::vector<std::pair<uint32_t, uint32_t>> whiteBalanceLevels;
  // Replaces the 2 x 2 CFAPattern bytes (tag 33422) when not empty.
  std::vector<uint8_t> cfaOverride;
  std::string whiteBalance = "AUTO";
  std::string colourMode = "COLOR";
  uint16_t orientation = 1;
  uint32_t thumbnailWidth = 16;
  uint32_t thumbnailHeight = 12;
  // The thumbnail's strip Deflate-compressed (Compression 8) instead of
  // uncompressed: the file then sniffs as a Deflate TIFF.
  bool deflateThumbnail = false;
  // Replaces the encoded 0x96 table specification when not empty.
  std::vector<uint8_t> tableSpecOverride;
  // The compact cameras' processing record as the file holds it (maker-note
  // tag 0x14, big-endian words); none when empty.
  std::vector<uint8_t> processingRecord;
  // The saturation setting (maker-note tag 0x94, a signed 16-bit value);
  // none when empty.
  std::vector<int16_t> saturation;
  // A development-settings record, stored in the maker note under tag
  // 0x0E01 when not empty.
  std::vector<uint8_t> settings;
  // BitsPerSample of the mosaic's directory when not 0 (12 marks the
  // camera's own raw data to the development pipeline); no BitsPerSample
  // entry at all with withoutBitsPerSample.
  uint16_t bitsPerSampleTag = 0;
  bool withoutBitsPerSample = false;
  // The maker note's colour mode (tag 0x8D, "MODE1" to "MODE3") when not 0.
  uint32_t colourModeCode = 0;
  // The colour-balance record (maker-note tag 0x97) as the file holds it;
  // none when empty.
  std::vector<uint8_t> colourBalance;
  // The maker note's tone (tag 0x81: "NORMAL", "CS" for the camera's own
  // curve, ...) when not empty.
  std::string tone;
  // The camera's own tone curve (maker-note tag 0x8C) when not empty.
  std::vector<uint8_t> customCurve;
};

// A camera tone-curve record of 4160 bytes as tag 0x8C holds it: full
// levels, the gamma (1.00 to 9.99 in hundredths) and the points (x, y of
// 0 to 255, 2 to 20 of them).
std::vector<uint8_t> CustomCurveRecord(uint32_t gammaHundredths, const std::vector<std::pair<uint8_t, uint8_t>>& points);

// A compact camera's raw file ("P8100"): packed 12-bit complementary rows
// in two fields under the pattern yellow, cyan / green, magenta, and the
// maker note's processing record (given as the metadata store holds it).
RawFileSpec CompactRawSpec(uint32_t width, uint32_t height, const std::vector<uint16_t>& samples,
                           const std::vector<uint8_t>& storeRecord);

// Smooth 12-bit test samples with noise: differences of every size.
std::vector<uint16_t> TestSamples(uint32_t width, uint32_t height, uint32_t seed = 1, uint32_t bits = 12);
// A curve of n entries (n up to 4096): v -> roughly v × 16 with a bend.
std::vector<uint16_t> TestCurve(uint32_t n = 4096);

// The whole raw file.
std::vector<uint8_t> BuildRawFile(const RawFileSpec& spec);
// The thumbnail's RGB pixels as the builder writes them.
std::vector<uint8_t> ThumbnailPixels(uint32_t width, uint32_t height);

// The 16-bit mosaic the reader delivers at full size, row by row.
std::vector<uint16_t> ExpectedMosaic(const RawFileSpec& spec);

}  // namespace rawtest
