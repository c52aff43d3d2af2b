// What the development-filter benchmarks share: 3000 x 2000 RGB images in 8
// and 16 bits, made once, and pulling every tile of a source.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchSupport.h"
#include "plavex/PlavexColorSpace.h"
#include "support/framework/PlavexTestImage.h"

namespace zrbench {

const long kWidth = 3000, kHeight = 2000;

struct DevfilterImages {
  IPlavexManager* manager = nullptr;
  IPlavexImage* rgb8 = nullptr;
  IPlavexImage* rgb16 = nullptr;
  DevfilterImages() {
    manager = zrtest::MakeManager(256);
    rgb8 = zrtest::MakeImage(manager, kWidth, kHeight, plavex::kCsRgb8, [](long x, long y, uint8_t* px) {
      px[0] = static_cast<uint8_t>(x * 7 + y);
      px[1] = static_cast<uint8_t>(x ^ y);
      px[2] = static_cast<uint8_t>(y * 3);
    });
    rgb16 = zrtest::MakeImage(manager, kWidth, kHeight, plavex::kCsRgb16, [](long x, long y, uint8_t* px) {
      const uint16_t v[3] = {static_cast<uint16_t>(x * 21 + y), static_cast<uint16_t>((x ^ y) * 13),
                             static_cast<uint16_t>(y * 29)};
      std::memcpy(px, v, 6);
    });
  }
  static DevfilterImages& Shared() {
    static DevfilterImages images;
    return images;
  }
};

}  // namespace zrbench
