// The exact bytes command 18 delivers for a set of JPEG files at every decode
// scale and output orientation, with and without colour management, in the
// processor's own arithmetic forms and in the plain ones: any change to the
// decoding road (PICTools stand-in, band copies, framework tiles, output
// filters) that alters one delivered byte shows here.
//
// Set ZR_PRINT_DELIVERY_PINS=1 to print the table of the current build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "filelib/CZrflCommandTable.h"
#include "filelib/CZrflLibrary.h"
#include "filelib/SessionProfileFolder.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/platform/PlainForms.h"
#include "support/session/SessionFixture.h"
#include "zrwin/zrabi.h"

namespace {

const char kAdobeProfile[] = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
// Three by two tiles of 256 at 1/1, with partial tiles at the right and
// bottom edges and MCU rows cut by the image height.
const int kWidth = 601, kHeight = 443;

// Hashes of the delivered buffers by case name.
const std::map<std::string, uint64_t>& Pins() {
  static const std::map<std::string, uint64_t> pins = {
#include "DeliveredBytesPins.inc"
  };
  return pins;
}

uint64_t Fnv(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

std::vector<uint8_t> Encode(const std::string& layout, int restartRows, bool progressive) {
  jpegfix::EncodeOptions o = jpegfix::Layout(layout, kWidth, kHeight);
  o.restartRows = restartRows;
  o.progressive = progressive;
  return jpegfix::Encode(o);
}

class DeliveredBytesPin : public ::testing::Test {
 protected:
  DeliveredBytesPin() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, 256u << 20);
    ASSERT_EQ(Run(1, start.Data()), 0);
    print = std::getenv("ZR_PRINT_DELIVERY_PINS") != nullptr;
  }
  ~DeliveredBytesPin() override {
    while (lib.IsStarted()) lib.Stop();
  }
  int Run(int command, uint32_t* block) { return CZrflCommandTable::Dispatch(lib, command, block); }

  // Opens the file, sets scale, size, orientation and colour mode, and
  // delivers the whole output; the hash of the bytes, or a note of what failed.
  std::string Deliver(const std::vector<uint8_t>& file, uint32_t scale, bool requestSize, uint32_t orientation,
                      const std::string& outputProfile, uint64_t* hash) {
    uint32_t open[5] = {20, 0, 4, ZrPtrToWord(file.data()), static_cast<uint32_t>(file.size())};
    if (Run(3, open) != 0) return "open failed";
    const uint32_t h = open[1];
    std::string failed;
    uint32_t options[5] = {20, 0, 4, scale, 2};
    uint32_t setOptions[4] = {16, h, 1, ZrPtrToWord(options)};
    if (Run(279, setOptions) != 0) failed = "command 279 failed";
    if (failed.empty() && !outputProfile.empty()) {
      std::vector<uint32_t> record(68, 0);
      record[0] = 272;
      record[1] = 1;
      std::memcpy(&record[2], outputProfile.c_str(), std::min<size_t>(outputProfile.size(), 259));
      uint32_t setColour[4] = {16, h, 257, ZrPtrToWord(record.data())};
      if (Run(279, setColour) != 0) failed = "colour settings failed";
    }
    if (failed.empty()) {
      const uint32_t w = requestSize ? kWidth / scale : 0, ht = requestSize ? kHeight / scale : 0;
      uint32_t geometry[8] = {32, h, 0, w, ht, 1, 0, orientation};
      if (Run(273, geometry) != 0) failed = "command 273 failed";
    }
    uint32_t describe[10] = {40, h};
    if (failed.empty() && Run(17, describe) != 0) failed = "command 17 failed";
    if (failed.empty()) {
      const uint32_t w = describe[3], ht = describe[4];
      uint32_t size[11] = {44, h, 0, 0, 0, w, ht, 0, 0, 0, 0};
      if (Run(18, size) != 0) failed = "size query failed";
      std::vector<uint8_t> buffer(size[7] + 16, 0xA5);
      uint32_t decode[11] = {44, h, 0, 0, 0, w, ht, 0, ZrPtrToWord(buffer.data()), 0, 0};
      if (failed.empty() && Run(18, decode) != 0) failed = "decode failed";
      if (failed.empty() && decode[7] != size[7]) failed = "short delivery";
      if (failed.empty()) {
        for (size_t i = size[7]; i < buffer.size(); ++i) {
          if (buffer[i] != 0xA5) failed = "written past the buffer";
        }
        *hash = Fnv(buffer.data(), size[7]);
      }
    }
    uint32_t close[2] = {8, h};
    Run(4, close);
    return failed;
  }

