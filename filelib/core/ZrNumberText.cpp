#include "filelib/core/ZrNumberText.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

std::string ZrFormatFixed(double value, int decimals) {
  // Enough for the 309 integer digits of the largest double, a sign, the
  // point and the decimals the callers ask for.
  char text[400];
  if (decimals < 0) decimals = 0;
  if (decimals > 60) decimals = 60;
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return std::string();
  return std::string(text, r.ptr);
}

namespace {

// Whether the decimal number from p to end, too large or too small for a
// double, is too large: its decimal exponent (the place of its first
// significant digit plus its own exponent) is positive.
bool LargeOrSmall(const char* p, const char* end) {
  long place = 0;
  bool significant = false;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    if (*p != '0') significant = true;
    if (significant) ++place;
  }
  if (p < end && *p == '.') {
    for (++p; p < end && *p >= '0' && *p <= '9' && !significant; ++p) {
      if (*p != '0') significant = true;
      else --place;
    }
    while (p < end && *p >= '0' && *p <= '9') ++p;
  }
  long exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool down = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    }
    if (down) exponent = -exponent;
  }
  return place + exponent > 0;
}

}  // namespace

double ZrParseDouble(const char* text) {
  if (!text) return 0.0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  // from_chars takes a minus sign but no plus sign.
  if (*p == '+' && p[1] != '-' && p[1] != '+') ++p;
  const char* end = p + std::strlen(p);
  double value = 0.0;
  const std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return 0.0;
  if (r.ec == std::errc::result_out_of_range) {
    const bool negative = *p == '-';
    const double magnitude = LargeOrSmall(negative ? p + 1 : p, r.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }
  return value;
}
