// Raw files and files with development settings delivered through the
// development pipeline by the host's commands: the described size is the
// delivered one (also for a stored crop with a request of the uncropped
// size), tile size and region order change nothing, the buffer around the
// region stays untouched, and the host's callback can stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "filelib/DevelopmentEntryFixture.h"
#include "support/develop/DevelopFiles.h"
#include "support/develop/PictureDetail.h"
#include "support/develop/SettingsRecord.h"
#include "support/jpeg/JpegFixture.h"
#include "zrwin/zrabi.h"

namespace {

using devtest::Description;
using devtest::DevelopmentEntry;

// What a file is made of.
struct FileCase {
  const char* name;
  bool raw;
  int rotation;  // of the stored settings; -1: no record
  bool crop;
  double scale;  // of the stored settings
};

// The developed sizes of the fixtures: the mosaic loses its 12 margin
// pixels, the JPEG is what it is.
const uint32_t kRawWidth = 108, kRawHeight = 84, kJpegWidth = 96, kJpegHeight = 72;

std::vector<uint8_t> MakeFile(const FileCase& c) {
  const uint32_t w = c.raw ? kRawWidth - 12 : kJpegWidth, h = c.raw ? kRawHeight - 12 : kJpegHeight;
  std::vector<uint8_t> settings;
  if (c.rotation >= 0) {
    const CZrRect crop(10, 14, h - 6, w - 20);  // top, left, bottom, right
    devtest::SettingsRecord record(w, h, c.crop ? &crop : nullptr);
    record.rotation = static_cast<int16_t>(c.rotation);
    if (c.scale != 1.0) record.geometry.SetScale(c.scale * record.geometry.GetScale());
    settings = record.Bytes();
  }
  if (c.raw) return rawtest::BuildRawFile(devtest::RawSpec("ZERIN R7S", kRawWidth, kRawHeight, settings));
  const std::vector<uint8_t> jpeg =
      jpegfix::Encode(jpegfix::Layout("444", kJpegWidth, kJpegHeight), jpegfix::MakePixels(kJpegWidth, kJpegHeight, 3));
  return devtest::JpegWithSettings(jpeg, "ZERIN R7S", settings);
}

// The bytes per pixel of a description.
size_t PixelBytes(const Description& d) { return static_cast<size_t>(d.bytes) * d.Samples(); }

// Command 18 delivers exactly the described size: the whole region works,
// one more column or row is refused.
void ExpectDeliversDescribedSize(DevelopmentEntry& e, uint32_t h, const Description& d) {
  std::vector<uint8_t> out(static_cast<size_t>(d.width + 1) * (d.height + 1) * PixelBytes(d));
  uint32_t written = 0;
  EXPECT_EQ(e.Deliver(h, 0, 0, d.width, d.height, out.data(), &written), 0);
  EXPECT_EQ(written, static_cast<size_t>(d.width) * d.height * PixelBytes(d));
  EXPECT_EQ(e.Deliver(h, 0, 0, d.width + 1, d.height, out.data(), &written), 4);
  EXPECT_EQ(e.Deliver(h, 0, 0, d.width, d.height + 1, out.data(), &written), 4);
}

// Command 17 describes the same size before and after the first decode, and
// command 18 delivers it both times; d receives it.
void ExpectDeliversDescribedSizeAcrossTheDecode(DevelopmentEntry& e, uint32_t h, Description* d) {
  ASSERT_EQ(e.Describe(h, d), 0);
  ExpectDeliversDescribedSize(e, h, *d);
  Description after;
  ASSERT_EQ(e.Describe(h, &after), 0);
  EXPECT_EQ(after.width, d->width);
  EXPECT_EQ(after.height, d->height);
  ExpectDeliversDescribedSize(e, h, after);
}

class DescribedSize : public testing::TestWithParam<std::tuple<FileCase, int>> {};

TEST_P(DescribedSize, IsTheDeliveredSizeBeforeAndAfterTheFirstDecode) {
  const FileCase& c = std::get<0>(GetParam());
  const int orientation = std::get<1>(GetParam());
  DevelopmentEntry e;
  ASSERT_TRUE(e.started);
  const uint32_t h = e.Open(MakeFile(c));
  ASSERT_NE(h, 0u);
  if (orientation > 0) {
    ASSERT_EQ(e.Geometry(h, 0, 0, 0, static_cast<uint32_t>(orientation)), 0);
  }
  Description before;
  ExpectDeliversDescribedSizeAcrossTheDecode(e, h, &before);
  EXPECT_GT(before.width, 0u);
  // A requested size, as delivered, holds its aspect in the longer side.
  const uint32_t w = before.width / 2, ht = before.height / 2;
  ASSERT_EQ(e.Geometry(h, w, ht, 0, static_cast<uint32_t>(orientation)), 0);
  Description requested;
  ASSERT_EQ(e.Describe(h, &requested), 0);
  EXPECT_LE(requested.width, w + 1);
  EXPECT_LE(requested.height, ht + 1);
  EXPECT_TRUE(requested.width == w || requested.height == ht);
  ExpectDeliversDescribedSize(e, h, requested);
  EXPECT_EQ(e.Close(h), 0);
}

const FileCase kRaw = {"raw", true, -1, false, 1.0};
const FileCase kRawRecord = {"raw_record", true, 0, false, 1.0};
const FileCase kRawTurnedCropped = {"raw_turned_cropped", true, 90, true, 1.0};
const FileCase kRawHalfTurned = {"raw_half_turned", true, 270, false, 0.5};
const FileCase kJpegRecord = {"jpeg_record", false, 0, false, 1.0};
const FileCase kJpegTurnedCropped = {"jpeg_turned_cropped", false, 180, true, 1.0};
const FileCase kJpegCroppedScaled = {"jpeg_cropped_scaled", false, 90, true, 0.5};

// Every orientation code on the files of the cheaper kind and on one raw
// file; a quarter turn and none on the others.
std::vector<std::tuple<FileCase, int>> DescribedSizeCases() {
  std::vector<std::tuple<FileCase, int>> cases;
  for (int o = 0; o <= 8; ++o) {
    for (const FileCase& c : {kRawTurnedCropped, kJpegRecord, kJpegTurnedCropped, kJpegCroppedScaled})
      cases.emplace_back(c, o);
  }
  for (const FileCase& c : {kRaw, kRawRecord, kRawHalfTurned}) {
    cases.emplace_back(c, 0);
    cases.emplace_back(c, 6);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, DescribedSize, testing::ValuesIn(DescribedSizeCases()),
                         [](const testing::TestParamInfo<std::tuple<FileCase, int>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_o" +
                                  std::to_string(std::get<1>(info.param));
                         });

// A record that takes most of the chain's stages (not fine edge, whose
// output follows the tile grid).
std::vector<uint8_t> RichRecord(uint32_t width, uint32_t height) {
  const CZrRect crop(4, 6, height - 8, width - 10);
  devtest::SettingsRecord r(width, height, &crop);
  r.withExposure = true;
  r.exposure.m_exposureCompensation = 0.4;
  r.exposure.m_hueSet = 1;
  r.exposure.m_hueStep = 4;
  r.withNoise = true;
  r.noise.m_level = 4;
  r.withSharpening = true;
  CZrUSM pass;
  pass.m_amount = 40;
  pass.m_radius = 8;
  r.sharpening.Add(pass);
  r.withCurves1 = true;
  static_cast<CZrLutChannel*>(r.curves1.GetChannel(0))->SetGamma(1.2);
  r.withVignette = true;
  r.vignette.m_amount = 40;
  r.rotation = 90;
  return r.Bytes();
}

std::vector<uint8_t> RichRawFile() {
  return rawtest::BuildRawFile(
      devtest::RawSpec("ZERIN R7S", kRawWidth, kRawHeight, RichRecord(kRawWidth - 12, kRawHeight - 12)));
}

// The rich raw file delivered whole through a started library: a picture
// with detail, or the comparisons below would compare flat fields.
void DeliverRich(DevelopmentEntry* e, std::vector<uint8_t>* image) {
  ASSERT_TRUE(e->started);
  const uint32_t h = e->Open(RichRawFile());
  ASSERT_NE(h, 0u);
  int r = -1;
  Description d;
  *image = e->DeliverAll(h, &d, &r);
  ASSERT_EQ(r, 0);
  ASSERT_TRUE(devtest::HasDetail(*image, d.bytes, d.Samples()));
}

TEST(DevelopmentDelivery, TileSizesGiveTheSameImage) {
  std::vector<uint8_t> images[2];
  const long sizes[2] = {16, 256};
  for (int i = 0; i < 2; ++i) {
    DevelopmentEntry e(sizes[i]);
    DeliverRich(&e, &images[i]);
  }
  EXPECT_EQ(images[0], images[1]);
}

int32_t ZR_STDCALL StopAt(uint32_t, uint32_t, uint32_t user) {
  uint32_t* calls = ZrWordToPtr<uint32_t>(user);
  return ++calls[0] == calls[1] ? 7 : 0;
}

TEST(DevelopmentDelivery, RegionsInAnyOrderFillTheirPlaceOnly) {
  DevelopmentEntry e(16);
  const uint32_t h = e.Open(RichRawFile());
  ASSERT_NE(h, 0u);
  ASSERT_EQ(e.DecodeOptions(h, 4, 1, 3), 0);  // keep the decoded image
  Description d;
  int r = -1;
  const std::vector<uint8_t> whole = e.DeliverAll(h, &d, &r);
  ASSERT_EQ(r, 0);
  ASSERT_TRUE(devtest::HasDetail(whole, d.bytes, d.Samples()));
  const size_t px = PixelBytes(d), row = d.width * px;
  // Four quarters, last first, into buffers with guard bytes around them.
  const long mx = d.width / 2 + 3, my = d.height / 2 - 2;
  const long rects[4][4] = {{mx, my, static_cast<long>(d.width), static_cast<long>(d.height)},
                            {0, my, mx, static_cast<long>(d.height)},
                            {mx, 0, static_cast<long>(d.width), my},
                            {0, 0, mx, my}};
  std::vector<uint8_t> assembled(whole.size(), 0);
  for (const auto& q : rects) {
    const size_t w = static_cast<size_t>(q[2] - q[0]) * px, n = w * static_cast<size_t>(q[3] - q[1]);
    std::vector<uint8_t> buffer(n + 64, 0xC3);
    uint32_t written = 0;
    ASSERT_EQ(e.Deliver(h, q[0], q[1], q[2], q[3], buffer.data() + 32, &written), 0);
    EXPECT_EQ(written, n);
    for (size_t i = 0; i < 32; ++i) {
      EXPECT_EQ(buffer[i], 0xC3);
      EXPECT_EQ(buffer[32 + n + i], 0xC3);
    }
    for (long y = q[1]; y < q[3]; ++y)
      std::memcpy(assembled.data() + y * row + q[0] * px, buffer.data() + 32 + (y - q[1]) * w, w);
  }
  EXPECT_EQ(assembled, whole);
}

TEST(DevelopmentDelivery, TheHostCanStopAndDecodeAgain) {
  DevelopmentEntry e(16);
  const uint32_t h = e.Open(RichRawFile());
  ASSERT_NE(h, 0u);
  Description d;
  ASSERT_EQ(e.Describe(h, &d), 0);
  std::vector<uint8_t> out(static_cast<size_t>(d.width) * d.height * PixelBytes(d));
  for (uint32_t stop : {1u, 5u, 40u}) {
    uint32_t calls[2] = {0, stop};
    uint32_t written = 0;
    EXPECT_EQ(e.Deliver(h, 0, 0, d.width, d.height, out.data(), &written, StopAt, calls), 7) << stop;
  }
  uint32_t written = 0;
  EXPECT_EQ(e.Deliver(h, 0, 0, d.width, d.height, out.data(), &written), 0);
  EXPECT_EQ(written, out.size());
}

TEST(DevelopmentDelivery, TheLargeMemoryDeliveryIsTheSame) {
  std::vector<uint8_t> images[2];
  const uint32_t budgets[2] = {64u << 20, 128u << 20};
  for (int i = 0; i < 2; ++i) {
    DevelopmentEntry e(0, budgets[i]);
    DeliverRich(&e, &images[i]);
    EXPECT_EQ(e.lib.IsLargeMemory(), i == 1);
  }
  EXPECT_EQ(images[0], images[1]);
}

// A stored crop of the image's own aspect and a host request around the
// uncropped size: command 17 reports the request (enlargements stop at twice
// the crop, the size settings' limit), before and after the first decode,
// and command 18 delivers what it reports.
struct CropRequestCase {
  const char* name;
  bool raw;
  int delta;  // the request: the uncropped size plus delta in both sides
  int orientation;
};

// The developed size and the centred crop: JPEG 640 x 480 with 400 x 300,
// raw 1024 x 768 with 512 x 384.
struct CroppedGeometry {
  uint32_t width, height, cropWidth, cropHeight;
};
CroppedGeometry GeometryOf(bool raw) {
  return raw ? CroppedGeometry{1024, 768, 512, 384} : CroppedGeometry{640, 480, 400, 300};
}

std::vector<uint8_t> CroppedFile(bool raw) {
  const CroppedGeometry g = GeometryOf(raw);
  const uint32_t x = (g.width - g.cropWidth) / 2, y = (g.height - g.cropHeight) / 2;
  const CZrRect crop(y, x, y + g.cropHeight, x + g.cropWidth);  // top, left, bottom, right
  const std::vector<uint8_t> settings = devtest::SettingsRecord(g.width, g.height, &crop).Bytes();
  if (raw) return rawtest::BuildRawFile(devtest::RawSpec("ZERIN R7S", g.width + 12, g.height + 12, settings));
  return devtest::JpegWithSettings(
      jpegfix::Encode(jpegfix::Layout("444", g.width, g.height), jpegfix::MakePixels(g.width, g.height, 3)),
      "ZERIN R7S", settings);
}

class CropRequest : public testing::TestWithParam<CropRequestCase> {};

TEST_P(CropRequest, IsTheDescribedAndDeliveredSize) {
  const CropRequestCase& c = GetParam();
  const CroppedGeometry g = GeometryOf(c.raw);
  DevelopmentEntry e;
  ASSERT_TRUE(e.started);
  const uint32_t h = e.Open(CroppedFile(c.raw));
  ASSERT_NE(h, 0u);
  // The request in the delivered frame; the longer side decides.
  const bool turned = c.orientation >= 5;
  const uint32_t rw = (turned ? g.height : g.width) + c.delta, rh = (turned ? g.width : g.height) + c.delta;
  const uint32_t longest = std::min(std::max(rw, rh), 2 * g.cropWidth);
  ASSERT_EQ(e.Geometry(h, rw, rh, 0, static_cast<uint32_t>(c.orientation)), 0);
  Description d;
  ExpectDeliversDescribedSizeAcrossTheDecode(e, h, &d);
  EXPECT_EQ(std::max(d.width, d.height), longest) << d.width << " x " << d.height;
  EXPECT_EQ(d.width > d.height, rw > rh);
  EXPECT_EQ(e.Close(h), 0);
}

std::vector<CropRequestCase> CropRequestCases() {
  std::vector<CropRequestCase> cases;
  for (bool raw : {false, true})
    for (int delta : {0, 1, -1})
      for (int orientation : {1, 6}) cases.push_back({raw ? "raw" : "jpeg", raw, delta, orientation});
  return cases;
}

void PrintTo(const CropRequestCase& c, std::ostream* os) {
  *os << c.name << " " << c.delta << " o" << c.orientation;
}

INSTANTIATE_TEST_SUITE_P(Files, CropRequest, testing::ValuesIn(CropRequestCases()),
                         [](const testing::TestParamInfo<CropRequestCase>& info) {
                           const CropRequestCase& c = info.param;
                           const char* delta = c.delta == 0 ? "equal" : c.delta > 0 ? "above" : "below";
                           return std::string(c.name) + "_" + delta + "_o" + std::to_string(c.orientation);
                         });

}  // namespace