  // Delivers one case in both arithmetic forms and checks it against the
  // table. The colour engine's two forms may differ in the last units: with
  // an output profile each form has its own pin ("plain" added to the name).
  void Check(const std::string& name, const std::vector<uint8_t>& file, uint32_t scale, bool requestSize,
             uint32_t orientation, const std::string& outputProfile = std::string()) {
    SCOPED_TRACE(name);
    uint64_t hashes[2] = {0, 0};
    for (int plain = 0; plain < 2; ++plain) {
      zrtest::PlainForms forms(plain != 0);
      const std::string failed = Deliver(file, scale, requestSize, orientation, outputProfile, &hashes[plain]);
      ASSERT_TRUE(failed.empty()) << failed << (plain ? " (plain forms)" : "");
    }
    const bool formsAgree = outputProfile.empty();
    if (formsAgree) {
      EXPECT_EQ(hashes[0], hashes[1]) << "the plain forms deliver other bytes";
    }
    for (int plain = 0; plain < (formsAgree ? 1 : 2); ++plain) {
      const std::string key = plain ? name + " plain" : name;
      if (print) {
        std::printf("    {\"%s\", 0x%016llxull},\n", key.c_str(), static_cast<unsigned long long>(hashes[plain]));
        continue;
      }
      const auto it = Pins().find(key);
      ASSERT_NE(it, Pins().end()) << "no pin for " << key;
      EXPECT_EQ(hashes[plain], it->second) << key;
    }
  }

  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
  CZrflLibrary lib;
  bool print = false;
};

TEST_F(DeliveredBytesPin, EveryLayoutScaleAndOrientation) {
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } files[] = {
      {"420", Encode("420", 0, false)},          {"444", Encode("444", 0, false)},
      {"422", Encode("422", 0, false)},          {"grey", Encode("grey", 0, false)},
      {"420 restart", Encode("420", 1, false)},  {"420 progressive", Encode("420", 0, true)},
  };
  for (const auto& f : files) {
    ASSERT_FALSE(f.file.empty()) << f.name;
    for (uint32_t scale : {1u, 2u, 4u, 8u}) {
      for (uint32_t orientation = 1; orientation <= 8; ++orientation) {
        Check(std::string(f.name) + " 1/" + std::to_string(scale) + " o" + std::to_string(orientation), f.file,
              scale, true, orientation);
      }
    }
  }
}

// A scaled decode without a requested size is enlarged back to the full size.
TEST_F(DeliveredBytesPin, ScaledDecodeEnlargedToTheFullSize) {
  const std::vector<uint8_t> file = Encode("420", 0, false);
  for (uint32_t scale : {2u, 8u}) {
    for (uint32_t orientation : {1u, 6u}) {
      Check("420 1/" + std::to_string(scale) + " full size o" + std::to_string(orientation), file, scale, false,
            orientation);
    }
  }
}

TEST_F(DeliveredBytesPin, EmbeddedAdobeProfileToSrgb) {
  const std::vector<uint8_t> adobe = sessionfix::ReadFile(kAdobeProfile);
  if (adobe.empty()) GTEST_SKIP() << kAdobeProfile << " not installed";
  const std::vector<uint8_t> file = jpegfix::InsertAfterSoi(Encode("420", 0, false), sessionfix::IccSegments(adobe), true);
  const std::string srgb = profiles.Profile("ZRsRGB.icm");
  for (uint32_t scale : {1u, 2u, 4u, 8u}) {
    for (uint32_t orientation : {1u, 3u, 6u}) {
      Check("420 Adobe to sRGB 1/" + std::to_string(scale) + " o" + std::to_string(orientation), file, scale, true,
            orientation, srgb);
    }
  }
}

}  // namespace
