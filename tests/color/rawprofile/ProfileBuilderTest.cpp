// The builder's texts, sizes, Build and Write, and the base profiles it
// refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "RawProfileTestSupport.h"
#include "support/filelib/TempFolder.h"
#include "support/icc/CameraBaseProfile.h"

using namespace rawtest;

namespace {

// Takes CZrRawProfileBuilder through its life: texts and size, which are there before any build,
// then Build, which reads a file from the profile folder, then Write, which copies the result into
// the caller's buffer. Write depends on the last Build having succeeded, and refused calls are
// told apart by their numeric codes. kR7 stands for the generated path, which reads
// ZRRBase_QRW.icm, and kStored for the path that hands out ZRR7_QRW.icm. Tests that need a damaged
// or absent file put their own folder in place through BaseProfileFolder.
const ZrRawProfileParams kR7 = Params({{W::kLegacyFormat, 1}, {W::kFamily, 1}, {W::kColourMode, 2},
                                       {W::kHostColourMode, 1}, {W::kWbSource, 4}, {W::kColourTemperature, 5000},
                                       {W::kToneCurve, 3}});
const ZrRawProfileParams kStored = Params({{W::kLegacyFormat, 1}, {W::kFamily, 1}, {W::kColourMode, 1}});

// The family is an argument in spite of the name: R500(5, 3) is the case that yields the "Zerin
// R8S" text.
ZrRawProfileParams R500(uint32_t family, uint32_t mode) {
  return Params({{W::kFamily, family}, {W::kColourMode, mode}, {W::kWbSource, 1}, {W::kColourIndex, 3},
                 {W::kToneCurve, 3}});
}

// The mode number in the text is not the colour mode: 0 and 2 give Mode1, 3 gives Mode2, 1 and 4
// give Mode3. The rows with the legacy format show version 1 and no mode. Nothing is built here,
// so the texts must follow from the parameters alone.
TEST(ProfileBuilderTest, DescriptionsByFamilyAndMode) {
  struct {
    ZrRawProfileParams params;
    const char* text;
  } cases[] = {
      {kR7, "Zerin R7 for QRW v1.0.0.3000"},
      {R500(4, 0), "Zerin R500 for QRW Mode1 v2.0.0.3000"},
      {R500(4, 2), "Zerin R500 for QRW Mode1 v2.0.0.3000"},
      {R500(4, 3), "Zerin R500 for QRW Mode2 v2.0.0.3000"},
      {R500(4, 1), "Zerin R500 for QRW Mode3 v2.0.0.3000"},
      {R500(4, 4), "Zerin R500 for QRW Mode3 v2.0.0.3000"},
      {R500(5, 3), "Zerin R8S for QRW Mode2 v2.0.0.3000"},
      {Params({{W::kFamily, 3}, {W::kColourMode, 3}, {W::kWbSource, 4}, {W::kToneCurve, 3}}),
       "Zerin R7/S/Q for QRW Mode2 v2.0.0.3000"},
      {kStored, "Zerin R7 for QRW v1.0.0.3000"},
  };
  for (const auto& c : cases) {
    CZrRawProfileBuilder builder(&c.params);
    EXPECT_EQ(builder.Description(), c.text);
    EXPECT_EQ(builder.Copyright(), "Copyright (c) 2001 Zerin Corporation");
  }
}

// The size follows from the texts alone: 221720 plus the rounded 'desc'
// (90 + length + 1) and 'cprt' (9 + length) sizes; before and after Build.
TEST(ProfileBuilderTest, SizeDependsOnlyOnTheTexts) {
  BuildFolderEnv env;
  struct {
    ZrRawProfileParams params;
    uint32_t size;
  } cases[] = {
      {kR7, 221720 + 120 + 48},          // 28 characters: 'desc' 119
      {R500(4, 3), 221720 + 128 + 48},   // 36 characters: 'desc' 127
      {kStored, 221848},
  };
  for (const auto& c : cases) {
    CZrRawProfileBuilder builder(&c.params);
    EXPECT_EQ(builder.GetSize(), c.size);
    const std::vector<uint8_t> bytes = BuildProfile(builder);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(builder.GetSize(), c.size);
  }
}

TEST(ProfileBuilderTest, WriteNeedsABuildAndRoom) {
  BuildFolderEnv env;
  CZrRawProfileBuilder builder(&kR7);
  // Eight bytes more than needed, filled with a pattern, so that both a partial write by a refused
  // call and a write past the end can be seen.
  std::vector<uint8_t> buffer(builder.GetSize() + 8, 0xA5);
  EXPECT_EQ(Code(builder.Write(buffer.data(), long(buffer.size()))), 1014) << "before Build";
  ASSERT_EQ(Code(builder.Build()), 0);
  EXPECT_EQ(Code(builder.Write(nullptr, long(buffer.size()))), 1014);
  EXPECT_EQ(Code(builder.Write(buffer.data(), long(builder.GetSize()) - 1)), 1014);
  // The length is signed, so a negative one must be refused and not be taken for a huge unsigned
  // room.
  EXPECT_EQ(Code(builder.Write(buffer.data(), -1)), 1014);
  for (uint8_t b : buffer) ASSERT_EQ(b, 0xA5) << "a refused Write writes nothing";
  EXPECT_EQ(Code(builder.Write(buffer.data(), long(builder.GetSize()))), 0);
  EXPECT_EQ(buffer[builder.GetSize()], 0xA5) << "nothing past the size";
}

TEST(ProfileBuilderTest, RepeatedBuildGivesTheSameBytes) {
  BuildFolderEnv env;
  CZrRawProfileBuilder builder(&kR7);
  const std::vector<uint8_t> first = BuildProfile(builder);
  ASSERT_FALSE(first.empty());
  // The second build runs on the same builder, so state left over from the first would change the
  // bytes.
  EXPECT_EQ(BuildProfile(builder), first);
}

// A profile folder in a temporary folder, the registry pointing at it.
class BaseProfileFolder {
 public:
  BaseProfileFolder() : m_env("ZRFL_COMMON_FILES_DIR", m_root.Path().c_str()) {}
  void Put(const char* name, const std::vector<uint8_t>& bytes) { m_root.Write(std::string("Zerin/Profiles/") + name, bytes); }
  std::string Path(const char* name) const { return m_root.File(std::string("Zerin/Profiles/") + name); }

