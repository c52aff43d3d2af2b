// Row routines of the PICTools stand-in: the YCbCr to RGB conversion of
// PegasusYcc.h over whole rows, in SSE2 lanes, with the same integers as the
// per-pixel formula (checked exhaustively by the tests).
#pragma once
#include <cstdint>

namespace pictools {

// n interleaved YCbCr pixels to RGB; rgb may equal ycc (in place).
void YccToRgbRow(const uint8_t* ycc, uint8_t* rgb, uint32_t n);

// n RGB pixels from planes: pixel x takes y[x / yStep], cb[x / cStep] and
// cr[x / cStep], each step at least 1 (chroma replicated over the pixels it
// covers, as JPEG upsampling without smoothing does).
void PlanesToRgbRow(const uint8_t* y, uint32_t yStep, const uint8_t* cb, const uint8_t* cr, uint32_t cStep,
                    uint8_t* rgb, uint32_t n);

// The per-pixel formula, for checks.
void YccToRgbPixel(int y, int cb, int cr, uint8_t rgb[3]);

}  // namespace pictools
