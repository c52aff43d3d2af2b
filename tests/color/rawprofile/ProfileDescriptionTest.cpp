// Reading a profile's description: the tag walk, the version cut, and
// counts and offsets that lie.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RawProfileTestSupport.h"
#include "color/rawprofile/ZrProfileDescription.h"
#include "support/filelib/TempFolder.h"
#include "support/icc/IccProfileBuilder.h"

using namespace rawtest;

namespace {

using zrtest::Bytes;
using zrtest::IccSig;

// Reads the description from bytes in memory; "<false>" when it fails.
std::string Read(const Bytes& bytes, bool keepVersion = false) {
  // fmemopen wants a pointer it may write through, so the stream runs over a copy and not over the
  // caller's const bytes.
  Bytes copy = bytes;
  FILE* f = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "rb");
  // fmemopen may refuse a size of zero; an empty temporary file then plays the empty profile.
  if (!f) f = std::tmpfile();
  // The marker text would show up in the result if the reader reported success without setting the
  // string.
  CZrString text("unchanged");
  const bool ok = ReadProfileDescText(f, &text, keepVersion);
  std::fclose(f);
  return ok ? std::string(text.GetString()) : "<false>";
}

// With a single tag its entry sits at 132 and its offset field at 136, which BadTablesAndCounts
// relies on.
Bytes WithDescription(const std::string& text) {
  zrtest::IccProfileBuilder p(IccSig("scnr"), IccSig("RGB "), IccSig("Lab "));
  p.AddTag(IccSig("desc"), zrtest::IccDesc(text));
  return p.Build();
}

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// The name is matched without regard to case, and the expected texts then lose trailing digits,
// dots and spaces. The cut stops at the first other character from the end, which is why the "v"
// remains. "Zeri 1.0" lacks the full name and keeps its number.
TEST(ProfileDescriptionTest, VersionIsCutFromTheMakersTexts) {
  struct {
    std::string text;
    bool keep;
    std::string want;
  } cases[] = {
      {"Zerin R500 for QRW Mode1 v2.0.0.3000", false, "Zerin R500 for QRW Mode1 v"},
      {"Zerin R500 for QRW Mode1 v2.0.0.3000", true, "Zerin R500 for QRW Mode1 v2.0.0.3000"},
      {"ZERIN R7 for QRW 1.0 ", false, "ZERIN R7 for QRW"},
      {"zerin", false, "zerin"},
      {"Zeri 1.0", false, "Zeri 1.0"},
      {"sRGB IEC61966-2.1", false, "sRGB IEC61966-2.1"},
      {"", false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(WithDescription(c.text), c.keep), c.want) << c.text;
}

// 'desc' comes last, so the walk has to step over three entries of 12 bytes before it finds a
// match.
TEST(ProfileDescriptionTest, FindsTheFourthEntry) {
  zrtest::IccProfileBuilder p(IccSig("mntr"), IccSig("RGB "), IccSig("XYZ "));
  p.AddTag(IccSig("wtpt"), zrtest::IccXYZ(0.9642, 1.0, 0.8249));
  p.AddTag(IccSig("rXYZ"), zrtest::IccXYZ(0.4, 0.2, 0.0));
  p.AddTag(IccSig("gXYZ"), zrtest::IccXYZ(0.4, 0.7, 0.1));
  p.AddTag(IccSig("desc"), zrtest::IccDesc("Fourth"));
  EXPECT_EQ(Read(p.Build()), "Fourth");
}

TEST(ProfileDescriptionTest, ReadsTheBuildsProfiles) {
  CZrString text;
  // Version kept, so this is the whole text of the stored file.
  EXPECT_TRUE(ReadProfileDescription(ProfileFile("ZRR7_QRW.icm").c_str(), &text, true));
  EXPECT_STREQ(text.GetString(), "Zerin R7 for QRW");
  // Through the library's path rules: backslashes and another case.
  const std::string windows = ProfileFolder() + "\\zrsrgb.ICM";
  EXPECT_TRUE(ReadProfileDescription(windows.c_str(), &text, false));
  EXPECT_FALSE(ReadProfileDescription((ProfileFolder() + "/missing.icm").c_str(), &text, false));
  EXPECT_FALSE(ReadProfileDescription(nullptr, &text, false));
  EXPECT_FALSE(ReadProfileDescription(ProfileFile("ZRsRGB.icm").c_str(), nullptr, false));
}

TEST(ProfileDescriptionTest, BadTablesAndCounts) {
  const Bytes good = WithDescription("Zerin text");
  const uint32_t offset = (uint32_t(good[136]) << 24) | (good[137] << 16) | (good[138] << 8) | good[139];
  auto with = [&](size_t at, uint32_t v) {
    Bytes b = good;
    Put32(b, at, v);
    return b;
  };
  Bytes cut = good;
  // Leaves the 12 bytes up to the text and 8 of the 11 that "Zerin text" needs with its zero.
  cut.resize(offset + 20);
  Bytes noDesc = with(132, IccSig("cprt"));
  // A tag count that is too high does no harm while 'desc' is found first; without it the walk has
  // to end in failure at the end of the file. The text count is obeyed even where no zero follows,
  // so 5 gives "Zerin" and 2 gives "Ze".
  struct {
    const char* what;
    Bytes bytes;
    std::string want;
  } cases[] = {
      {"empty file", {}, "<false>"},
      {"header only", Bytes(good.begin(), good.begin() + 130), "<false>"},
      {"no tags", with(128, 0), "<false>"},
      {"no 'desc' entry", noDesc, "<false>"},
      {"a count past the table", with(128, 0xFFFFFFFF), "Zerin text"},
      {"a huge count without 'desc'", [&] { Bytes b = noDesc; Put32(b, 128, 0xFFFFFFFF); return b; }(), "<false>"},
      {"offset 0", with(136, 0), "<false>"},
      {"offset past the end", with(136, uint32_t(good.size())), "<false>"},
      {"offset near 4 GiB", with(136, 0xFFFFFFF8), "<false>"},
      {"count past the end", with(offset + 8, uint32_t(good.size())), "<false>"},
      {"count of 4 GiB - 1", with(offset + 8, 0xFFFFFFFF), "<false>"},
      {"text cut short", cut, "<false>"},
      {"count shorter than the text", with(offset + 8, 5), "Zerin"},
      {"count without a zero", with(offset + 8, 2), "Ze"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.bytes, true), c.want) << c.what;
}

TEST(ProfileDescriptionTest, ReverseBytes) {
  const unsigned char from[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // For n = 4 the result is 4, 3, 2, 1 and then four untouched zeros.
  for (unsigned short n : {1, 2, 4, 8}) {
    unsigned char to[8] = {};
    ReverseBytes(from, to, n);
    for (unsigned short i = 0; i < n; ++i) EXPECT_EQ(to[i], from[n - 1 - i]) << n;
    for (unsigned short i = n; i < 8; ++i) EXPECT_EQ(to[i], 0) << n;
  }
  // Other sizes must leave the target alone. With 16, copying would also run past both 8-byte
  // arrays.
  for (unsigned short n : {0, 3, 5, 16}) {
    unsigned char to[8] = {};
    ReverseBytes(from, to, n);
    for (unsigned char v : to) EXPECT_EQ(v, 0) << n;
  }
}

}  // namespace
