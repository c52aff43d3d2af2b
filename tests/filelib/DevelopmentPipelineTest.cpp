// Raw files and files with development settings delivered through the
// development pipeline by the host's commands.
#include <gtest/gtest.h>

#include "filelib/DevelopmentEntryFixture.h"
#include "support/develop/DevelopFiles.h"
#include "support/develop/SettingsRecord.h"
#include "support/jpeg/JpegFixture.h"

namespace {

TEST(DevelopmentPipeline, RawFileDevelops) {
  devtest::DevelopmentEntry e(16);
  ASSERT_TRUE(e.started);
  const uint32_t h = e.Open(rawtest::BuildRawFile(devtest::RawSpec("ZERIN R7S", 96, 72)));
  ASSERT_NE(h, 0u);
  devtest::Description d;
  ASSERT_EQ(e.Describe(h, &d), 0);
  EXPECT_EQ(d.width, 84u);
  EXPECT_EQ(d.height, 60u);
  int r = -1;
  std::vector<uint8_t> out = e.DeliverAll(h, &d, &r);
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(out.empty());
}

}  // namespace
