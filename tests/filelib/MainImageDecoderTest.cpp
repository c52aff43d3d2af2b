// Command 18 through the main-image decoder on JPEG files opened by the
// real front end, against libjpeg's decode oriented and cropped the same
// way, and (colour managed) against LittleCMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SessionProfileFolder.h"
#include "SessionViewFixture.h"
#include "filelib/CZrflMainImageDecoder.h"
#include "filelib/CZrflSessionProfiles.h"
#include "support/jpeg/JpegFixture.h"
#include "zrwin/zrabi.h"
#include "plavex/PlavexColorSpace.h"

using sessionfix::Picture;
using sessiontest::GuardedBuffer;
using sessiontest::OpenedFile;

namespace {

// The JPEG issue's tolerance for the library's decoders against libjpeg.
const int kJpegTolerance = 2;

Picture Reference(const std::vector<uint8_t>& jpeg, int scale) {
  jpegfix::Decoded d = jpegfix::DecodeReference(jpeg, scale);
  Picture p;
  p.width = d.width;
  p.height = d.height;
  p.channels = d.components;
  p.pixels = d.pixels;
  return p;
}

std::vector<uint8_t> MakeJpeg(const std::string& layout, int w, int h, bool progressive = false) {
  jpegfix::EncodeOptions o = jpegfix::Layout(layout, w, h);
  o.progressive = progressive;
  return jpegfix::Encode(o);
}

// The argument block of the call, 44 bytes as eleven 32-bit words: 3 to 6 hold the region as left,
// top, right and bottom, with right and bottom exclusive, 7 receives the count of bytes delivered,
// 8 is the buffer, 9 the progress callback and 10 the value handed back to it. The callback words
// stay 0 unless SetCallback fills them.
struct Block {
  uint32_t words[11] = {44, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Negative edges go in as their 32-bit pattern, so -1 is stored as 0xFFFFFFFF. A null buffer
  // turns the call into a size query.
  Block(long l, long t, long r, long b, void* buffer) {
    words[3] = static_cast<uint32_t>(l);
    words[4] = static_cast<uint32_t>(t);
    words[5] = static_cast<uint32_t>(r);
    words[6] = static_cast<uint32_t>(b);
    words[8] = ZrPtrToWord(buffer);
  }
};

// Progress calls of the host, with a chosen answer at a chosen call.
struct Progress {
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  // The largest size_t matches no call index, so a Progress left as it is records calls and lets
  // the work run to its end.
  size_t stopAt = static_cast<size_t>(-1);
  int32_t answer = 0;
};

int32_t ZR_STDCALL RecordProgress(uint32_t step, uint32_t total, uint32_t user) {
  Progress* p = ZrWordToPtr<Progress>(user);
  p->calls.emplace_back(step, total);
  // The call is recorded before the test, so size() - 1 is the index of the current call: stopAt 0
  // answers on the first call, stopAt 3 on the fourth. An answer of 0 means go on; other values
  // are expected back from DecodeImage unchanged.
  return p->calls.size() - 1 == p->stopAt ? p->answer : 0;
}

// The block keeps only the address of the Progress, so the Progress has to outlive each
// DecodeImage call made with that block. Calling this again on the same block swaps the recorder
// and leaves region and buffer as they were.
void SetCallback(Block* block, Progress* progress) {
  block->words[9] = ZrPtrToWord(reinterpret_cast<void*>(&RecordProgress));
  block->words[10] = ZrPtrToWord(progress);
}

class MainImageDecoder : public ::testing::Test {
 protected:
  // Decodes the whole delivered image of width x height x channels.
  int32_t DecodeAll(int width, int height, int channels, Picture* out, bool* guardOk = nullptr) {
    // The buffer has exactly the size of the packed image, rows without padding, so one byte too
    // many lands in the guard. Width and height are those after scaling and turning.
    GuardedBuffer buffer(static_cast<size_t>(width) * height * channels);
    Block block(0, 0, width, height, buffer.Data());
    int32_t r = decoder->DecodeImage(file->view, block.words, nullptr);
    // The output picture is filled on success only; after a refusal or a cancel the caller's
    // Picture keeps its old content.
    if (r == 0) {
      EXPECT_EQ(block.words[7], buffer.Size());
      *out = buffer.Picture(width, height, channels);
    }
    if (guardOk) *guardOk = buffer.GuardIntact();
    return r;
  }
  void OpenFile(const std::vector<uint8_t>& jpeg, uint32_t scale = 1) {
    // The decoder goes before the file it has been working on, and a new one is made for the new
    // file, so no decoded or processed image carries over from one case to the next.
    decoder.reset();
    // The tile edge of 64 is what the progress tests count on: an image of 150 x 100 splits into 3
    // x 2 tiles, the last column 22 pixels wide and the last row 36 high.
    file.reset(new OpenedFile(64));
    ASSERT_TRUE(file->Open(jpeg, scale));
    decoder.reset(new CZrflMainImageDecoder());
  }
  void TearDown() override {
    // Same order as in OpenFile: the decoder is destroyed while the file still exists.
    decoder.reset();
    file.reset();
  }

