/*
 * Stores a model name under key 0x0110 of a metadata store and checks the numeric code derived
 * from it. The code is read both through the store's method and through the free function, which
 * must agree. One table of names serves two tests, the second under a different host locale, and
 * the remaining tests cover absent, overlong and unterminated names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CameraModelCode.h"
#include "support/filelib/DotlessILocale.h"
#include "tests/filelib/core/ErrorCheck.h"

namespace {

uint32_t CodeOfModel(const std::string& model) {
  CZrImageInfo store;
  EXPECT_EQ(TakeCode(store.DeclareKey(0x0110)), 0);
  EXPECT_EQ(TakeCode(store.SetValue(0x0110, 2, static_cast<uint32_t>(model.size() + 1),
                                    model.c_str(), 0)),
            0);
  // Preset to a value no row expects, so a call that writes nothing is noticed.
  uint32_t code = 99;
  EXPECT_EQ(TakeCode(store.GetCameraModelCode(&code)), 0);
  EXPECT_EQ(code, CameraModelCode(&store));
  return code;
}

struct Row {
  const char* model;
  uint32_t code;
};
// Names match whole, with blanks counted but case ignored. The general P form is stricter: "P1234"
// gives 512 and "p1234" gives 0, although "p8100" is found like "P8100". Unknown names give 0.
const Row kRows[] = {
    {"ZERIN R7 ", 257},
    {"ZERIN R7", 0},  // the trailing blank is part of the text
    {"ZERIN R7S", 258},
    {"zerin r7s", 258},
    {"ZERIN R7Q", 259},
    {"ZERIN R500 ", 1025},
    {"ZERIN R500", 0},
    {"ZERIN T26  ", 260},
    {"ZERIN T26 ", 0},
    {"Zerin R8s", 260},
    {"P8100", 513},
    {"p8100", 513},
    {"P8410", 514},
    {"P8411", 512},
    {"P1234", 512},
    {"p1234", 0},
    {"PX12", 0},
    {"PV  ", 512},
    {"pv  ", 512},
    {"PV", 0},
    {"Zerin SUPER VELMAR 3100 HX", 4097},
    {"ZERIN VELMAR 2 HX", 4098},
    {"Zerin SUPER VELMAR 6100 HX", 4099},
    {"Zerin SUPER VELMAR 4100 HX", 4100},
    {"zerin velmar 3 hx", 4101},
    {"Zerin SUPER VELMAR 7100 HX", 4102},
    {"Zerin SUPER VELMAR 7100 HX ", 0},
    {"", 0},
};

}  // namespace

TEST(CameraModelCode, TableRows) {
  for (const Row& r : kRows) EXPECT_EQ(CodeOfModel(r.model), r.code) << '"' << r.model << '"';
}

// A host locale that folds 'i' and 'I' apart changes no model's code.
TEST(CameraModelCode, TableRowsUnderAHostLocaleThatFoldsIApart) {
  zrtest::DotlessILocale locale;
  if (!locale.Active()) GTEST_SKIP() << locale.Problem();
  for (const Row& r : kRows) EXPECT_EQ(CodeOfModel(r.model), r.code) << '"' << r.model << '"';
}

TEST(CameraModelCode, MissingStoreOrModel) {
  EXPECT_EQ(CameraModelCode(nullptr), 0u);
  CZrImageInfo store;
  EXPECT_EQ(CameraModelCode(&store), 0u);
  // A null result pointer is reported as error 1014.
  EXPECT_EQ(TakeCode(store.GetCameraModelCode(nullptr)), 1014);
}

TEST(CameraModelCode, OverlongOrUnterminatedModel) {
  CZrImageInfo store;
  ASSERT_EQ(TakeCode(store.DeclareKey(0x0110)), 0);
  std::string longModel(300, 'P');
  // 300 letters and the NUL make 301 bytes, too long to be read, so the code is 0.
  ASSERT_EQ(TakeCode(store.SetValue(0x0110, 2, 301, longModel.c_str(), 0)), 0);
  EXPECT_EQ(CameraModelCode(&store), 0u);
  // 256 bytes without a NUL: read whole, still compared as a terminated text.
  std::string exact = "P1" + std::string(254, 'x');
  ASSERT_EQ(TakeCode(store.SetValue(0x0110, 2, 256, exact.data(), 0)), 0);
  EXPECT_EQ(CameraModelCode(&store), 512u);
}
