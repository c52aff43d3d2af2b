// The stand-in's rendering of demosaiced pixels: sharpening, white balance
// and exposure, saturation, and the tone curve into 12-bit output.
#pragma once
#include <stdint.h>

namespace sigproc {

struct Rendering {
  // Unsharp-mask amount (0 none) on the 3 x 3 mean.
  float sharpen;
  // Per-channel gains: white balance times exposure.
  float gain[3];
  // Saturation (1.0 leaves colours as they are).
  float saturation;
  // Black and white: every channel takes the luminance.
  bool mono;
  // 65536 entries: a value at 16 times the 12-bit scale to 12-bit output.
  uint16_t* curve;
};

// Fills a Rendering's fields other than the curve from the entry's
// arguments; false for a code out of range.
bool SetupRendering(uint32_t sharpening, uint32_t tone, uint32_t exposure, uint32_t saturation,
                    const uint8_t* record, Rendering* r);
// The tone curve of a code (65536 entries).
void BuildCurve(uint32_t tone, uint16_t* curve);
// Renders count pixels of the middle demosaiced row (rows up, mid and down
// hold count + 2 triples each, the first and last being the neighbours)
// into 12-bit RGB triples. columnSums holds (count + 2) x 3 values and
// scratch count x 3.
void RenderRow(const Rendering& r, const int32_t* up, const int32_t* mid, const int32_t* down, int32_t count,
               int32_t* columnSums, float* scratch, uint16_t* out);

}  // namespace sigproc