  std::unique_ptr<OpenedFile> file;
  std::unique_ptr<CZrflMainImageDecoder> decoder;
};

}  // namespace

TEST_F(MainImageDecoder, NullBufferReportsTheSizeWithoutDecoding) {
  OpenFile(MakeJpeg("420", 100, 75));
  // With no buffer the region is not looked at: this empty one would be refused with 4 if there
  // were something to write to.
  Block block(0, 0, 0, 0, nullptr);
  ASSERT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 0);
  EXPECT_EQ(block.words[7], 100u * 75u * 3u);
  // Still pending means that the size came from the header alone and the pixels have not been
  // decoded.
  EXPECT_TRUE(file->pending);
  // The same block is used again, so word 7 has to be replaced, from 22500 down to 3000. Code 6
  // swaps the sides, which leaves the byte count alone.
  file->view.requestWidth = 50;
  file->view.requestHeight = 20;
  file->view.outputOrientation = 6;
  ASSERT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 0);
  EXPECT_EQ(block.words[7], 50u * 20u * 3u);
}

TEST_F(MainImageDecoder, WholeImageMatchesLibjpeg) {
  struct Case {
    const char* layout;
    int width, height;
    bool progressive;
  } cases[] = {{"420", 100, 75, false}, {"444", 64, 64, false}, {"422", 130, 33, true},
               {"grey", 70, 90, false}, {"420", 257, 129, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.width) + (c.progressive ? " progressive" : ""));
    std::vector<uint8_t> jpeg = MakeJpeg(c.layout, c.width, c.height, c.progressive);
    OpenFile(jpeg);
    Picture ref = Reference(jpeg, 1);
    Picture out;
    bool guard = false;
    // The channel count follows the reference, so the grey file is expected as one byte per pixel
    // and not widened to three.
    ASSERT_EQ(DecodeAll(c.width, c.height, ref.channels, &out, &guard), 0);
    EXPECT_TRUE(guard);
    EXPECT_LE(sessionfix::MaxDiff(out, ref), kJpegTolerance);
    // Output mode 2 frees the decoded image after the delivery.
    EXPECT_EQ(file->head, nullptr);
    EXPECT_TRUE(file->pending);
  }
}

