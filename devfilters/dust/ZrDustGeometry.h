// Numbers the dust classes share: aperture codes, the per-camera optics, the
// 12-bit fixed-point coordinate tables that scale a map about its centre,
// the spot classes of map values and the scaling of a step's progress to the
// whole job.
#pragma once
#include <cstdint>
#include <vector>

namespace zrdust {

// The aperture code of an f-number: the nominal f-numbers of the table
// exactly, any other floor(24 log2 N + 0.5). N must be positive and finite.
long ApertureCode(double fNumber);

// Distance of the dust-bearing surface from the sensor (mm) and pixel pitch
// (um) of a camera body; false for a model without them.
struct DustCamera {
  double depth;
  double pitchX;
  double pitchY;
};
bool GetDustCamera(long model, DustCamera* camera);

// n entries: entry i = floor(((i - (n - 1) / 2) * scale + (size - 1) / 2)
// * 4096 + 0.5), the source position of output index i about both centres.
// Sizes up to 65535 and scales up to 2 keep every entry in 32 bits.
void BuildCoordinateTable(std::vector<int32_t>* table, long n, double scale, long size);

// The spot class of a map value: 124-255 clean (0), 120-123 1, 112-119 2,
// 96-111 3, 64-95 4, 0-63 5.
const uint8_t* SpotClassTable();

// A step's progress (done of total) as progress over steps steps of which
// phase came before: (done + total * phase, total * steps), in 64 bits and
// saturated to 32.
void ScaleProgress(long* done, long* total, long phase, long steps);

}  // namespace zrdust
