// The colour engine's C interface on an opaque engine handle. Every function
// returns a result code (ZrcmResult.h). Settings are only stored here; the
// profile files are read and the transform built by the first ZrcmProcess
// after a change, as far as the change requires.
#pragma once
#include "color/engine/ZrcmResult.h"

class CZrcmEngine;

extern "C" {
int ZrcmCreate(CZrcmEngine** out);
int ZrcmDestroy(CZrcmEngine* engine);
int ZrcmSetSourceProfile(CZrcmEngine* engine, const char* path);
int ZrcmSetDestinationProfile(CZrcmEngine* engine, const char* path);
int ZrcmSetInputBits(CZrcmEngine* engine, long bits);
int ZrcmSetOutputBits(CZrcmEngine* engine, long bits);
int ZrcmSetRenderingIntent(CZrcmEngine* engine, long intent);
int ZrcmSetProofFlag(CZrcmEngine* engine, long flag);
int ZrcmReplaceInputCurves(CZrcmEngine* engine, long log2, long bits, long channelMask,
                           const unsigned short* t0, const unsigned short* t1,
                           const unsigned short* t2, const unsigned short* t3);
int ZrcmChainInputCurves(CZrcmEngine* engine, long log2, long bits, long channelMask,
                         const unsigned short* t0, const unsigned short* t1,
                         const unsigned short* t2, const unsigned short* t3);
int ZrcmReplaceOutputCurves(CZrcmEngine* engine, long log2, long bits, long channelMask,
                            const unsigned short* t0, const unsigned short* t1,
                            const unsigned short* t2, const unsigned short* t3);
int ZrcmChainOutputCurves(CZrcmEngine* engine, long log2, long bits, long channelMask,
                          const unsigned short* t0, const unsigned short* t1,
                          const unsigned short* t2, const unsigned short* t3);
// Converts height rows of width pixels; row bytes of 0 mean tightly packed.
// A row is read whole before its output is written (in-place rows work).
int ZrcmProcess(CZrcmEngine* engine, long width, long height, const void* src, void* dst,
                long srcRowBytes, long dstRowBytes);
}