TEST_F(MainImageDecoder, DecodeScalesMatchLibjpegsScaledDecode) {
  // A size whose eighth is whole: every scale has one size.
  std::vector<uint8_t> jpeg = MakeJpeg("420", 200, 136);
  // For 200 x 136 the sizes are 200 x 136, 100 x 68, 50 x 34 and 25 x 17, so the last query has to
  // report 25 * 17 * 3 = 1275 bytes.
  for (uint32_t scale : {1u, 2u, 4u, 8u}) {
    SCOPED_TRACE(scale);
    OpenFile(jpeg, scale);
    Picture ref = Reference(jpeg, static_cast<int>(scale));
    // The query comes first on the same decoder, which also checks that asking for the size does
    // not disturb the decode that follows.
    Block probe(0, 0, 0, 0, nullptr);
    ASSERT_EQ(decoder->DecodeImage(file->view, probe.words, nullptr), 0);
    EXPECT_EQ(probe.words[7], static_cast<uint32_t>(ref.width * ref.height * 3));
    Picture out;
    ASSERT_EQ(DecodeAll(ref.width, ref.height, 3, &out), 0);
    EXPECT_LE(sessionfix::MaxDiff(out, ref), kJpegTolerance);
  }
}

TEST_F(MainImageDecoder, OrientationCodesTurnTheOutput) {
  // Code: mirror, then clockwise angle, as the flip-and-rotate filter turns.
  const struct {
    int32_t code;
    bool flip;
    int angle;
  } cases[] = {{1, false, 0}, {2, true, 0}, {3, false, 180}, {4, true, 180},
               {5, true, 270}, {6, false, 270}, {7, true, 90}, {8, false, 90}};
  std::vector<uint8_t> jpeg = MakeJpeg("420", 150, 70);
  Picture ref = Reference(jpeg, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    OpenFile(jpeg);
    file->view.outputOrientation = c.code;
    // Codes 5 to 8 swap the sides, 150 x 70 becoming 70 x 150. Taking the size from the oriented
    // reference gives DecodeAll the region in output coordinates.
    Picture expected = sessionfix::Orient(ref, c.flip, c.angle);
    Picture out;
    bool guard = false;
    ASSERT_EQ(DecodeAll(expected.width, expected.height, 3, &out, &guard), 0);
    EXPECT_TRUE(guard);
    EXPECT_LE(sessionfix::MaxDiff(out, expected), kJpegTolerance);
  }
}

TEST_F(MainImageDecoder, FileOrientationIsComposedWithTheRequestedOne) {
  std::vector<uint8_t> jpeg = MakeJpeg("420", 96, 40);
  Picture ref = Reference(jpeg, 1);
  const struct {
    bool fileMirror;
    double fileRotation;
    int32_t code;
    bool flip;
    int angle;
  } cases[] = {{false, 90.0, 0, false, 90}, {true, 90.0, 3, true, 270}, {false, 270.0, 8, false, 0},
               {true, 0.0, 2, false, 0}, {false, 180.0, 7, true, 270}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    OpenFile(jpeg);
    file->view.fileMirror = c.fileMirror;
    file->view.fileRotation = c.fileRotation;
    file->view.outputOrientation = c.code;
    Picture expected = sessionfix::Orient(ref, c.flip, c.angle);
    Picture out;
    ASSERT_EQ(DecodeAll(expected.width, expected.height, 3, &out), 0);
    EXPECT_LE(sessionfix::MaxDiff(out, expected), kJpegTolerance);
  }
}

TEST_F(MainImageDecoder, RegionsArePackedFromTheRegionsTopRow) {
  std::vector<uint8_t> jpeg = MakeJpeg("444", 200, 150);
  Picture ref = Reference(jpeg, 1);
  const struct {
    long l, t, r, b;
  } regions[] = {{10, 20, 110, 70}, {63, 63, 65, 65}, {0, 149, 200, 150}, {199, 0, 200, 150}};
  for (const auto& g : regions) {
    SCOPED_TRACE(std::to_string(g.l) + "," + std::to_string(g.t));
    OpenFile(jpeg);
    const int w = static_cast<int>(g.r - g.l), h = static_cast<int>(g.b - g.t);
    GuardedBuffer buffer(static_cast<size_t>(w) * h * 3);
    Block block(g.l, g.t, g.r, g.b, buffer.Data());
    ASSERT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 0);
    EXPECT_EQ(block.words[7], buffer.Size());
    EXPECT_TRUE(buffer.GuardIntact());
    EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(w, h, 3), sessionfix::Crop(ref, g.l, g.t, g.r, g.b)),
              kJpegTolerance);
  }
}

