/*
 * Builds the file paths, sample images and reference conversions that the colour tests compare
 * against. MakePatternImage fills an image from a formula, so its samples are the same on every
 * run. ConvertRows creates an engine, configures it from an EngineCall, processes the rows and
 * destroys the engine within one call. No state is kept between calls, so the helpers can be used
 * in any order.
 */
#include "VrxTestSupport.h"

#include <cstdio>
#include <cstring>

#include "color/engine/ZrcmEngine.h"
#include "support/framework/PlavexTestImage.h"

namespace vrxtest {

std::string ProfilePath(const std::string& name) {
  return std::string(ZR_TEST_COMMON_FILES_DIR) + "/Zerin/Profiles/" + name;
}

std::string LibraryProfilePath(const std::string& name) {
  return std::string(ZR_TEST_COMMON_FILES_DIR) + "\\Zerin\\Profiles\\" + name;
}

IPlavexImage* MakePatternImage(IPlavexManager* manager, long width, long height, long colorSpace) {
  // The top byte of colorSpace holds the bits per sample and the next byte twice the channel
  // count, so 0x08060000 gives 8 bits and 3 channels.
  const long bits = (colorSpace >> 24) & 0xFF;
  const long channels = ((colorSpace >> 16) & 0xFF) / 2;
  return zrtest::MakeImage(manager, width, height, colorSpace, [=](long x, long y, uint8_t* px) {
    for (long c = 0; c < channels; ++c) {
      // Steps through the range with a different stride per channel, so
      // that neighbouring pixels and channels differ.
      const uint32_t v = static_cast<uint32_t>(x * (37 + 11 * c) + y * (53 - 7 * c) + c * 101);
      if (bits == 8) {
        px[c] = static_cast<uint8_t>(v * 7u);
      } else {
        // 1031 is odd, so different 16-bit values of v give different samples modulo 65536; the 7
        // in the 8-bit branch does the same modulo 256.
        const uint16_t s = static_cast<uint16_t>(v * 1031u);
        std::memcpy(px + 2 * c, &s, 2);
      }
    }
  });
}

int ConvertRows(const EngineCall& call, const std::vector<uint8_t>& in, long width, long height,
                std::vector<uint8_t>* out) {
  CZrcmEngine* engine = nullptr;
  int r = ZrcmCreate(&engine);
  if (r != 0) return r;
  r = ZrcmSetSourceProfile(engine, call.source.c_str());
  if (r == 0) r = ZrcmSetDestinationProfile(engine, call.destination.c_str());
  if (r == 0) r = ZrcmSetInputBits(engine, call.inBits);
  if (r == 0) r = ZrcmSetOutputBits(engine, call.outBits);
  if (r == 0) r = ZrcmSetRenderingIntent(engine, call.intent);
  if (r == 0) r = ZrcmSetProofFlag(engine, call.proof);
  if (r == 0)
    r = (call.inChain ? ZrcmChainInputCurves : ZrcmReplaceInputCurves)(
        engine, call.inLog2, call.inCurveBits, 15, call.inTables[0], call.inTables[1], call.inTables[2],
        call.inTables[3]);
  if (r == 0)
    r = (call.outChain ? ZrcmChainOutputCurves : ZrcmReplaceOutputCurves)(
        engine, call.outLog2, call.outCurveBits, 15, call.outTables[0], call.outTables[1], call.outTables[2],
        call.outTables[3]);
  const long inRow = IPlavexDataSource::GetAlignedRowBytes(width, call.inColorSpace);
  const long outRow = IPlavexDataSource::GetAlignedRowBytes(width, call.outColorSpace);
  // Sized and zeroed even after a failed setter, so the caller then gets zero rows along with the
  // error code. A failed ZrcmCreate returns earlier and leaves out untouched.
  out->assign(static_cast<size_t>(outRow) * height, 0);
  if (r == 0) r = ZrcmProcess(engine, width, height, in.data(), out->data(), inRow, outRow);
  ZrcmDestroy(engine);
  return r;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

}  // namespace vrxtest
