/*
 * Checks the error objects that the framework's calls return, where a null pointer means success.
 * Add makes a new error or wraps an existing one, and AddWorker collects one error into another.
 * Both take the chain so far and return the chain to go on with, so a caller replaces its pointer
 * with the result. An error handed in belongs to the chain from then on, and one Release on the
 * chain frees all of it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "plavex/PlavexError.h"

namespace {

TEST(ErrorChain, NewErrorKeepsDomainCodeAndWhereItWasMade) {
  IPlavexError* e = IPlavexError::Add(nullptr, 201, 77, 1, 2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetDomain(), 1);
  EXPECT_EQ(e->GetCode(), 2);
  EXPECT_STREQ(e->GetText(), "");
  ASSERT_EQ(e->GetTrailCount(), 1);
  long source = 0, line = 0;
  ASSERT_TRUE(e->GetTrail(0, &source, &line));
  EXPECT_EQ(source, 201);
  EXPECT_EQ(line, 77);
  EXPECT_FALSE(e->GetTrail(1, &source, &line));
  e->Release();
}

TEST(ErrorChain, DomainAndCodeZeroGiveNoError) {
  EXPECT_EQ(IPlavexError::Add(nullptr, 1, 2, 0, 0), nullptr);
  IPlavexError* chain = IPlavexError::Add(nullptr, 1, 2, 0, 1005);
  // Domain 0 with code 0 adds nothing, so a caller can pass a good result through Add and get its
  // chain back as it was.
  EXPECT_EQ(IPlavexError::Add(chain, 1, 3, 0, 0), chain);
  EXPECT_EQ(chain->GetWorkerCount(), 0);
  chain->Release();
  // A non-zero domain with code 0 is an error: a used library's result 0
  // must not vanish.
  IPlavexError* e = IPlavexError::Add(nullptr, 1, 2, PLAVEX_FOURCC('z', 'l', 'i', 'b'), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetDomain(), PLAVEX_FOURCC('z', 'l', 'i', 'b'));
  e->Release();
}

TEST(ErrorChain, TextIsOwnedByTheChain) {
  char text[32];
  std::strcpy(text, "Bad source data color space");
  IPlavexError* e = IPlavexError::Add(nullptr, PLAVEX_FOURCC('x', 'f', 'r', 'm'), 10, 0, 1010, text);
  // Overwriting the caller's buffer shows that Add has made its own copy.
  std::strcpy(text, "overwritten");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->GetText(), "Bad source data color space");
  EXPECT_EQ(e->GetCode(), 1010);
  e->Release();

  IPlavexError* t = IPlavexError::Add(nullptr, 5, 6, "Image Size?");
  ASSERT_NE(t, nullptr);  // a text alone is an error too
  EXPECT_STREQ(t->GetText(), "Image Size?");
  EXPECT_EQ(t->GetDomain(), 0);
  t->Release();
}

TEST(ErrorChain, WrappingANullInnerReturnsTheChainUnchanged) {
  EXPECT_EQ(IPlavexError::Add(nullptr, 1, 2, static_cast<IPlavexError*>(nullptr)), nullptr);
  IPlavexError* chain = IPlavexError::Add(nullptr, 1, 2, 0, 1001);
  EXPECT_EQ(IPlavexError::Add(chain, 3, 4, static_cast<IPlavexError*>(nullptr)), chain);
  EXPECT_EQ(chain->GetTrailCount(), 1);
  EXPECT_EQ(IPlavexError::AddWorker(chain, 3, 4, nullptr), chain);
  chain->Release();
}

TEST(ErrorChain, WrappingAddsToTheTrailAndKeepsTheOriginalCode) {
  IPlavexError* e = IPlavexError::Add(nullptr, 201, 10, 0, 1302);
  IPlavexError* w = IPlavexError::Add(nullptr, 10, 20, e);
  ASSERT_EQ(w, e);  // taken over, not copied
  // The same object comes back with one more trail entry, so e must not be released as well.
  w = IPlavexError::Add(nullptr, 0x20, 30, w);
  EXPECT_EQ(w->GetCode(), 1302);
  ASSERT_EQ(w->GetTrailCount(), 3);
  // The trail runs from the place where the error was made outwards to the last one that wrapped
  // it.
  const long expected[3][2] = {{201, 10}, {10, 20}, {0x20, 30}};
  for (long i = 0; i < 3; ++i) {
    long s = 0, l = 0;
    ASSERT_TRUE(w->GetTrail(i, &s, &l));
    EXPECT_EQ(s, expected[i][0]);
    EXPECT_EQ(l, expected[i][1]);
  }
  w->Release();
}

TEST(ErrorChain, AChainCollectsFurtherErrorsAndAnswersItsFirst) {
  IPlavexError* chain = IPlavexError::Add(nullptr, 1, 1, 0, 1003);
  IPlavexError* second = IPlavexError::Add(nullptr, 2, 2, 1, 13);
  IPlavexError* third = IPlavexError::Add(nullptr, 3, 3, 0, 1005);
  EXPECT_EQ(IPlavexError::AddWorker(chain, 9, 90, second), chain);
  EXPECT_EQ(IPlavexError::Add(chain, 9, 91, third), chain);
  // The first error answers for the chain. Those collected later keep their own domain and code
  // and are reached through GetWorker.
  EXPECT_EQ(chain->GetCode(), 1003);
  EXPECT_EQ(chain->GetDomain(), 0);
  ASSERT_EQ(chain->GetWorkerCount(), 2);
  EXPECT_EQ(chain->GetWorker(0)->GetCode(), 13);
  EXPECT_EQ(chain->GetWorker(0)->GetDomain(), 1);
  EXPECT_EQ(chain->GetWorker(0)->GetTrailCount(), 2);  // made at 2, collected at 9
  EXPECT_EQ(chain->GetWorker(1)->GetCode(), 1005);
  EXPECT_EQ(chain->GetWorker(2), nullptr);
  chain->Release();  // frees the workers with it

  // A null chain makes the collected error the chain.
  IPlavexError* only = IPlavexError::Add(nullptr, 4, 4, 0, 1014);
  EXPECT_EQ(IPlavexError::AddWorker(nullptr, 5, 5, only), only);
  only->Release();
}

TEST(ErrorChain, NewErrorWithAChainIsCollectedIntoIt) {
  IPlavexError* chain = IPlavexError::Add(nullptr, 1, 1, 0, 1010);
  // With a chain given, the new error becomes a worker and does not change the answer, so the code
  // stays 1010.
  EXPECT_EQ(IPlavexError::Add(chain, 2, 2, 0, 1014), chain);
  EXPECT_EQ(IPlavexError::Add(chain, 3, 3, 0, 1005, "more"), chain);
  EXPECT_EQ(chain->GetCode(), 1010);
  ASSERT_EQ(chain->GetWorkerCount(), 2);
  EXPECT_STREQ(chain->GetWorker(1)->GetText(), "more");
  chain->Release();
}

}  // namespace