TEST_F(MainImageDecoder, RegionsOutsideTheImageAreRefusedWithoutWriting) {
  std::vector<uint8_t> jpeg = MakeJpeg("420", 80, 60);
  const struct {
    long l, t, r, b;
  } regions[] = {{0, 0, 81, 60}, {0, 0, 80, 61}, {-1, 0, 10, 10}, {10, 10, 10, 20}, {20, 10, 10, 20},
                 {0, 0, 0x7FFFFFFF, 0x7FFFFFFF}};
  for (const auto& g : regions) {
    OpenFile(jpeg);
    // Sixteen bytes are far less than any of the larger regions needs, which is harmless only
    // because the refusal comes before the first write.
    GuardedBuffer buffer(16);
    Block block(g.l, g.t, g.r, g.b, buffer.Data());
    EXPECT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 4);
    EXPECT_TRUE(buffer.Untouched());
    EXPECT_EQ(block.words[7], 0u);
  }
}

TEST_F(MainImageDecoder, ProgressRunsToCompletionAndACancelIsReturned) {
  std::vector<uint8_t> jpeg = MakeJpeg("420", 150, 100);
  OpenFile(jpeg);
  // Mode 3 keeps the decoded image, so the three calls of this test share one decode and differ
  // only in how the delivery ends.
  file->view.outputMode = 3;
  Progress cancel;
  cancel.stopAt = 0;
  cancel.answer = 5;
  GuardedBuffer buffer(150 * 100 * 3);
  Block block(0, 0, 150, 100, buffer.Data());
  SetCallback(&block, &cancel);
  // The first call comes before the first tile is copied, so cancelling there delivers 0 bytes.
  EXPECT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 5);
  EXPECT_EQ(cancel.calls.size(), 1u);
  EXPECT_EQ(block.words[7], 0u);

  Progress progress;
  SetCallback(&block, &progress);
  // The cancelled call must leave decoder and block fit for another try: the same block now
  // delivers all 45000 bytes.
  ASSERT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 0);
  ASSERT_GE(progress.calls.size(), 2u);
  // 3 x 2 tiles of 64: one call per tile, then completion.
  EXPECT_EQ(progress.calls.size(), 7u);
  for (size_t i = 1; i < progress.calls.size(); ++i) {
    EXPECT_GE(progress.calls[i].first, progress.calls[i - 1].first);
    EXPECT_LE(progress.calls[i].first, progress.calls[i].second);
  }
  EXPECT_EQ(progress.calls.back().first, progress.calls.back().second);
  EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(150, 100, 3), Reference(jpeg, 1)), kJpegTolerance);

  // A cancel in the middle of the tiles stops the copy there.
  Progress middle;
  middle.stopAt = 3;
  middle.answer = -7;
  SetCallback(&block, &middle);
  // Each tile is announced before it is copied, so refusing the fourth call leaves three tiles
  // written. A negative answer comes back as it is too.
  EXPECT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), -7);
  EXPECT_EQ(middle.calls.size(), 4u);
  // The first tile row of 64, 64 and 22 pixels.
  EXPECT_EQ(block.words[7], 150u * 64u * 3u);
}

