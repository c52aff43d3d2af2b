// The engine settings object: unchanged and equivalent profiles, setters,
// unreadable profiles, holders and self-deletion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VrxTestSupport.h"
#include "color/CPlavexFilterVRX.h"
#include "color/CPlavexFilterVRXEngine.h"
#include "support/filelib/TempFolder.h"
#include "support/framework/PlavexTestImage.h"
#include "support/icc/IccProfileBuilder.h"

using zrtest::Failed;
using zrtest::IccSig;

namespace {

// The settings object with its protected engine operations opened up.
class OpenEngine : public CPlavexFilterVRXEngine {
 public:
  using CPlavexFilterVRXEngine::Process;
  using CPlavexFilterVRXEngine::ResetParameters;
};

// A matrix/TRC RGB profile given in s15Fixed16 units, so that differences
// are exact.
struct MatrixSpec {
  std::string desc = "Matrix RGB";
  int32_t colorants[9] = {28574, 14588, 912, 25238, 46879, 6360, 9416, 3809, 46868};
  int32_t white[3] = {63190, 65536, 54061};
  uint16_t gamma = 563;
  bool tableCurve = false;
  bool withA2B0 = false;
  bool grey = false;
};

zrtest::Bytes MakeMatrix(const MatrixSpec& s) {
  auto xyz = [](const int32_t* v) { return zrtest::IccXYZ(v[0] / 65536.0, v[1] / 65536.0, v[2] / 65536.0); };
  zrtest::IccProfileBuilder p(IccSig("mntr"), s.grey ? IccSig("GRAY") : IccSig("RGB "), IccSig("XYZ "));
  p.AddTag(IccSig("desc"), zrtest::IccDesc(s.desc));
  p.AddTag(IccSig("wtpt"), xyz(s.white));
  p.AddTag(IccSig("rXYZ"), xyz(s.colorants));
  p.AddTag(IccSig("gXYZ"), xyz(s.colorants + 3));
  p.AddTag(IccSig("bXYZ"), xyz(s.colorants + 6));
  if (s.tableCurve) {
    std::vector<uint16_t> t(256);
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint16_t>(i * 257);
    p.AddTag(IccSig("rTRC"), zrtest::IccCurvTable(t));
  } else {
    p.AddTag(IccSig("rTRC"), zrtest::IccCurvGamma(s.gamma));
  }
  p.AddSharedTag(IccSig("gTRC"), IccSig("rTRC"));
  p.AddSharedTag(IccSig("bTRC"), IccSig("rTRC"));
  // The scan only looks at a lookup-table tag's signature.
  if (s.withA2B0) p.AddTag(IccSig("A2B0"), zrtest::IccDesc("table"));
  return p.Build();
}

PlavexFile File(const std::string& path) { return PlavexFile(path.c_str()); }

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The same absolute path written relative to the working folder.
std::string Relative(const std::string& absolute) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return absolute;
  std::string up;
  for (const char* p = cwd; *p; ++p)
    if (*p == '/' && p[1]) up += "../";
  return up + "../" + absolute.substr(1);
}

class VrxEngineSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    a = folder.Write("Source.icm", MakeMatrix(MatrixSpec()));
    MatrixSpec other;
    other.gamma = 460;
    b = folder.Write("Destination.icm", MakeMatrix(other));
  }
  zrtest::TempFolder folder;
  std::string a, b;
};

// Other spellings of the same two files change nothing: not the paths, not
// the change count, and the engine keeps what it was given.
TEST_F(VrxEngineSettingsTest, SameFilesWrittenOtherwiseChangeNothing) {
  OpenEngine engine;
  engine.SetBitsPerComponent(false, 8);
  engine.SetBitsPerComponent(true, 8);
  ASSERT_FALSE(Failed(engine.SetProfiles(File(a), File(b))));
  EXPECT_EQ(engine.GetChangeCount(), 3);
  bool changed = false;
  ASSERT_FALSE(Failed(engine.ResetParameters(&changed)));
  EXPECT_TRUE(changed);
  const std::string dir = folder.Path();
  const struct {
    const char* what;
    std::string source, destination;
  } kSpellings[] = {
      {"upper case", Upper(a), Upper(b)},
      {"Windows separators", dir + "\\Source.icm", dir + "\\destination.ICM"},
      {"dot folders", dir + "/./sub/../Source.icm", dir + "//Destination.icm"},
      {"relative", Relative(a), Relative(b)},
  };
  for (const auto& s : kSpellings) {
    SCOPED_TRACE(s.what);
    EXPECT_FALSE(Failed(engine.SetProfiles(File(s.source), File(s.destination), File("/other/proof.icm"))));
    EXPECT_EQ(engine.GetChangeCount(), 3);
    PlavexFile source, destination, proof;
    engine.GetProfiles(&source, &destination, &proof);
    EXPECT_STREQ(source.GetPath(), a.c_str());
    EXPECT_STREQ(destination.GetPath(), b.c_str());
    // The proof path takes no part and is not updated either.
    EXPECT_STREQ(proof.GetPath(), b.c_str());
    ASSERT_FALSE(Failed(engine.ResetParameters(&changed)));
    EXPECT_FALSE(changed);
  }
  // A real change is one.
  ASSERT_FALSE(Failed(engine.SetProfiles(File(b), File(a))));
  EXPECT_EQ(engine.GetChangeCount(), 4);
  ASSERT_FALSE(Failed(engine.ResetParameters(&changed)));
  EXPECT_TRUE(changed);
}

