// The engine cache: sharing by key, idle entries, recycling, eviction, proof
// paths and failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VrxTestSupport.h"
#include "color/CPlavexFilterVRX.h"
#include "color/CPlavexFilterVRXEngine.h"
#include "color/CVRXEngMgr.h"
#include "support/filelib/TempFolder.h"
#include "support/framework/PlavexTestImage.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::Failed;

namespace {

typedef CPlavexFilterVRXEngine::Holder Holder;

PlavexFile Profile(const std::string& name) { return PlavexFile(vrxtest::ProfilePath(name).c_str()); }

class VrxEngineCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    cache.reset(new CVRXEngMgr(0));
    cache->SetIdleLimit(4);
  }
  // An engine for (source, destination, bits) in holder.
  CPlavexFilterVRXEngine* Get(Holder* holder, const std::string& source, const std::string& destination,
                              long in = 8, long out = 8) {
    IPlavexError* err = cache->GetEngine(Profile(source), Profile(destination), in, out, holder);
    EXPECT_EQ(err, nullptr) << source << " -> " << destination;
    if (err) err->Release();
    return holder->Get();
  }
  std::unique_ptr<CVRXEngMgr> cache;
};

TEST_F(VrxEngineCacheTest, IsTheProcessWideInstance) {
  EXPECT_EQ(CVRXEngMgr::GetInstance(), cache.get());
  EXPECT_EQ(cache->GetIdleLimit(), 4);
  cache.reset();
  EXPECT_EQ(CVRXEngMgr::GetInstance(), nullptr);
}

TEST_F(VrxEngineCacheTest, EqualKeysShareOneConfiguredEngine) {
  Holder first, second;
  CPlavexFilterVRXEngine* engine = Get(&first, "ZRsRGB.icm", "ZRAdobe.icm", 8, 16);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(Get(&second, "ZRsRGB.icm", "ZRAdobe.icm", 8, 16), engine);
  EXPECT_EQ(cache->GetEntryCount(), 1);
  PlavexFile source, destination, proof;
  engine->GetProfiles(&source, &destination, &proof);
  EXPECT_STREQ(source.GetPath(), vrxtest::ProfilePath("ZRsRGB.icm").c_str());
  EXPECT_STREQ(destination.GetPath(), vrxtest::ProfilePath("ZRAdobe.icm").c_str());
  EXPECT_STREQ(proof.GetPath(), destination.GetPath());
  EXPECT_EQ(engine->GetBitsPerComponent(false), 8);
  EXPECT_EQ(engine->GetBitsPerComponent(true), 16);
  EXPECT_TRUE(engine->IsProofMode());
  EXPECT_EQ(engine->GetRenderingIntent(), 0);
  EXPECT_EQ(engine->GetAutoDeleteThreshold(), 1);

  // The first holder goes: the entry stays in use.
  first.Release();
  EXPECT_EQ(cache->GetIdleCount(), 0);
  // A caller's change stays with the engine under its key.
  engine->SetRenderingIntent(2);
  second.Release();
  EXPECT_EQ(cache->GetIdleCount(), 1);
  EXPECT_EQ(Get(&first, "ZRsRGB.icm", "ZRAdobe.icm", 8, 16), engine);
  EXPECT_EQ(cache->GetIdleCount(), 0);
  EXPECT_EQ(engine->GetRenderingIntent(), 2);
  // A holder that asks again for what it holds keeps it.
  EXPECT_EQ(Get(&first, "ZRsRGB.icm", "ZRAdobe.icm", 8, 16), engine);
  EXPECT_EQ(engine->GetHolderCount(), 2);

  // Other bits, or paths that differ only in case, are other keys.
  Holder a, b, c;
  EXPECT_NE(Get(&a, "ZRsRGB.icm", "ZRAdobe.icm", 16, 16), engine);
  EXPECT_NE(Get(&b, "ZRsRGB.icm", "ZRAdobe.icm", 8, 8), engine);
  EXPECT_NE(Get(&c, "ZRsRGB.icm", "zradobe.icm", 8, 16), engine);
  EXPECT_EQ(cache->GetEntryCount(), 4);
}