TEST_F(MainImageDecoder, OutputModeThreeKeepsTheDecodedImage) {
  std::vector<uint8_t> jpeg = MakeJpeg("420", 120, 80);
  OpenFile(jpeg);
  file->view.outputMode = 3;
  Picture top, bottom;
  GuardedBuffer a(120 * 40 * 3), b(120 * 40 * 3);
  Block first(0, 0, 120, 40, a.Data()), second(0, 40, 120, 80, b.Data());
  ASSERT_EQ(decoder->DecodeImage(file->view, first.words, nullptr), 0);
  // The address is remembered to prove that the second region is served from this very image; a
  // new decode would have to set pending and make another head.
  IPlavexImage* head = file->head;
  ASSERT_NE(head, nullptr);
  EXPECT_FALSE(file->pending);
  ASSERT_EQ(decoder->DecodeImage(file->view, second.words, nullptr), 0);
  EXPECT_EQ(file->head, head);
  Picture ref = Reference(jpeg, 1);
  // Rows 40 to 79 lie on both sides of the tile boundary at 64, and the first output row is row 40
  // of the image.
  EXPECT_LE(sessionfix::MaxDiff(b.Picture(120, 40, 3), sessionfix::Crop(ref, 0, 40, 120, 80)), kJpegTolerance);
}

TEST_F(MainImageDecoder, RequestedSizeScalesTheOutput) {
  std::vector<uint8_t> jpeg = MakeJpeg("444", 160, 120);
  OpenFile(jpeg);
  file->view.requestWidth = 80;
  file->view.requestHeight = 60;
  Picture out;
  ASSERT_EQ(DecodeAll(80, 60, 3, &out), 0);
  // An area average of two by two pixels stays close to libjpeg's own half.
  EXPECT_LT(sessionfix::MeanDiff(out, Reference(jpeg, 2)), 3.0);
}

TEST_F(MainImageDecoder, LargeMemoryProcessesOnceAndDeliversTheSamePixels) {
  std::vector<uint8_t> jpeg = MakeJpeg("420", 140, 90);
  Picture plain;
  OpenFile(jpeg);
  file->view.outputOrientation = 8;
  // The requested size is given before the turn: 70 x 45 with code 8 is delivered as 45 x 70.
  file->view.requestWidth = 70;
  file->view.requestHeight = 45;
  ASSERT_EQ(DecodeAll(45, 70, 3, &plain), 0);

  OpenFile(jpeg);
  file->view.outputOrientation = 8;
  file->view.requestWidth = 70;
  file->view.requestHeight = 45;
  file->view.largeMemory = true;
  file->view.outputMode = 3;
  // A cancel while processing leaves no partly processed image behind.
  Progress cancel;
  cancel.stopAt = 1;
  cancel.answer = 9;
  GuardedBuffer buffer(45 * 70 * 3);
  Block block(0, 0, 45, 70, buffer.Data());
  SetCallback(&block, &cancel);
  EXPECT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 9);
  // The same decoder is used again below, so a half-filled image kept here would be delivered as
  // if it were finished.
  EXPECT_EQ(decoder->GetProcessedImage(), nullptr);

  Progress progress;
  SetCallback(&block, &progress);
  ASSERT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 0);
  EXPECT_NE(decoder->GetProcessedImage(), nullptr);
  // Both paths run the same filters on the same decode, once tile by tile on delivery and once for
  // the whole image ahead of it, so the pixels have to be identical and no tolerance is allowed.
  EXPECT_EQ(sessionfix::MaxDiff(buffer.Picture(45, 70, 3), plain), 0);
  // Processing reports the first half, the delivery the second.
  ASSERT_FALSE(progress.calls.empty());
  const uint32_t total = progress.calls.front().second;
  for (const auto& call : progress.calls) EXPECT_LE(call.first, call.second);
  EXPECT_EQ(progress.calls.back().first, progress.calls.back().second);
  EXPECT_GT(total, 0u);
}

TEST_F(MainImageDecoder, MosaicAndDevelopedFilesAreNotDeliveredHere) {
  OpenFile(MakeJpeg("420", 40, 30));
  GuardedBuffer buffer(40 * 30 * 3);
  Block block(0, 0, 40, 30, buffer.Data());
  // The two reasons for refusal are tried one at a time, so each has to lead to 3 by itself. The
  // file stays an ordinary JPEG: the view's fields alone decide.
  file->view.settingsPresent = true;
  EXPECT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 3);
  file->view.settingsPresent = false;
  file->view.colourSpace = plavex::kCsBodyMosaic1;
  EXPECT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 3);
  EXPECT_TRUE(buffer.Untouched());
}

