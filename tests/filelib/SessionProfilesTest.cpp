// The session's choice of ICC profiles and its temporary profile copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionProfileFolder.h"
#include "SessionViewFixture.h"
#include "filelib/CZrflSessionProfiles.h"
#include "support/filelib/ScopedEnv.h"
#include "support/jpeg/JpegFixture.h"

using sessiontest::OpenedFile;

namespace {

// Accepts both separators. Without one, find_last_of gives npos, npos + 1 wraps to 0 and the whole
// string is returned.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

std::vector<uint8_t> Profile(const zrtest::SessionProfileFolder& folder, const char* name) {
  return sessionfix::ReadFile(folder.Profile(name));
}

bool Listed(const zrtest::SessionProfileFolder& folder, const std::string& name) {
  for (const std::string& n : folder.List())
    if (n == name) return true;
  return false;
}

}  // namespace

TEST(SessionProfiles, ChoiceByImageKindAndCamera) {
  zrtest::SessionProfileFolder folder;
  // The first three values after the layout are written into the view, and the last two are the
  // file names expected for the source and the image profile.
  const struct {
    const char* layout;
    uint32_t model;
    bool exposure;
    int32_t colourMode;
    const char* source;
    const char* image;
  } cases[] = {
      {"420", 0, false, 0, "ZRsRGB.icm", "ZRsRGB.icm"},
      {"grey", 0, false, 0, "ZRGrayG22.icm", "ZRGrayG22.icm"},
      // A camera body without a recorded colour mode: NTSC-based profiles.
      {"420", 0x101, false, 0, "ZRNTSC.icm", "ZRNTSC.icm"},
      // Development settings choose the colour mode: 2 Adobe, 3 NTSC.
      {"420", 0, true, 2, "ZRAdobe.icm", "ZRAdobe.icm"},
      {"420", 0, true, 3, "ZRNTSC.icm", "ZRNTSC.icm"},
      {"420", 1025, true, 4, "ZRsRGB.icm", "ZRsRGB.icm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.model) + " " + std::to_string(c.colourMode));
    OpenedFile file;
    ASSERT_TRUE(file.Open(jpegfix::Encode(jpegfix::Layout(c.layout, 32, 24))));
    // Set after Open, so these values replace whatever opening stored, and before
    // ChooseInputProfile, which bases its choice on them.
    file.view.cameraModel = c.model;
    file.view.exposurePresent = c.exposure;
    file.view.exposureColourMode = c.colourMode;
    CZrflSessionProfiles profiles;
    ASSERT_EQ(profiles.ChooseInputProfile(file.view), 0);
    EXPECT_EQ(FileName(profiles.GetSourceProfile()), c.source);
    EXPECT_EQ(FileName(profiles.GetImageProfile()), c.image);
    // Only the text of the path is compared, capitals included. The folder's own file is spelled
    // ZrCMYK.icm, so the expected name is the one the class uses, not the one on disk.
    EXPECT_EQ(FileName(profiles.GetCmykProfile()), "ZRCMYK.icm");
    EXPECT_EQ(FileName(profiles.GetGreyProfile()), "ZRGrayG22.icm");
    // These images carry no ICC segments, so there is nothing to copy into the folder.
    EXPECT_FALSE(profiles.IsEmbeddedImageWritten());
  }
}

TEST(SessionProfiles, EmbeddedProfileIsCopiedUnderTheHandleAndDeleted) {
  zrtest::SessionProfileFolder folder;
  std::vector<uint8_t> icc = Profile(folder, "ZRAdobe.icm");
  // With no profile bytes the image would have nothing embedded, and the later checks would fail
  // for a misleading reason.
  ASSERT_FALSE(icc.empty());
  // Both passes use handle 7 and therefore the same file name, so the second pass starts without a
  // copy only because the first one deleted its own.
  for (uint32_t model : {0u, 0x102u}) {
    SCOPED_TRACE(model);
    OpenedFile file;
    ASSERT_TRUE(file.Open(jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("420", 32, 24)),
                                                  sessionfix::IccSegments(icc), true)));
    file.view.handle = 7;
    file.view.cameraModel = model;
    CZrflSessionProfiles profiles;
    ASSERT_EQ(profiles.ChooseInputProfile(file.view), 0);
    // Fatal, because the checks below read the written copy.
    ASSERT_TRUE(profiles.IsEmbeddedImageWritten());
    // The copy is both the source and the image profile, for a camera body
    // as for any other camera.
    EXPECT_EQ(FileName(profiles.GetImageProfile()), "Zrblp_EmbeddedOut00000007.icm");
    EXPECT_STREQ(profiles.GetSourceProfile(), profiles.GetImageProfile());
    // The copy must equal the profile byte for byte, so the headers of the JPEG segments that
    // carried it may not end up in the file. It has to be read before DeleteTempFiles.
    EXPECT_EQ(sessionfix::ReadFile(folder.Profile("Zrblp_EmbeddedOut00000007.icm")), icc);
    profiles.DeleteTempFiles();
    EXPECT_FALSE(Listed(folder, "Zrblp_EmbeddedOut00000007.icm"));
  }
}

