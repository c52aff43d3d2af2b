#include "SigProcTone.h"

#include <math.h>

#include "sigproc/SigProc.h"

namespace sigproc {

namespace {

// Luminance weights (Rec. 601).
const float kLuma[3] = {0.299f, 0.587f, 0.114f};

uint32_t ReadU16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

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
               uint16_t* out) {
  const float amount = r.sharpen / 9.0f;
  for (int32_t i = 0; i < count; ++i, out += 3) {
    const int32_t* c = mid + 3 * (i + 1);
    float v[3];
    for (int k = 0; k < 3; ++k) {
      v[k] = static_cast<float>(c[k]);
      if (r.sharpen != 0.0f) {
        const int32_t* a = up + 3 * i + k;
        const int32_t* b = mid + 3 * i + k;
        const int32_t* d = down + 3 * i + k;
        const int32_t sum = a[0] + a[3] + a[6] + b[0] + b[3] + b[6] + d[0] + d[3] + d[6];
        v[k] += amount * static_cast<float>(9 * c[k] - sum);
      }
      v[k] *= r.gain[k];
    }
    const float y = kLuma[0] * v[0] + kLuma[1] * v[1] + kLuma[2] * v[2];
    for (int k = 0; k < 3; ++k) {
      float s = r.mono ? y : r.saturation == 1.0f ? v[k] : y + r.saturation * (v[k] - y);
      if (!(s > 0.0f)) s = 0.0f;
      if (s > 65535.0f) s = 65535.0f;
      out[k] = r.curve[static_cast<uint32_t>(s + 0.5f)];
    }
  }
}

}  // namespace sigproc
