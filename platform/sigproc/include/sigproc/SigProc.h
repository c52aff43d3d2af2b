/* Signal-processing module stand-in: the one entry "sig_proc" turns a
 * compact camera's complementary mosaic into RGB.
 *
 * The mosaic repeats 2 x 2 cells: yellow, cyan on even rows, green, magenta
 * on odd rows (Ye = R + G, Cy = G + B, Mg = R + B). Samples are 12-bit values
 * in 16-bit words (larger values count as 4095). The output drops 8 columns
 * at each side and 2 rows at the top and the bottom: (W - 16) x (H - 4) RGB
 * triples of 12-bit values, row-major.
 *
 * The module is loaded at run time and called through a plain C entry with
 * the stdcall convention; nothing links it. */
#ifndef SIGPROC_SIGPROC_H
#define SIGPROC_SIGPROC_H

#include <stdint.h>

#if defined(__i386__)
#define SIGPROC_STDCALL __attribute__((stdcall))
#else
#define SIGPROC_STDCALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the entry. */
enum {
  kSigProcStopped = 0,      /* the progress callback answered 0 */
  kSigProcDone = 1,
  kSigProcBadArguments = 2, /* a null buffer, a mosaic too small or too large, a code out of range */
};

/* Geometry. */
enum {
  kSigProcMarginColumns = 8, /* dropped at the left and at the right */
  kSigProcMarginRows = 2,    /* dropped at the top and at the bottom */
  kSigProcMinWidth = 17,
  kSigProcMinHeight = 5,
  kSigProcMaxSample = 4095,
  kSigProcBandRows = 64,     /* output rows between two progress calls */
};

/* The processing record: at least kSigProcRecordBytes bytes, of which the
 * module reads the two 16-bit little-endian white-balance entries below. A
 * gain is (entry + 1) / 128: the converter writes gain x 128 - 1 there. */
enum {
  kSigProcRecordBytes = 360,
  kSigProcBlueEntry = 332,
  kSigProcRedEntry = 334,
  kSigProcGainOne = 128,
};

/* Parameters, in the order the entry takes them. Exposure and saturation
 * gains are 256 for 1.0. The red and blue gains are passed for the record's
 * sake; the module takes white balance from the record alone. */
enum {
  kSigProcParamRedGain = 0,
  kSigProcParamBlueGain,
  kSigProcParamSharpening,
  kSigProcParamTone,
  kSigProcParamExposure,
  kSigProcParamSaturation,
  kSigProcParamCount,
  kSigProcUnityGain = 256,
};

/* Tone codes: 0 linear, 1 normal curve, 2 normal curve on grey (black and
 * white), 3 high-contrast curve. */
enum { kSigProcToneLinear = 0, kSigProcToneNormal, kSigProcToneMono, kSigProcToneHigh, kSigProcToneCount };

/* Sharpening codes and their unsharp-mask amounts (of 256) on a 3 x 3 mean:
 * 0 high (256), 1 none, 2 normal (128), 3 medium-low (96), 4 low (64). */
enum { kSigProcSharpHigh = 0, kSigProcSharpNone, kSigProcSharpNormal, kSigProcSharpMediumLow, kSigProcSharpLow,
       kSigProcSharpCount };

/* Progress: (output rows done, output rows in all, user); 0 stops. */
typedef int32_t(SIGPROC_STDCALL* SigProcProgress)(int32_t done, int32_t total, void* user);

/* input: W x H samples, row-major; lastRow: H - 1; width: W. */
typedef int32_t(SIGPROC_STDCALL* SigProcEntry)(const uint16_t* input, int32_t lastRow, int32_t width,
                                               uint32_t redGain, uint32_t blueGain, uint32_t sharpening,
                                               uint32_t tone, uint32_t exposure, uint32_t saturation,
                                               const uint8_t* record, SigProcProgress progress, void* user,
                                               uint16_t* output);

#define SIGPROC_ENTRY_NAME "sig_proc"
#define SIGPROC_MODULE_NAME "sig_proc.dll"

#ifdef __cplusplus
}
#endif

#endif
