// Opening, developing and closing files with development settings many
// times leaves no memory growth and no temporary profile behind, and the
// pipelines' shared state goes with the last of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "color/CVRXEngMgr.h"
#include "develop/pipeline/CZrPipelineState.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "filelib/DevelopmentEntryFixture.h"
#include "filelib/SessionProfileFolder.h"
#include "support/develop/DevelopFiles.h"
#include "support/develop/PictureDetail.h"
#include "support/develop/SettingsRecord.h"
#include "support/jpeg/JpegFixture.h"
#include "support/session/SessionFixture.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif

// A private copy of the profile folder (its standard profiles, the camera
// base profiles and the lens file), so that its listing is this test's own.
class PrivateProfiles : public zrtest::SessionProfileFolder {
 public:
  PrivateProfiles()
      : SessionProfileFolder({"ZRsRGB.icm", "ZRAdobe.icm", "ZRNTSC.icm", "ZrCMYK.icm", "ZRGrayG22.icm", "ZRLab.icm",
                              "ZrLch2.icm", "ZRRBase_QRW.icm", "ZRR7_QRW.icm", "Zr0080.lns"}) {}
};

long ResidentKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

void ExpectNoTemporaryProfile(const PrivateProfiles& folder) {
  for (const std::string& name : folder.List()) {
    EXPECT_NE(name.compare(0, 3, "ZrP"), 0) << name;
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

void ExpectSharedStateGone() {
  EXPECT_EQ(CZrPipelineState::GetLiveCount(), 0);
  EXPECT_EQ(CZrPipelineState::GetShared(), nullptr);
  EXPECT_FALSE(CZrPropertiesMutex::Exists());
  EXPECT_EQ(CVRXEngMgr::GetInstance(), nullptr);
}

TEST(DevelopmentCycles, AThousandJpegsWithSettingsAndAProfileLeaveNothingBehind) {
  PrivateProfiles folder;
  const std::vector<uint8_t> icc = sessionfix::ReadFile(folder.Profile("ZRAdobe.icm"));
  devtest::SettingsRecord record(32, 24);
  record.withExposure = true;
  record.exposure.m_exposureCompensation = 0.3;
  record.rotation = 90;
  const std::vector<uint8_t> jpeg = devtest::JpegWithSettings(
      jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("444", 32, 24)), sessionfix::IccSegments(icc), true),
      "ZERIN R7S", record.Bytes());
  devtest::DevelopmentEntry e;
  ASSERT_TRUE(e.started);
  std::vector<uint8_t> out(32 * 24 * 3);
  auto cycle = [&]() {
    const uint32_t h = e.Open(jpeg);
    ASSERT_NE(h, 0u);
    uint32_t written = 0;
    ASSERT_EQ(e.Deliver(h, 0, 0, 24, 32, out.data(), &written), 0);
    ASSERT_EQ(written, out.size());
    ASSERT_EQ(e.Close(h), 0);
  };
  for (int i = 0; i < 50; ++i) cycle();
  const long before = ResidentKb();
  for (int i = 50; i < 1000; ++i) {
    cycle();
    if (HasFatalFailure()) return;
  }
  const long after = ResidentKb();
  // A leak of one pipeline, image or profile copy per cycle would add
  // megabytes.
  if (!kSanitized && before > 0 && after > 0) {
    EXPECT_LT(after - before, 4096) << before << " -> " << after;
  }
  ExpectNoTemporaryProfile(folder);
  ExpectSharedStateGone();
}

TEST(DevelopmentCycles, RawFilesLeaveNothingBehindEither) {
  PrivateProfiles folder;
  devtest::SettingsRecord record(84, 60);
  record.withNoise = true;
  record.noise.m_level = 3;
  const std::vector<uint8_t> raw = rawtest::BuildRawFile(devtest::RawSpec("ZERIN R7S", 96, 72, record.Bytes()));
  devtest::DevelopmentEntry e;
  ASSERT_TRUE(e.started);
  for (int i = 0; i < 8; ++i) {
    const uint32_t h = e.Open(raw);
    ASSERT_NE(h, 0u);
    int r = -1;
    devtest::Description d;
    const std::vector<uint8_t> image = e.DeliverAll(h, &d, &r);
    EXPECT_TRUE(devtest::HasDetail(image, d.bytes, d.Samples()));
    EXPECT_EQ(r, 0);
    // Two files at once share the state; it goes with the last.
    const uint32_t second = e.Open(raw);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(CZrPipelineState::GetLiveCount(), 2);
    ASSERT_EQ(e.Close(h), 0);
    EXPECT_TRUE(CZrPropertiesMutex::Exists());
    ASSERT_EQ(e.Close(second), 0);
    ExpectSharedStateGone();
  }
  ExpectNoTemporaryProfile(folder);
}

}  // namespace
