/*
 * Turns demosaiced rows at 16 times the 12-bit scale into finished 12-bit RGB. SetupRendering
 * translates the caller's codes and gains into a Rendering, and BuildCurve fills a table that the
 * caller owns and must attach to it; both have to happen before RenderRow. RenderRow then works in
 * floating point through sharpening, gains and saturation, and goes back to integers only to index
 * the curve.
 */
#include "SigProcTone.h"

#include <math.h>

#include "sigproc/SigProc.h"

namespace sigproc {

namespace {

// Luminance weights (Rec. 601).
const float kLuma[3] = {0.299f, 0.587f, 0.114f};

uint32_t ReadU16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

// Codes out of range never get here, since SetupRendering rejects them first; the default serves
// the code for no sharpening.
float SharpenAmount(uint32_t code) {
  switch (code) {
    case kSigProcSharpHigh: return 1.0f;
    case kSigProcSharpNormal: return 0.5f;
    case kSigProcSharpMediumLow: return 0.375f;
    case kSigProcSharpLow: return 0.25f;
    default: return 0.0f;
  }
}

// Curves over t in [0, 1].
double Normal(double t) { return pow(t, 1.0 / 2.2); }
double High(double t) {
  const double n = Normal(t);
  return 0.4 * n + 0.6 * n * n * (3.0 - 2.0 * n);
}

}  // namespace

bool SetupRendering(uint32_t sharpening, uint32_t tone, uint32_t exposure, uint32_t saturation,
                    const uint8_t* record, Rendering* r) {
  if (sharpening >= kSigProcSharpCount || tone >= kSigProcToneCount) return false;
  r->sharpen = SharpenAmount(sharpening);
  const float e = static_cast<float>(exposure) / kSigProcUnityGain;
  // An entry of 127 gives a gain of 1.0 and 255 gives 2.0, before exposure.
  r->gain[0] = e * static_cast<float>(ReadU16(record + kSigProcRedEntry) + 1) / kSigProcGainOne;
  r->gain[1] = e;
  r->gain[2] = e * static_cast<float>(ReadU16(record + kSigProcBlueEntry) + 1) / kSigProcGainOne;
  r->saturation = static_cast<float>(saturation) / kSigProcUnityGain;
  r->mono = tone == kSigProcToneMono;
  return true;
}

void BuildCurve(uint32_t tone, uint16_t* curve) {
  for (uint32_t v = 0; v < 65536; ++v) {
    if (tone == kSigProcToneLinear) {
      // Rounds to nearest: 24 becomes 2. The top inputs would round to 4096, hence the limit.
      const uint32_t o = (v + 8) >> 4;
      curve[v] = static_cast<uint16_t>(o > uint32_t{kSigProcMaxSample} ? uint32_t{kSigProcMaxSample} : o);
      continue;
    }
    double t = v / (16.0 * kSigProcMaxSample);
    if (t > 1.0) t = 1.0;
    const double f = tone == kSigProcToneHigh ? High(t) : Normal(t);
    curve[v] = static_cast<uint16_t>(f * kSigProcMaxSample + 0.5);
  }
}

void RenderRow(const Rendering& r, const int32_t* up, const int32_t* mid, const int32_t* down, int32_t count,
               int32_t* columnSums, float* scratch, uint16_t* out) {
  const size_t n = static_cast<size_t>(count) * 3;
  const int32_t* centre = mid + 3;
  if (r.sharpen != 0.0f) {
    // 3 x 3 sums from the columns' sums of the three rows.
    const size_t columns = n + 6;
    // Sums run per channel, so horizontal neighbours are 3 entries apart.
    for (size_t j = 0; j < columns; ++j) columnSums[j] = up[j] + mid[j] + down[j];
    const float amount = r.sharpen / 9.0f;
    for (size_t j = 0; j < n; ++j) {
      const int32_t sum = columnSums[j] + columnSums[j + 3] + columnSums[j + 6];
      // Equals centre + sharpen * (centre - mean): a centre of 1600 with a mean of 1520 at 0.5
      // gives 1640.
      scratch[j] = static_cast<float>(centre[j]) + amount * static_cast<float>(9 * centre[j] - sum);
    }
  } else {
    for (size_t j = 0; j < n; ++j) scratch[j] = static_cast<float>(centre[j]);
  }
  const float g0 = r.gain[0], g1 = r.gain[1], g2 = r.gain[2];
  for (size_t j = 0; j < n; j += 3) {
    scratch[j] *= g0;
    scratch[j + 1] *= g1;
    scratch[j + 2] *= g2;
  }
  if (r.mono || r.saturation != 1.0f) {
    const float s = r.mono ? 0.0f : r.saturation;
    for (size_t j = 0; j < n; j += 3) {
      const float y = kLuma[0] * scratch[j] + kLuma[1] * scratch[j + 1] + kLuma[2] * scratch[j + 2];
      for (int k = 0; k < 3; ++k) scratch[j + k] = y + s * (scratch[j + k] - y);
    }
  }
  for (size_t j = 0; j < n; ++j) {
    float v = scratch[j];
    // Clamping must precede the cast: a negative float has no defined unsigned conversion, and a
    // larger one would index past the table.
    v = v > 0.0f ? v : 0.0f;
    v = v < 65535.0f ? v : 65535.0f;
    out[j] = r.curve[static_cast<uint32_t>(v + 0.5f)];
  }
}

}  // namespace sigproc
