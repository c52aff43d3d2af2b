// The compact cameras' complementary mosaics for tests: 2 x 2 cells of
// yellow, cyan on even rows and green, magenta on odd rows, made from RGB
// fields as Ye = R + G, Cy = G + B, Mg = R + B, G; the processing record
// those cameras keep beside them; and the signal-processing module called
// directly, as the reference of a conversion.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace compacttest {

// The Exif CFAPattern of the complementary mosaic.
std::vector<uint8_t> ComplementaryPattern();

using RgbField = std::function<std::array<uint16_t, 3>(long x, long y)>;
// width x height samples, row by row (values above 4095 are kept as they
// are: fields up to 2047 give 12-bit sums).
std::vector<uint16_t> MosaicFromField(long width, long height, const RgbField& field);

// A processing record of `size` bytes as the metadata store holds it:
// filler bytes, with every blue white-balance entry `blue` and every red one
// `red` (16-bit little-endian). 127 is the module's unity gain.
std::vector<uint8_t> ProcessingRecord(uint32_t size = 360, uint16_t blue = 127, uint16_t red = 127);
// The record as a file's maker note stores it (tag 0x14): the store holds
// the block's big-endian 32-bit words in host order, so each group of four
// bytes is reversed. The size must be a multiple of 4.
std::vector<uint8_t> RecordInFileOrder(const std::vector<uint8_t>& record);

// Loads the module beside the test program and calls it: the module's
// 12-bit RGB of a mosaic ((width - 16) x (height - 4) triples), or empty
// when it refuses (result receives its answer).
std::vector<uint16_t> ConvertWithModule(const std::vector<uint16_t>& mosaic, long width, long height,
                                        const uint32_t parameters[6], const std::vector<uint8_t>& record,
                                        int32_t* result = nullptr);

// True when the module's file is mapped into this process.
bool ModuleMapped();

}  // namespace compacttest
