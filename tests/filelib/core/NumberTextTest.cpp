// Number texts in the C locale's form: the formatting agrees with the C
// library's "%.*f" and the parsing with its strtod, as they behave in the C
// locale (the locale the tests run in).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "filelib/core/ZrNumberText.h"

TEST(NumberText, FixedFormAgreesWithPrintf) {
  const double values[] = {0.0, -0.0, 0.05, 0.25, 0.35, 1.7, 2.8, 5.6, 5.55, 22.0, 1.0 / 3, 3.3333,
                           250.0, 1e-7, 123456789.987654, 1e300, -4.25, 0.95, 9.95, 99.95,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::max()};
  for (double v : values) {
    for (int decimals : {0, 1, 2, 6}) {
      char expected[400];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
      EXPECT_EQ(ZrFormatFixed(v, decimals), expected) << v << " with " << decimals;
    }
  }
  EXPECT_EQ(ZrFormatFixed(std::nan(""), 1), "nan");
}

TEST(NumberText, ParsingAgreesWithStrtod) {
  const char* texts[] = {"5.6", "  5.6", "\t-0.5", "+2.8", "1/250", "44.602695", "0.004", "12abc", ".5", "5.",
                         "1e3", "1E-2", "-1.5e+2x", "", "abc", "+", "-", "+-5", "inf", "-inf",
                         "1e400", "-1e400", "1e-400", "0.000000000000000000001", "00012.50",
                         "123456789012345678901234567890"};
  for (const char* t : texts) {
    EXPECT_EQ(ZrParseDouble(t), std::strtod(t, nullptr)) << '"' << t << '"';
  }
  EXPECT_TRUE(std::isnan(ZrParseDouble("nan")));
  // A number whose digits make it too small for a double without an
  // exponent still underflows.
  const std::string tiny = "0." + std::string(400, '0') + "1";
  EXPECT_EQ(ZrParseDouble(tiny.c_str()), 0.0);
  const std::string vast = "1" + std::string(400, '0');
  EXPECT_EQ(ZrParseDouble(vast.c_str()), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ZrParseDouble(nullptr), 0.0);
}