// With the limit 4, the fifth parked entry evicts the first parked one; a
// key not in the cache then recycles the oldest idle entry's object.
TEST_F(VrxEngineCacheTest, KeepsAtMostFourIdleEngines) {
  const char* kDestinations[5] = {"ZRAdobe.icm", "ZRNTSC.icm", "ZRGrayG22.icm", "ZrCMYK.icm", "ZRLab.icm"};
  Holder holders[5];
  CPlavexFilterVRXEngine* engines[5];
  for (int i = 0; i < 5; ++i) {
    engines[i] = Get(&holders[i], "ZRsRGB.icm", kDestinations[i], 8, 16);
    ASSERT_NE(engines[i], nullptr);
  }
  EXPECT_EQ(cache->GetEntryCount(), 5);
  for (int i = 0; i < 5; ++i) {
    holders[i].Release();
    EXPECT_EQ(cache->GetIdleCount(), i < 4 ? i + 1 : 4);
  }
  EXPECT_EQ(cache->GetEntryCount(), 4);

  // The first key is gone: asking for it recycles the oldest idle entry
  // (the second key's object), reconfigured.
  Holder again;
  CPlavexFilterVRXEngine* engine = Get(&again, "ZRsRGB.icm", kDestinations[0], 8, 8);
  EXPECT_EQ(engine, engines[1]);
  PlavexFile destination;
  engine->GetProfiles(nullptr, &destination, nullptr);
  EXPECT_STREQ(destination.GetPath(), vrxtest::ProfilePath(kDestinations[0]).c_str());
  EXPECT_EQ(engine->GetBitsPerComponent(true), 8);
  EXPECT_EQ(cache->GetEntryCount(), 4);
  EXPECT_EQ(cache->GetIdleCount(), 3);
  // The idle ones are still found under their keys.
  Holder last;
  EXPECT_EQ(Get(&last, "ZRsRGB.icm", kDestinations[4], 8, 16), engines[4]);
  EXPECT_EQ(cache->GetIdleCount(), 2);

  // A lower limit evicts from the oldest.
  last.Release();
  again.Release();
  EXPECT_EQ(cache->GetIdleCount(), 4);
  cache->SetIdleLimit(2);
  EXPECT_EQ(cache->GetIdleCount(), 1);
  EXPECT_EQ(cache->GetEntryCount(), 1);
}

TEST_F(VrxEngineCacheTest, LimitZeroDestroysEnginesAsSoonAsTheyAreIdle) {
  cache->SetIdleLimit(0);
  Holder h;
  ASSERT_NE(Get(&h, "ZRsRGB.icm", "ZRAdobe.icm"), nullptr);
  h.Release();
  EXPECT_EQ(cache->GetEntryCount(), 0);
  EXPECT_EQ(cache->GetIdleCount(), 0);
  // And a filter that was the last user.
  IPlavexManager* manager = zrtest::MakeManager(16);
  ASSERT_NE(manager, nullptr);
  {
    CPlavexFilterVRX vrx(manager);
    ASSERT_NE(Get(&h, "ZRsRGB.icm", "ZRNTSC.icm"), nullptr);
    ASSERT_FALSE(Failed(vrx.SetVRXEngine(h.Get(), false)));
    h.Release();
    EXPECT_EQ(cache->GetEntryCount(), 1);
    ASSERT_FALSE(Failed(vrx.SetVRXEngine(nullptr, false)));
    EXPECT_EQ(cache->GetEntryCount(), 0);
  }
  manager->Release();
}

