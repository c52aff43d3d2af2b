// The entry "sig_proc": checks its arguments, then demosaics the mosaic a
// row at a time into a ring of three demosaiced rows (the sharpening reads
// the rows around each output row) and renders each output row from it,
// calling the progress callback after every band of rows.
#include <stdlib.h>

#include "SigProcDemosaic.h"
#include "SigProcTone.h"
#include "sigproc/SigProc.h"

namespace {

// Largest buffer either side may take: what a 32-bit process can address
// in one block.
const uint64_t kMaxBytes = 0x7FFFFFFFu;

bool SizesFit(int32_t width, int32_t height) {
  if (width < kSigProcMinWidth || height < kSigProcMinHeight) return false;
  const uint64_t in = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2u;
  const uint64_t out = static_cast<uint64_t>(width - 2 * kSigProcMarginColumns) *
                       static_cast<uint64_t>(height - 2 * kSigProcMarginRows) * 6u;
  return in <= kMaxBytes && out <= kMaxBytes;
}

struct Buffers {
  int32_t* ring = nullptr;
  int32_t* columnSums = nullptr;
  float* scratch = nullptr;
  uint16_t* curve = nullptr;
  ~Buffers() {
    free(ring);
    free(columnSums);
    free(scratch);
    free(curve);
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t SIGPROC_STDCALL
sig_proc(const uint16_t* input, int32_t lastRow, int32_t width, uint32_t redGain, uint32_t blueGain,
         uint32_t sharpening, uint32_t tone, uint32_t exposure, uint32_t saturation, const uint8_t* record,
         SigProcProgress progress, void* user, uint16_t* output) {
  (void)redGain;
  (void)blueGain;
  if (!input || !record || !output || lastRow < 0 || lastRow == INT32_MAX) return kSigProcBadArguments;
  const int32_t height = lastRow + 1;
  if (!SizesFit(width, height)) return kSigProcBadArguments;
  sigproc::Rendering rendering;
  if (!sigproc::SetupRendering(sharpening, tone, exposure, saturation, record, &rendering)) {
    return kSigProcBadArguments;
  }
  const int32_t outWidth = width - 2 * kSigProcMarginColumns;
  const int32_t outHeight = height - 2 * kSigProcMarginRows;
  // Each ring row holds the output row's pixels and one neighbour on each side.
  const int32_t ringWidth = outWidth + 2;
  const size_t ringRow = static_cast<size_t>(ringWidth) * 3;
  Buffers b;
  b.ring = static_cast<int32_t*>(malloc(3 * ringRow * sizeof(int32_t)));
  b.columnSums = static_cast<int32_t*>(malloc(ringRow * sizeof(int32_t)));
  b.scratch = static_cast<float*>(malloc(ringRow * sizeof(float)));
  b.curve = static_cast<uint16_t*>(malloc(65536 * sizeof(uint16_t)));
  if (!b.ring || !b.columnSums || !b.scratch || !b.curve) return kSigProcBadArguments;
  sigproc::BuildCurve(tone, b.curve);
  rendering.curve = b.curve;

  const int32_t x0 = kSigProcMarginColumns - 1, x1 = width - kSigProcMarginColumns + 1;
  int32_t* rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = b.ring + i * ringRow;
  // Mosaic rows Y - 1 and Y of the first output row Y = 2.
  sigproc::DemosaicRow(input, width, kSigProcMarginRows - 1, x0, x1, rows[0]);
  sigproc::DemosaicRow(input, width, kSigProcMarginRows, x0, x1, rows[1]);
  for (int32_t y = 0; y < outHeight; ++y) {
    const int32_t row = y + kSigProcMarginRows;
    sigproc::DemosaicRow(input, width, row + 1, x0, x1, rows[2]);
    sigproc::RenderRow(rendering, rows[0], rows[1], rows[2], outWidth, b.columnSums, b.scratch,
                       output + static_cast<size_t>(y) * outWidth * 3);
    int32_t* oldest = rows[0];
    rows[0] = rows[1];
    rows[1] = rows[2];
    rows[2] = oldest;
    const int32_t done = y + 1;
    if (progress && (done % kSigProcBandRows == 0 || done == outHeight) && progress(done, outHeight, user) == 0) {
      return kSigProcStopped;
    }
  }
  return kSigProcDone;
}