TEST_F(MainImageDecoder, EightBitInputRefusesSixteenBitModes) {
  OpenFile(MakeJpeg("420", 40, 30));
  // Six bytes per pixel leave room for three channels of 16 bits, so the refusal cannot come from
  // a buffer that is too small.
  GuardedBuffer buffer(40 * 30 * 6);
  Block block(0, 0, 40, 30, buffer.Data());
  file->view.cmsMode = 2;
  EXPECT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 4);
  EXPECT_TRUE(buffer.Untouched());
}

// An embedded non-sRGB profile converted to sRGB: LittleCMS applied to
// libjpeg's decode is the reference.
TEST_F(MainImageDecoder, EmbeddedProfileConvertedToSrgbMatchesLittleCms) {
  const std::string adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
  std::vector<uint8_t> profile = sessionfix::ReadFile(adobe);
  if (profile.empty()) GTEST_SKIP() << "icc-profiles-free is not installed";
  zrtest::SessionProfileFolder folder;
  std::vector<uint8_t> jpeg = jpegfix::InsertAfterSoi(MakeJpeg("444", 96, 64), sessionfix::IccSegments(profile), true);
  OpenFile(jpeg);
  file->view.handle = 3;
  CZrflSessionProfiles profiles;
  // This writes the embedded profile out to a file of its own and settles the source and image
  // profile paths, so it has to run before the view's profile fields are filled.
  ASSERT_EQ(profiles.ChooseInputProfile(file->view), 0);
  ASSERT_TRUE(profiles.IsEmbeddedImageWritten());
  const std::string srgb = folder.Profile("ZRsRGB.icm");
  // The library's own path of the output profile (backslashes).
  std::string srgbLibraryPath = profiles.GetImageProfile();
  // The folder part is kept with its last backslash and the file name replaced, so a path ending
  // in \x.icm ends in \ZRsRGB.icm.
  srgbLibraryPath = srgbLibraryPath.substr(0, srgbLibraryPath.find_last_of('\\') + 1) + "ZRsRGB.icm";
  file->view.sourceProfile = profiles.GetSourceProfile();
  file->view.imageProfile = profiles.GetImageProfile();
  // The pointer from c_str() is good only as long as the string lives unchanged, so
  // srgbLibraryPath is left alone through both decodes below.
  file->view.outputProfile = srgbLibraryPath.c_str();
  file->view.cmsMode = 1;
  // 1 is also the value of INTENT_RELATIVE_COLORIMETRIC, the intent of the reference transform;
  // with different intents the two results could not be compared.
  file->view.renderingIntent = 1;

  Picture out;
  ASSERT_EQ(DecodeAll(96, 64, 3, &out), 0);

  Picture ref = Reference(jpeg, 1);
  cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHPROFILE outProfile = cmsOpenProfileFromFile(srgb.c_str(), "r");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(outProfile, nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, outProfile, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(t, nullptr);
  // The copy gives the result its size and storage. LittleCMS counts pixels, not bytes: 96 * 64 =
  // 6144 of them at three bytes each.
  Picture expected = ref;
  cmsDoTransform(t, ref.pixels.data(), expected.pixels.data(), static_cast<cmsUInt32Number>(ref.width * ref.height));
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(outProfile);
  // The conversion changes the pixels, and lands where LittleCMS does.
  EXPECT_GT(sessionfix::MaxDiff(ref, expected), 8);
  // Measured as colour differences in Lab, as the colour engine is:
  // near black a small difference in light is many sRGB codes.
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHPROFILE srgbProfile = cmsOpenProfileFromFile(srgb.c_str(), "r");
  // Both pictures are sRGB by now, so one transform serves for both. TYPE_Lab_DBL writes one
  // cmsCIELab of doubles for each pixel.
  cmsHTRANSFORM toLab = cmsCreateTransform(srgbProfile, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(toLab, nullptr);
  double worst = 0.0, sum = 0.0;
  const size_t count = static_cast<size_t>(out.width) * out.height;
  for (size_t i = 0; i < count; ++i) {
    cmsCIELab a, b;
    cmsDoTransform(toLab, &out.pixels[i * 3], &a, 1);
    cmsDoTransform(toLab, &expected.pixels[i * 3], &b, 1);
    double e = cmsDeltaE(&a, &b);
    worst = std::max(worst, e);
    sum += e;
  }
  cmsDeleteTransform(toLab);
  cmsCloseProfile(srgbProfile);
  cmsCloseProfile(lab);
  // The worst pixel may be 3.0 off, but the mean has to stay within 0.75, which catches a slight
  // shift of the whole picture that the first limit would let through.
  EXPECT_LE(worst, 3.0);
  EXPECT_LE(sum / static_cast<double>(count), 0.75);

  // Processed eagerly with the large-memory flag: the same pixels.
  file->view.largeMemory = true;
  Picture eager;
  ASSERT_EQ(DecodeAll(96, 64, 3, &eager), 0);
  EXPECT_EQ(sessionfix::MaxDiff(eager, out), 0);

  // The filters were set up from the profile paths in the view, so they are released before the
  // files behind those paths are deleted. The loop then checks that no temporary profile is left
  // in the folder.
  decoder->ReleaseOutputFilters();
  profiles.DeleteTempFiles();
  for (const std::string& name : folder.List()) EXPECT_EQ(name.find("Zrblp_"), std::string::npos) << name;
}

TEST_F(MainImageDecoder, OutputModeTwoDecodesAgainForEachRegion) {
  std::vector<uint8_t> jpeg = MakeJpeg("420", 120, 80);
  OpenFile(jpeg);
  Picture ref = Reference(jpeg, 1);
  // The opened view is in mode 2 without any setting. The second region can only be right if the
  // file is read again from its start, since the first delivery has freed the image.
  for (long top : {0L, 40L}) {
    GuardedBuffer buffer(120 * 40 * 3);
    Block block(0, top, 120, top + 40, buffer.Data());
    ASSERT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 0);
    EXPECT_EQ(file->head, nullptr);
    EXPECT_TRUE(file->pending);
    EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(120, 40, 3), sessionfix::Crop(ref, 0, top, 120, top + 40)),
              kJpegTolerance);
  }
}

TEST_F(MainImageDecoder, LargeMemoryWithNothingToDoDeliversTheDecodedImage) {
  std::vector<uint8_t> jpeg = MakeJpeg("420", 100, 70);
  OpenFile(jpeg);
  file->view.largeMemory = true;
  file->view.outputMode = 3;
  Progress progress;
  GuardedBuffer buffer(100 * 70 * 3);
  Block block(0, 0, 100, 70, buffer.Data());
  SetCallback(&block, &progress);
  ASSERT_EQ(decoder->DecodeImage(file->view, block.words, nullptr), 0);
  // No turn, no scaling and no profile means no filter, so no second copy of the image is made
  // even though the flag asks for early processing.
  EXPECT_EQ(decoder->GetProcessedImage(), nullptr);
  EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(100, 70, 3), Reference(jpeg, 1)), kJpegTolerance);
  // One stage only: the tiles count from 0 of their own total.
  ASSERT_FALSE(progress.calls.empty());
  EXPECT_EQ(progress.calls.front().first, 0u);
  // 100 x 70 in tiles of 64 makes 2 x 2 = 4. A processing stage would have put its own steps in
  // front of these.
  EXPECT_EQ(progress.calls.front().second, 4u);
}
