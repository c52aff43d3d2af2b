/*
 * Checks how Plavex error codes collapse into small result numbers: by code, by domain, then
 * through error objects. The table and the scan after it depend on each other, because the scan
 * expects 8 for each code the table doesn't list. Moving a code to another result therefore means
 * editing its group here too.
 */
#include <gtest/gtest.h>

#include <set>

#include "filelib/core/MapPlavexError.h"

TEST(MapPlavexError, Table) {
  struct Group {
    int result;
    std::vector<long> codes;
  } groups[] = {
      {0, {0, 1, 1300}},
      {1, {1005}},
      {3, {1010, 1011, 1013, 1070, 1071, 1072, 1302, 1315, 1402, 1409, 1413, 1501, 1502, 1503}},
      {4, {1000, 1001, 1002, 1004, 1012, 1014, 1073, 1400, 1401, 1403, 1404, 1405, 1406, 1407,
           1408, 1412, 1600, 1605, 1607, 1608, 1609}},
      {6, {1100, 1603}},
      {9, {1006, 1008, 1009, 1090, 1092, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1602,
           1604, 1606}},
      {13, {2001}},
  };
  std::set<long> listed;
  for (const Group& g : groups) {
    for (long code : g.codes) {
      EXPECT_EQ(MapPlavexError(code), g.result) << code;
      listed.insert(code);
    }
  }
  // Every other code is a general failure.
  for (long code = -5; code < 2100; ++code) {
    if (!listed.count(code)) {
      EXPECT_EQ(MapPlavexError(code), 8) << code;
    }
  }
  EXPECT_EQ(MapPlavexError(2000), 8);
}

TEST(MapPlavexError, SuccessCodesOnlyInTheFrameworkDomain) {
  for (long code : {0L, 1L, 1300L}) {
    EXPECT_EQ(MapPlavexError(code, 1), 8) << code;
    EXPECT_EQ(MapPlavexError(code, 0x5A52434D), 8) << code;
  }
  // The domain matters for 0, 1 and 1300 above, yet 1005 maps to 1 in domain 1 as well.
  EXPECT_EQ(MapPlavexError(1005, 1), 1);
}

TEST(MapPlavexError, Chains) {
  EXPECT_EQ(MapPlavexErrorChain(nullptr), 0);
  IPlavexError* err = PLAVEX_NEW(10, 0, 1409);
  EXPECT_EQ(MapPlavexErrorChain(err), 3);
  err = PLAVEX_ADD(0, err);
  // Wrapping the error keeps its result, and taking it nulls the caller's pointer.
  EXPECT_EQ(TakeMappedError(&err), 3);
  EXPECT_EQ(err, nullptr);
  // A text-only error is a failure, not a success.
  IPlavexError* text = IPlavexError::Add(nullptr, 10, __LINE__, "broken");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(TakeMappedError(&text), 8);
  // Code 1 in domain 1 must give 8; in the default domain it would count as success.
  IPlavexError* errnoErr = PLAVEX_NEW(10, 1, 1);
  EXPECT_EQ(TakeMappedError(&errnoErr), 8);
  IPlavexError* none = nullptr;
  ReleaseError(&none);
  ReleaseError(nullptr);
}
