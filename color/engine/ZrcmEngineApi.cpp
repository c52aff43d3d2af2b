// The C interface: argument checks on the handle, then the engine object.
#include <new>
#include "color/engine/CZrcmEngine.h"
#include "color/engine/ZrcmEngine.h"

extern "C" {

// On success the caller owns the engine and gives it back through ZrcmDestroy. The handle is
// cleared before the allocation, so it reads null if that fails.
int ZrcmCreate(CZrcmEngine** out) {
  if (!out) return kZrcmBadArgument;
  *out = nullptr;
  // The nothrow form turns a failed allocation into a result code, as callers of a C interface
  // cannot catch an exception.
  CZrcmEngine* e = new (std::nothrow) CZrcmEngine();
  if (!e) return kZrcmOutOfMemory;
  *out = e;
  return kZrcmOk;
}

// A null handle is an error here, unlike with a plain delete. After success the handle must not be
// used again.
int ZrcmDestroy(CZrcmEngine* engine) {
  if (!engine) return kZrcmBadArgument;
  delete engine;
  return kZrcmOk;
}

// Only the handle is checked at this level; the path goes on as given and the engine's own result
// is returned. The flag picks the side: false is source or input, true is destination or output.
int ZrcmSetSourceProfile(CZrcmEngine* engine, const char* path) {
  if (!engine) return kZrcmBadArgument;
  return engine->SetPath(false, path);
}

int ZrcmSetDestinationProfile(CZrcmEngine* engine, const char* path) {
  if (!engine) return kZrcmBadArgument;
  return engine->SetPath(true, path);
}

int ZrcmSetInputBits(CZrcmEngine* engine, long bits) {
  if (!engine) return kZrcmBadArgument;
  return engine->SetBits(false, bits);
}

int ZrcmSetOutputBits(CZrcmEngine* engine, long bits) {
  if (!engine) return kZrcmBadArgument;
  return engine->SetBits(true, bits);
}

int ZrcmSetRenderingIntent(CZrcmEngine* engine, long intent) {
  if (!engine) return kZrcmBadArgument;
  return engine->SetIntent(intent);
}

// The engine call yields no result to pass on, so a non-null handle gives kZrcmOk for whatever
// flag value.
int ZrcmSetProofFlag(CZrcmEngine* engine, long flag) {
  if (!engine) return kZrcmBadArgument;
  engine->SetProof(flag);
  return kZrcmOk;
}

// Common route of the four curve functions, which differ only in side and kind. The handle is
// checked here once for all of them.
static int SetCurves(CZrcmEngine* engine, bool output, uint32_t kind, long log2, long bits,
                     long mask, const unsigned short* t0, const unsigned short* t1,
                     const unsigned short* t2, const unsigned short* t3) {
  if (!engine) return kZrcmBadArgument;
  // The array lives only for this call. Null entries are passed through together with the channel
  // mask.
  const unsigned short* tables[4] = {t0, t1, t2, t3};
  return engine->SetCurves(output, kind, log2, bits, mask, tables);
}

int ZrcmReplaceInputCurves(CZrcmEngine* e, long log2, long bits, long mask,
                           const unsigned short* t0, const unsigned short* t1,
                           const unsigned short* t2, const unsigned short* t3) {
  // The kind replaces the profile's curve of each masked channel; the chaining variants keep that
  // curve and combine the two.
  return SetCurves(e, false, CZrcmUserCurve::kReplace, log2, bits, mask, t0, t1, t2, t3);
}

int ZrcmChainInputCurves(CZrcmEngine* e, long log2, long bits, long mask,
                         const unsigned short* t0, const unsigned short* t1,
                         const unsigned short* t2, const unsigned short* t3) {
  return SetCurves(e, false, CZrcmUserCurve::kChain, log2, bits, mask, t0, t1, t2, t3);
}

int ZrcmReplaceOutputCurves(CZrcmEngine* e, long log2, long bits, long mask,
                            const unsigned short* t0, const unsigned short* t1,
                            const unsigned short* t2, const unsigned short* t3) {
  return SetCurves(e, true, CZrcmUserCurve::kReplace, log2, bits, mask, t0, t1, t2, t3);
}

int ZrcmChainOutputCurves(CZrcmEngine* e, long log2, long bits, long mask,
                          const unsigned short* t0, const unsigned short* t1,
                          const unsigned short* t2, const unsigned short* t3) {
  return SetCurves(e, true, CZrcmUserCurve::kChain, log2, bits, mask, t0, t1, t2, t3);
}

// Sizes, buffers and row bytes reach the engine unchecked, including a row byte count of 0, which
// is resolved there and not here.
int ZrcmProcess(CZrcmEngine* engine, long width, long height, const void* src, void* dst,
                long srcRowBytes, long dstRowBytes) {
  if (!engine) return kZrcmBadArgument;
  return engine->Process(width, height, src, dst, srcRowBytes, dstRowBytes);
}
}
