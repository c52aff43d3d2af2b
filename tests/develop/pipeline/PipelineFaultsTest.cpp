// The faults the pipeline object mends: an embedded profile held as a file
// name is copied, never deleted; a failed copy or a repeated preparation
// leaves no temporary file behind; a camera profile of the image's own curve
// is rewritten when a stale file of its name holds other bytes, and one that
// cannot be written fails with the colour-engine error; a JPEG
// without BitsPerSample keeps its size; host temperatures beyond 16 bits
// clamp.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "develop/pipeline/PipelineFixture.h"
#include "support/develop/SettingsRecord.h"
#include "support/filelib/TempFolder.h"
#include "support/session/SessionFixture.h"

namespace {

using pipetest::Ok;
using pipetest::UnixPath;

bool Exists(const std::string& windowsPath) {
  std::ifstream f(UnixPath(windowsPath), std::ios::binary);
  return f.good();
}

std::string ProfileFolder() {
  const char* dir = std::getenv("ZRFL_COMMON_FILES_DIR");
  return std::string(dir ? dir : "") + "/Zerin/Profiles/";
}

// A copy of the profile folder that this test alone writes to: the camera
// profile of an image's own curve is named by a per-process serial, so test
// processes running side by side share its name in the common folder.
class PrivateProfileFolder {
 public:
  PrivateProfileFolder() {
    const char* dir = std::getenv("ZRFL_COMMON_FILES_DIR");
    m_previous = dir ? dir : "";
    for (const auto& entry : std::filesystem::directory_iterator(ProfileFolder())) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.rfind("Zrp_", 0) != 0)
        m_folder.Write("Zerin/Profiles/" + name, sessionfix::ReadFile(entry.path().string()));
    }
    setenv("ZRFL_COMMON_FILES_DIR", m_folder.Path().c_str(), 1);
  }
  ~PrivateProfileFolder() { setenv("ZRFL_COMMON_FILES_DIR", m_previous.c_str(), 1); }

 private:
  zrtest::TempFolder m_folder;
  std::string m_previous;
};

class PipelineFaults : public pipetest::PipelineFixture {
 protected:
  void SetUp() override { SetUpSource(40, 30); }
};

TEST_F(PipelineFaults, AProfileHeldAsAFileNameIsCopiedAndTheFileStays) {
  zrtest::TempFolder folder;
  const std::string mine = folder.Path() + "/users-own.icm";
  const std::vector<uint8_t> bytes = sessionfix::ReadFile(ProfileFolder() + "ZRsRGB.icm");
  ASSERT_FALSE(bytes.empty());
  std::ofstream(mine, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  std::vector<uint8_t> name(mine.begin(), mine.end());
  name.push_back(0);
  ASSERT_TRUE(Ok(store->DeclareKey(kZrKeyIccProfile)));
  ASSERT_TRUE(Ok(store->SetValue(kZrKeyIccProfile, kZrTypeFileName, static_cast<uint32_t>(name.size()), name.data(), 0)));
  MakeChain();
  ASSERT_EQ(chain->m_embeddedProfileCopied, 1);
  const std::string copy = chain->m_tempProfilePath;
  EXPECT_NE(copy, mine);
  EXPECT_EQ(sessionfix::ReadFile(UnixPath(copy)), bytes);
  EXPECT_TRUE(Ok(chain->Close(false)));
  EXPECT_FALSE(Exists(copy));
  EXPECT_EQ(sessionfix::ReadFile(mine), bytes);
}

TEST_F(PipelineFaults, AFailedCopyLeavesNoTemporaryFile) {
  const std::string missing = "/no/such/folder/profile.icm";
  std::vector<uint8_t> name(missing.begin(), missing.end());
  name.push_back(0);
  ASSERT_TRUE(Ok(store->DeclareKey(kZrKeyIccProfile)));
  ASSERT_TRUE(Ok(store->SetValue(kZrKeyIccProfile, kZrTypeFileName, static_cast<uint32_t>(name.size()), name.data(), 0)));
  MakeChain();
  EXPECT_EQ(chain->m_embeddedProfileCopied, 0);
  EXPECT_EQ(chain->m_tempProfilePath[0], '\0');
}

TEST_F(PipelineFaults, ARepeatedPreparationReplacesItsCopy) {
  const std::vector<uint8_t> bytes = sessionfix::ReadFile(ProfileFolder() + "ZRsRGB.icm");
  SetBytes(kZrKeyIccProfile, bytes);
  // A mirror key of the wrong size fails the preparation after the copy.
  const uint32_t two[2] = {1, 1};
  ASSERT_TRUE(Ok(store->DeclareKey(kZrKeyMirror)));
  ASSERT_TRUE(Ok(store->SetValue(kZrKeyMirror, kZrTypeInts, 8, two, 0)));
  IZrnFilterChain* made = nullptr;
  ASSERT_TRUE(Ok(CreateFilterChain(&made)));
  chain = static_cast<CZrnFilterChain*>(made);
  EXPECT_FALSE(Ok(chain->Init(manager, source, store)));
  ASSERT_EQ(chain->m_embeddedProfileCopied, 1);
  const std::string first = chain->m_tempProfilePath;
  ASSERT_TRUE(Exists(first));
  ZrnOutputInfo info = {ZrnOutputInfo::kSize};
  EXPECT_FALSE(Ok(chain->GetOutputInfo(&info)));  // prepares again, fails again
  const std::string second = chain->m_tempProfilePath;
  EXPECT_TRUE(Exists(second));
  if (second != first) {
    EXPECT_FALSE(Exists(first));
  }
  chain->Release();
  chain = nullptr;
  EXPECT_FALSE(Exists(second));
}

TEST_F(PipelineFaults, AStaleProfileOfTheImagesOwnCurveIsRewritten) {
  PrivateProfileFolder own;
  devtest::SettingsRecord r(40, 30);
  r.withExposure = true;
  r.exposure.m_toneCompensation = 4;  // the camera's own curve
  SetBytes(0x80E01, r.Bytes());
  MakeChain();
  char name[32];
  std::snprintf(name, sizeof name, "Zrp_U%08u.icm", static_cast<unsigned>(chain->m_serial));
  const std::string path = ProfileFolder() + name;
  // Another run's file of that name and of a profile's size.
  const std::vector<uint8_t> stale(221720, 0x5A);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stale.data()),
                                               static_cast<std::streamsize>(stale.size()));
  EXPECT_FALSE(Develop().empty());
  const std::vector<uint8_t> now = sessionfix::ReadFile(path);
  EXPECT_NE(now, stale);
  ASSERT_GT(now.size(), 40u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(now.data()) + 36, 4), "acsp");
  std::remove(path.c_str());
}