// The engine is given the paths as stored and opens Windows-style, other
// case and relative spellings itself, converting as with the plain paths.
TEST_F(VrxEngineSettingsTest, EngineOpensThePathsAsGiven) {
  auto convert = [](const std::string& source, const std::string& destination, uint8_t* out) {
    OpenEngine engine;
    engine.SetBitsPerComponent(false, 8);
    engine.SetBitsPerComponent(true, 8);
    IPlavexError* err = engine.SetProfiles(File(source), File(destination));
    if (!err) {
      PlavexFile stored;
      engine.GetProfiles(&stored, nullptr, nullptr);
      EXPECT_STREQ(stored.GetPath(), source.c_str());
      uint8_t in[6] = {10, 128, 250, 60, 0, 200};
      err = engine.ResetParameters(nullptr);
      if (!err) err = engine.Process(in, out, 2, 1, 0, 0);
    }
    const bool ok = !err;
    if (err) {
      ADD_FAILURE() << "domain " << err->GetDomain() << " code " << err->GetCode();
      err->Release();
    }
    return ok;
  };
  uint8_t expected[6] = {}, got[6] = {};
  ASSERT_TRUE(convert(a, b, expected));
  const std::string dir = folder.Path();
  const struct {
    const char* what;
    std::string source, destination;
  } kSpellings[] = {
      {"Windows separators, other case", dir + "\\SOURCE.icm", dir + "\\destination.ICM"},
      {"relative", Relative(a), Relative(b)},
  };
  for (const auto& s : kSpellings) {
    SCOPED_TRACE(s.what);
    std::memset(got, 0, sizeof got);
    ASSERT_TRUE(convert(s.source, s.destination, got));
    EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0);
  }
}

TEST_F(VrxEngineSettingsTest, SettersCountOnlyRealChanges) {
  OpenEngine engine;
  EXPECT_TRUE(engine.IsProofMode());
  EXPECT_EQ(engine.GetRenderingIntent(), 0);
  EXPECT_EQ(engine.GetBitsPerComponent(false), 0);
  const struct {
    const char* what;
    std::function<void()> call;
    long count;
  } kSteps[] = {
      {"intent unchanged", [&] { engine.SetRenderingIntent(0); }, 0},
      {"proof unchanged", [&] { engine.SetProofMode(true); }, 0},
      {"bits in", [&] { engine.SetBitsPerComponent(false, 8); }, 1},
      {"bits in again", [&] { engine.SetBitsPerComponent(false, 8); }, 1},
      {"bits out", [&] { engine.SetBitsPerComponent(true, 16); }, 2},
      {"intent", [&] { engine.SetRenderingIntent(3); }, 3},
      {"proof", [&] { engine.SetProofMode(false); }, 4},
      // Values are checked by the engine, not by the setter.
      {"bits out of range", [&] { engine.SetBitsPerComponent(true, 40); }, 5},
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.what);
    s.call();
    EXPECT_EQ(engine.GetChangeCount(), s.count);
  }
  EXPECT_EQ(engine.GetBitsPerComponent(true), 40);
  ASSERT_FALSE(Failed(engine.SetProfiles(File(a), File(b))));
  IPlavexError* err = engine.ResetParameters(nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->GetDomain(), CPlavexFilterVRXEngine::kEngineDomain);
  EXPECT_EQ(err->GetCode(), 1);
  err->Release();
}