 private:
  // Must stay declared before m_env, whose initializer uses the path of this folder.
  zrtest::TempFolder m_root;
  zrtest::ScopedEnv m_env;
};

TEST(ProfileBuilderTest, FailedBuildAfterAGoodOneLeavesNothingToWrite) {
  CZrRawProfileBuilder builder(&kR7);
  {
    // The scope ends the working environment before the empty folder takes its place.
    BuildFolderEnv env;
    ASSERT_EQ(Code(builder.Build()), 0);
  }
  BaseProfileFolder empty;
  // 1101 is the answer to a folder that is there but lacks the file; without a usable folder path
  // it is 1100, as ProfileFolderPaths shows.
  EXPECT_EQ(Code(builder.Build()), 1101);
  std::vector<uint8_t> buffer(builder.GetSize(), 0xA5);
  EXPECT_EQ(Code(builder.Write(buffer.data(), long(buffer.size()))), 1014);
  // Offset 200 lies past the 192 bytes of header and tag table, in the first tag, where the
  // earlier good build would have left its text.
  EXPECT_EQ(buffer[200], 0xA5);
}

TEST(ProfileBuilderTest, BuildsOnAnyBaseOfTheLayout) {
  BaseProfileFolder folder;
  const zrtest::Bytes base = zrtest::MakeCameraBaseProfile();
  folder.Put("ZRRBase_QRW.icm", base);
  CZrRawProfileBuilder builder(&kR7);
  const std::vector<uint8_t> bytes = BuildProfile(builder);
  ASSERT_EQ(bytes.size(), builder.GetSize());
  // From 'wtpt' on the base's bytes, but for the new colour grid.
  const uint32_t wtpt = Be32(bytes, 160), a2b0 = Be32(bytes, 172);
  // The base has texts of its own, so its 'wtpt' may start elsewhere. The comparisons below
  // therefore run relative to 'wtpt' in each of the two profiles.
  const uint32_t baseWtpt = zrtest::TagOffset(base, 2);
  EXPECT_TRUE(std::equal(bytes.begin() + wtpt, bytes.begin() + a2b0 + 24628, base.begin() + baseWtpt));
  // The grid takes 32768 nodes of three 16-bit values, 6 bytes each. The 24628 bytes of 'A2B0'
  // before it come from the base, as does everything after it.
  const uint32_t gridEnd = a2b0 + 24628 + 32768 * 6;
  EXPECT_TRUE(std::equal(bytes.begin() + gridEnd, bytes.end(), base.begin() + baseWtpt + (gridEnd - wtpt)));
}

// This and the helpers below take the profile by value, so each case of the table starts from an
// undamaged base.
zrtest::Bytes Cut(zrtest::Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// Writes big-endian, the top byte first. There is no range check, so at + 3 has to lie inside the
// profile.
zrtest::Bytes SetU32(zrtest::Bytes b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  return b;
}

zrtest::Bytes SetU16(zrtest::Bytes b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
  return b;
}

// Exchanges two 12-byte table entries and leaves the tag data where it is. x and y must differ,
// since swap_ranges does not allow overlapping ranges.
zrtest::Bytes Swapped(zrtest::Bytes b, int x, int y) {
  std::swap_ranges(b.begin() + 132 + 12 * x, b.begin() + 144 + 12 * x, b.begin() + 132 + 12 * y);
  return b;
}

// Field addresses follow from the table: entry i has its offset at 136 + 12 * i and its size at
// 140 + 12 * i, so 136 + 24 is the offset of 'wtpt' and 140 + 36 the size of 'A2B0'. 1103 is
// expected where the file ends too early or 'wtpt' starts beyond its end, 1003 where the layout
// differs, which includes the huge size of 'B2A0'.
TEST(ProfileBuilderTest, RefusesBaseProfilesOfAnotherLayout) {
  const zrtest::Bytes base = zrtest::MakeCameraBaseProfile();
  const uint32_t wtpt = zrtest::TagOffset(base, 2), a2b0 = zrtest::TagOffset(base, 3);
  zrtest::Bytes longer = base;
  longer.resize(base.size() + 4, 0);
  struct {
    const char* what;
    zrtest::Bytes bytes;
    long code;
  } cases[] = {
      {"empty", {}, 1103},
      {"header only", Cut(base, 191), 1103},
      {"cut inside the table", Cut(base, 192), 1103},
      {"one byte short", Cut(base, base.size() - 1), 1103},
      {"half", Cut(base, base.size() / 2), 1103},
      {"'wtpt' past the end", SetU32(base, 136 + 24, uint32_t(base.size()) + 16), 1103},
      {"'wtpt' far past the end", SetU32(base, 136 + 24, 0xFFFFFFF0u), 1103},
      {"'wtpt' early", SetU32(base, 136 + 24, wtpt - 4), 1003},
      {"'wtpt' not 4-aligned", SetU32(base, 136 + 24, wtpt + 2), 1003},
      {"'wtpt' inside the tag table", SetU32(base, 136 + 24, 100), 1003},
      {"bytes after 'B2A0'", longer, 1003},
      {"'A2B0' moved", SetU32(base, 136 + 36, a2b0 + 4), 1003},
      {"'A2B0' longer", SetU32(base, 140 + 36, zrtest::TagSize(base, 3) + 4), 1003},
      {"'B2A0' moved", SetU32(base, 136 + 48, zrtest::TagOffset(base, 4) - 4), 1003},
      {"'B2A0' past the end", SetU32(base, 140 + 48, 0xFFFFFF00u), 1003},
      {"tags swapped", Swapped(base, 0, 1), 1003},
      {"six tags", SetU32(base, 128, 6), 1003},
      {"'A2B0' of another type", SetU32(base, a2b0, 0x6D667431), 1003},
      {"'A2B0' with 16 grid points", [&] { auto b = base; b[a2b0 + 10] = 16; return b; }(), 1003},
      {"'A2B0' with four outputs", [&] { auto b = base; b[a2b0 + 9] = 4; return b; }(), 1003},
      {"'A2B0' input tables of 256", SetU16(base, a2b0 + 48, 256), 1003},
      {"'A2B0' output tables of 1", SetU16(base, a2b0 + 50, 1), 1003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no file of an earlier one can be read by mistake.
    BaseProfileFolder folder;
    folder.Put("ZRRBase_QRW.icm", c.bytes);
    CZrRawProfileBuilder builder(&kR7);
    EXPECT_EQ(Code(builder.Build()), c.code);
    std::vector<uint8_t> out(builder.GetSize());
    EXPECT_EQ(Code(builder.Write(out.data(), long(out.size()))), 1014);
  }
}

TEST(ProfileBuilderTest, RefusesAnOversizedBaseWithoutReadingIt) {
  BaseProfileFolder folder;
  folder.Put("ZRRBase_QRW.icm", {});
  // Extends the empty file to one byte over 64 MiB without writing any data. The file has to exist
  // first, which is what the empty Put is for.
  ASSERT_EQ(truncate(folder.Path("ZRRBase_QRW.icm").c_str(), 64 * 1024 * 1024 + 1), 0);
  CZrRawProfileBuilder builder(&kR7);
  EXPECT_EQ(Code(builder.Build()), 1003);
}

TEST(ProfileBuilderTest, StoredProfileMustHaveItsSize) {
  const std::vector<uint8_t> stored = ReadFile(ProfileFile("ZRR7_QRW.icm"));
  ASSERT_EQ(stored.size(), 221848u);
  struct {
    size_t size;
    long code;
  } cases[] = {{221847, 1103}, {221849, 1003}, {0, 1103}, {221848, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    BaseProfileFolder folder;
    std::vector<uint8_t> bytes = stored;
    // Cuts the file or pads it with a zero byte. One byte short gives 1103 and one too many 1003,
    // the same split as for the base profiles.
    bytes.resize(c.size, 0);
    folder.Put("ZRR7_QRW.icm", bytes);
    CZrRawProfileBuilder builder(&kStored);
    EXPECT_EQ(Code(builder.Build()), c.code);
    std::vector<uint8_t> out(221848, 0xA5);
    EXPECT_EQ(Code(builder.Write(out.data(), long(out.size()))), c.code ? 1014 : 0);
    if (!c.code) {
      EXPECT_EQ(out, stored);
    }
  }
}

TEST(ProfileBuilderTest, ProfileFolderPaths) {
  {
    // The null value stands for a variable that is not set.
    zrtest::ScopedEnv none("ZRFL_COMMON_FILES_DIR", nullptr);
    CZrRawProfileBuilder builder(&kR7);
    EXPECT_EQ(Code(builder.Build()), 1100) << "no folder";
  }
  {
    const std::string tooLong(300, 'x');
    zrtest::ScopedEnv env("ZRFL_COMMON_FILES_DIR", tooLong.c_str());
    CZrRawProfileBuilder builder(&kR7);
    EXPECT_EQ(Code(builder.Build()), 1100) << "a value that does not fit its buffer";
  }
  // Folder and name of 259 characters are read, of 260 refused: the value,
  // a separator, "Zerin\Profiles\" and "ZRRBase_QRW.icm".
  zrtest::TempFolder root;
  for (size_t total : {259u, 260u}) {
    SCOPED_TRACE(total);
    // The separator takes 1 character and the two fixed parts 15 each, so the value has 228
    // characters for a total of 259 and 229 for 260.
    const size_t valueLength = total - 1 - 15 - 15;
    std::string value = root.Path() + "/";
    // The temporary path with its slash must be no longer than valueLength, or this unsigned
    // subtraction wraps.
    value += std::string(valueLength - value.size(), 'p');
    ASSERT_EQ(value.size(), valueLength);
    // Write takes a name relative to the root, so the root and its slash are cut off the value
    // again.
    root.Write(value.substr(root.Path().size() + 1) + "/Zerin/Profiles/ZRRBase_QRW.icm",
               ReadFile(ProfileFile("ZRRBase_QRW.icm")));
    zrtest::ScopedEnv env("ZRFL_COMMON_FILES_DIR", value.c_str());
    CZrRawProfileBuilder builder(&kR7);
    EXPECT_EQ(Code(builder.Build()), total == 259 ? 0 : 1100);
  }
}

}  // namespace