TEST(SessionProfiles, GreyImageWithItsOwnProfileConvertsFromIt) {
  zrtest::SessionProfileFolder folder;
  // This is the same profile a grey image gets without an embedded one, so the contents could not
  // show which was chosen. The file name does.
  std::vector<uint8_t> icc = Profile(folder, "ZRGrayG22.icm");
  OpenedFile file;
  ASSERT_TRUE(file.Open(jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("grey", 32, 24)),
                                                sessionfix::IccSegments(icc), true)));
  // Handle 12 gives 00000012 in the name: the number is written in decimal, padded with zeros to
  // eight digits.
  file.view.handle = 12;
  CZrflSessionProfiles profiles;
  ASSERT_EQ(profiles.ChooseInputProfile(file.view), 0);
  EXPECT_EQ(FileName(profiles.GetImageProfile()), "Zrblp_EmbeddedOut00000012.icm");
  EXPECT_STREQ(profiles.GetSourceProfile(), profiles.GetImageProfile());
  profiles.DeleteTempFiles();
  EXPECT_FALSE(Listed(folder, "Zrblp_EmbeddedOut00000012.icm"));
}

TEST(SessionProfiles, WithoutAProfileFolderNothingIsChosen) {
  // Must come before ChooseInputProfile. With the folder available, the same kind of image gets
  // ZRsRGB.icm and the result 0.
  zrtest::ScopedEnv unset("ZRFL_COMMON_FILES_DIR", nullptr);
  OpenedFile file;
  ASSERT_TRUE(file.Open(jpegfix::Encode(jpegfix::Layout("420", 32, 24))));
  CZrflSessionProfiles profiles;
  EXPECT_EQ(profiles.ChooseInputProfile(file.view), 6);
  // After a failed choice the getters return empty strings, not null, so callers can still read
  // them as text.
  EXPECT_STREQ(profiles.GetSourceProfile(), "");
  EXPECT_STREQ(profiles.GetImageProfile(), "");
}

TEST(SessionProfiles, PathsThatDoNotFitAreRefused) {
  // Room for 259 characters and the terminating zero.
  char out[260];
  // 249 letters and the backslash make 250 characters. "ZRsRGB.ic" adds 9 and gives 259, which
  // just fits, while "ZRsRGB.icm" adds 10 and gives 260, one too many.
  std::string folder(249, 'a');
  folder += "\\";
  EXPECT_TRUE(CZrflSessionProfiles::JoinProfilePath(out, folder.c_str(), "ZRsRGB.ic"));
  EXPECT_EQ(std::string(out).size(), 259u);
  EXPECT_FALSE(CZrflSessionProfiles::JoinProfilePath(out, folder.c_str(), "ZRsRGB.icm"));
  // A refused join empties the buffer, so the path from the successful call above does not remain
  // in it.
  EXPECT_STREQ(out, "");

  // An embedded profile whose copy would not fit the path buffer is not
  // written, and the paths stay as they were.
  OpenedFile file;
  // The 200 bytes are no real profile. They only have to be present, since the length of the path
  // decides here.
  ASSERT_TRUE(file.Open(jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("420", 32, 24)),
                                                sessionfix::IccSegments(std::vector<uint8_t>(200, 1)), true)));
  CZrflSessionProfiles profiles;
  // Called directly so that the overlong folder can be passed in. A name such as
  // Zrblp_EmbeddedOut00000007.icm has 29 characters, and 250 + 29 = 279 exceeds 259.
  profiles.WriteEmbeddedProfiles(file.view, folder.c_str(), false);
  EXPECT_FALSE(profiles.IsEmbeddedImageWritten());
  EXPECT_STREQ(profiles.GetImageProfile(), "");
}