TEST_F(VrxEngineSettingsTest, ReportsTheProfilesColourSpaces) {
  const std::string cmyk = vrxtest::ProfilePath("ZrCMYK.icm");
  const std::string grey = vrxtest::ProfilePath("ZRGrayG22.icm");
  CPlavexFilterVRXEngine engine;
  ASSERT_FALSE(Failed(engine.SetProfiles(File(cmyk), File(grey))));
  char sig[4];
  long channels = 0;
  engine.GetProfileInfo(false, sig, &channels);
  EXPECT_EQ(std::string(sig, 4), "CMYK");
  EXPECT_EQ(channels, 4);
  engine.GetProfileInfo(true, sig, &channels);
  EXPECT_EQ(std::string(sig, 4), "GRAY");
  EXPECT_EQ(channels, 1);
  // An unknown data colour space has no channels.
  zrtest::IccProfileBuilder odd(IccSig("scnr"), IccSig("5CLR"), IccSig("Lab "));
  odd.AddTag(IccSig("desc"), zrtest::IccDesc("five"));
  ASSERT_FALSE(Failed(engine.SetProfiles(File(folder.Write("odd.icm", odd.Build())), File(grey))));
  engine.GetProfileInfo(false, sig, &channels);
  EXPECT_EQ(std::string(sig, 4), "5CLR");
  EXPECT_EQ(channels, 0);
}

struct EquivalenceCase {
  const char* name;
  std::function<void(MatrixSpec*)> change;
  bool equivalent;
};

TEST_F(VrxEngineSettingsTest, EquivalenceTest) {
  const EquivalenceCase kCases[] = {
      {"only the description differs", [](MatrixSpec* s) { s->desc = "Another name"; }, true},
      {"red X 655 units more", [](MatrixSpec* s) { s->colorants[0] += 655; }, true},
      {"red X 656 units more", [](MatrixSpec* s) { s->colorants[0] += 656; }, false},
      {"blue Z 656 units less", [](MatrixSpec* s) { s->colorants[8] -= 656; }, false},
      {"white Y 655 units less", [](MatrixSpec* s) { s->white[1] -= 655; }, true},
      {"white X 700 units more", [](MatrixSpec* s) { s->white[0] += 700; }, false},
      {"gamma 1/256 more", [](MatrixSpec* s) { s->gamma = 564; }, true},
      {"gamma 2/256 more", [](MatrixSpec* s) { s->gamma = 565; }, false},
      {"tone curve a table", [](MatrixSpec* s) { s->tableCurve = true; }, false},
      {"also an A2B0 table", [](MatrixSpec* s) { s->withA2B0 = true; }, false},
  };
  const std::string base = folder.Write("base.icm", MakeMatrix(MatrixSpec()));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MatrixSpec spec;
    c.change(&spec);
    const std::string other = folder.Write(std::string(c.name) + ".icm", MakeMatrix(spec));
    // Both directions: the test is symmetric for these profiles.
    for (bool swap : {false, true}) {
      CPlavexFilterVRXEngine engine;
      ASSERT_FALSE(Failed(swap ? engine.SetProfiles(File(other), File(base)) : engine.SetProfiles(File(base), File(other))));
      EXPECT_EQ(engine.AreProfilesEquivalent(), c.equivalent) << (swap ? "swapped" : "");
    }
  }
  // The same file under two names, and a table profile with itself under
  // another name: only matrix/TRC profiles are judged equivalent.
  const std::string copy = folder.Write("copy.icm", vrxtest::ReadFileBytes(base));
  CPlavexFilterVRXEngine engine;
  ASSERT_FALSE(Failed(engine.SetProfiles(File(base), File(copy))));
  EXPECT_TRUE(engine.AreProfilesEquivalent());
  const std::string cmykCopy = folder.Write("cmyk.icm", vrxtest::ReadFileBytes(vrxtest::ProfilePath("ZrCMYK.icm")));
  ASSERT_FALSE(Failed(engine.SetProfiles(File(vrxtest::ProfilePath("ZrCMYK.icm")), File(cmykCopy))));
  EXPECT_FALSE(engine.AreProfilesEquivalent());
  // Different colour spaces never are.
  MatrixSpec grey;
  grey.grey = true;
  ASSERT_FALSE(Failed(engine.SetProfiles(File(base), File(folder.Write("grey.icm", MakeMatrix(grey))))));
  EXPECT_FALSE(engine.AreProfilesEquivalent());
}