TEST_F(VrxEngineCacheTest, ProofPathDropsThePrefixOfTheFileName) {
  zrtest::TempFolder folder;
  const std::vector<uint8_t> srgb = vrxtest::ReadFileBytes(vrxtest::ProfilePath("ZRsRGB.icm"));
  folder.Write("%_out.icm", srgb);
  folder.Write("%_sub/out.icm", srgb);
  const std::string dir = folder.Path();
  const struct {
    std::string destination, proof;
  } kCases[] = {
      {dir + "\\%_out.icm", dir + "\\out.icm"},
      {dir + "\\%_sub\\out.icm", dir + "\\%_sub\\out.icm"},
      {vrxtest::ProfilePath("ZRAdobe.icm"), vrxtest::ProfilePath("ZRAdobe.icm")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.destination);
    Holder h;
    ASSERT_FALSE(Failed(cache->GetEngine(Profile("ZRsRGB.icm"), PlavexFile(c.destination.c_str()), 8, 8, &h)));
    PlavexFile destination, proof;
    h->GetProfiles(nullptr, &destination, &proof);
    EXPECT_STREQ(destination.GetPath(), c.destination.c_str());
    EXPECT_STREQ(proof.GetPath(), c.proof.c_str());
  }
}

// A request whose profiles cannot be read leaves nothing in the cache.
TEST_F(VrxEngineCacheTest, UnreadableProfilesLeaveNothingBehind) {
  Holder h;
  ASSERT_NE(Get(&h, "ZRsRGB.icm", "ZRAdobe.icm"), nullptr);
  IPlavexError* err = cache->GetEngine(Profile("ZRsRGB.icm"), Profile("NoSuchProfile.icm"), 8, 8, &h);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->GetDomain(), IPlavexError::kDomainErrno);
  err->Release();
  EXPECT_EQ(h.Get(), nullptr);
  // The holder's earlier engine went idle; the failed request recycled and
  // then destroyed it.
  EXPECT_EQ(cache->GetEntryCount(), 0);
  EXPECT_EQ(cache->GetIdleCount(), 0);
  // No destination at all.
  EXPECT_TRUE(Failed(cache->GetEngine(Profile("ZRsRGB.icm"), PlavexFile(), 8, 8, &h)));
  EXPECT_EQ(cache->GetEntryCount(), 0);
}

TEST_F(VrxEngineCacheTest, FiltersHoldTheirEngines) {
  IPlavexManager* manager = zrtest::MakeManager(16);
  ASSERT_NE(manager, nullptr);
  IPlavexImage* image = vrxtest::MakePatternImage(manager, 40, 20, plavex::kCsRgb8);
  ASSERT_NE(image, nullptr);
  long rowBytes = 0;
  const std::vector<uint8_t> input = zrtest::ReadImage(image, &rowBytes);
  {
    CPlavexFilterVRX vrx(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, &vrx)));
    Holder h;
    CPlavexFilterVRXEngine* engine = Get(&h, "ZRsRGB.icm", "ZRAdobe.icm");
    ASSERT_FALSE(Failed(vrx.SetVRXEngine(engine, false)));
    h.Release();
    // The filter still holds it: not idle.
    EXPECT_EQ(cache->GetIdleCount(), 0);
    EXPECT_NE(zrtest::ReadImage(&vrx, &rowBytes), input);
    ASSERT_FALSE(Failed(vrx.SetVRXEngine(nullptr, false)));
    EXPECT_EQ(cache->GetIdleCount(), 1);

    // The cache goes while a filter holds one of its engines: the filter is
    // left without and shows its input.
    ASSERT_FALSE(Failed(vrx.SetVRXEngine(Get(&h, "ZRsRGB.icm", "ZRNTSC.icm"), false)));
    EXPECT_NE(zrtest::ReadImage(&vrx, &rowBytes), input);
    cache.reset();
    EXPECT_EQ(h.Get(), nullptr);
    EXPECT_EQ(vrx.GetVRXEngine(), nullptr);
    EXPECT_TRUE(vrx.IsPassThrough());
    EXPECT_EQ(zrtest::ReadImage(&vrx, &rowBytes), input);
    PlavexDataDisconnect(image, &vrx);
  }
  image->Destroy();
  manager->Release();
}

}  // namespace