TEST_F(PipelineFaults, ACameraProfileThatCannotBeWrittenFailsWithTheColourEngineError) {
  PrivateProfileFolder own;
  devtest::SettingsRecord r(40, 30);
  r.withExposure = true;
  r.exposure.m_toneCompensation = 4;  // the camera's own curve
  SetBytes(0x80E01, r.Bytes());
  MakeChain();
  char name[32];
  std::snprintf(name, sizeof name, "Zrp_U%08u.icm", static_cast<unsigned>(chain->m_serial));
  // A folder where the profile's file would go: nothing can be written.
  const std::string path = ProfileFolder() + name;
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  IPlavexDataSource* out = nullptr;
  EXPECT_EQ(zrtest::ErrorCode(chain->CreatePipeline(&out)), 11003);
  EXPECT_EQ(rmdir(path.c_str()), 0);
}

TEST_F(PipelineFaults, AJpegWithoutBitsPerSampleKeepsItsSize) {
  ASSERT_TRUE(Ok(store->RemoveKey(258, 0)));
  SetInt(kZrKeyWidth, 40);
  SetInt(kZrKeyHeight, 30);
  devtest::SettingsRecord r(40, 30);
  SetBytes(0x80E01, r.Bytes());
  MakeChain();
  int32_t w = 0, h = 0;
  ASSERT_TRUE(Ok(CZrnFilterChain::GetDevelopedImageSize(store, &w, &h)));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  ZrnOutputInfo info = {ZrnOutputInfo::kSize};
  ASSERT_TRUE(Ok(chain->GetOutputInfo(&info)));
  EXPECT_EQ(info.width, 40u);
  EXPECT_EQ(info.height, 30u);
}

TEST_F(PipelineFaults, HostTemperaturesClampTo16Bits) {
  MakeChain();
  uint32_t wb[3] = {12, 0x500, 70000};
  const ZrnAdjustmentRequest set = {ZrnAdjustmentRequest::kSize, 2, wb};
  ASSERT_TRUE(Ok(chain->SetAdjustment(&set)));
  EXPECT_EQ(chain->m_whiteBalanceOverride.m_kelvin, 65535);
  uint32_t back[3] = {12, 0, 0};
  ZrnAdjustmentRequest get = {ZrnAdjustmentRequest::kSize, 2, back};
  ASSERT_TRUE(Ok(chain->GetAdjustment(&get)));
  EXPECT_EQ(back[1], 0x500u);
  EXPECT_EQ(back[2], 65535u);
}

}  // namespace