// A tag table that lies about its entries or points outside the file ends
// the scan without a crash or a hang; tags whose data cannot be read make
// the profiles not equivalent.
TEST_F(VrxEngineSettingsTest, EquivalenceTestSurvivesBrokenTagTables) {
  const zrtest::Bytes good = MakeMatrix(MatrixSpec());
  const std::string base = folder.Write("base.icm", good);
  auto put32 = [](zrtest::Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  const struct {
    const char* name;
    std::function<void(zrtest::Bytes&)> change;
    bool equivalent;
  } kBroken[] = {
      // The scan reads on until the file ends; the real tags were all seen.
      {"huge tag count", [&](zrtest::Bytes& b) { put32(b, 128, 0xFFFFFFFFu); }, true},
      {"offsets past the end", [&](zrtest::Bytes& b) {
         for (size_t i = 0; i < 7; ++i) put32(b, 132 + 12 * i + 4, 0xFFFFFFF0u);
       }, false},
      {"cut inside the tag table", [](zrtest::Bytes& b) { b.resize(140); }, false},
      {"cut after the header", [](zrtest::Bytes& b) { b.resize(128); }, false},
  };
  for (const auto& c : kBroken) {
    SCOPED_TRACE(c.name);
    zrtest::Bytes bytes = good;
    c.change(bytes);
    const std::string broken = folder.Write(std::string(c.name) + ".icm", bytes);
    CPlavexFilterVRXEngine engine;
    EXPECT_FALSE(Failed(engine.SetProfiles(File(base), File(broken))));
    EXPECT_EQ(engine.AreProfilesEquivalent(), c.equivalent);
  }
}

// A profile that cannot be read is an error; the new paths are kept and the
// pair counts as unreadable (and never as equivalent).
TEST_F(VrxEngineSettingsTest, UnreadableProfilesFail) {
  const std::string missing = folder.File("missing.icm");
  const std::string tiny = folder.Write("tiny.icm", zrtest::Bytes(10, 0));
  const struct {
    const char* name;
    std::string source, destination;
    long domain, code;
  } kCases[] = {
      {"missing source", missing, a, IPlavexError::kDomainErrno, ENOENT},
      {"missing destination", a, missing, IPlavexError::kDomainErrno, ENOENT},
      {"same missing file", missing, missing, IPlavexError::kDomainErrno, ENOENT},
      {"shorter than a header", tiny, a, CPlavexFilterVRXEngine::kEngineDomain, 9},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CPlavexFilterVRXEngine engine;
    // First an equivalent pair: its verdict must not outlive the change.
    const std::string copy = folder.Write("copy.icm", vrxtest::ReadFileBytes(a));
    ASSERT_FALSE(Failed(engine.SetProfiles(File(a), File(copy))));
    ASSERT_TRUE(engine.AreProfilesEquivalent());
    IPlavexError* err = engine.SetProfiles(File(c.source), File(c.destination));
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->GetDomain(), c.domain);
    EXPECT_EQ(err->GetCode(), c.code);
    err->Release();
    PlavexFile source;
    engine.GetProfiles(&source, nullptr, nullptr);
    EXPECT_STREQ(source.GetPath(), c.source.c_str());
    EXPECT_FALSE(engine.AreProfilesReadable());
    EXPECT_FALSE(engine.AreProfilesEquivalent());
  }
}

TEST_F(VrxEngineSettingsTest, DeletesItselfAtTheThresholdWithoutAManager) {
  typedef CPlavexFilterVRXEngine::Holder Holder;
  Holder first, second;
  CPlavexFilterVRXEngine* engine = new CPlavexFilterVRXEngine;
  EXPECT_EQ(engine->GetAutoDeleteThreshold(), -1);
  engine->SetAutoDeleteThreshold(1);
  first.Attach(engine);
  second.Attach(engine);
  EXPECT_EQ(engine->GetHolderCount(), 2);
  // The second-to-last holder goes: the object deletes itself and the last
  // holder is set to null.
  first.Release();
  EXPECT_EQ(second.Get(), nullptr);

  // With the initial threshold the object outlives its holders.
  CPlavexFilterVRXEngine* kept = new CPlavexFilterVRXEngine;
  {
    Holder h;
    h.Attach(kept);
  }
  EXPECT_EQ(kept->GetHolderCount(), 0);
  // Destroying it sets its holders to null, last registered first.
  Holder x, y;
  x.Attach(kept);
  y.Attach(kept);
  delete kept;
  EXPECT_EQ(x.Get(), nullptr);
  EXPECT_EQ(y.Get(), nullptr);
}

}  // namespace
