/*
 * Supplies the dust passes with stateless helpers: lookups by f-number and camera model, a centred
 * coordinate table, a map-value classifier and progress arithmetic.
 */
#include "devfilters/dust/ZrDustGeometry.h"

#include <climits>
#include <cmath>

namespace zrdust {

// The table overrides the formula where they differ: 11 gives 84, though 24 log2 11 rounds to 83.
// A value not listed, such as 2, gives 24.
long ApertureCode(double n) {
  static const struct {
    double fNumber;
    long code;
  } kNominal[] = {{1.1, 4}, {1.2, 8}, {2.2, 28}, {3.5, 44}, {11, 84},
                  {13, 88}, {14, 92}, {22, 108}, {25, 112}, {29, 116}};
  for (const auto& e : kNominal)
    if (n == e.fNumber) return e.code;
  const double code = std::floor(24.0 * std::log2(n) + 0.5);
  // Negated so that NaN fails as well as the infinities; the cast to long would be undefined for
  // them.
  if (!(code > -1e9 && code < 1e9)) return 0;
  return static_cast<long>(code);
}

bool GetDustCamera(long model, DustCamera* camera) {
  switch (model) {
    case 257:
    case 258: *camera = {1.9313, 11.8, 11.8}; return true;
    case 259: *camera = {1.4807, 5.9, 11.8}; return true;
    case 260: *camera = {2.1668, 9.4, 9.4}; return true;
    case 1025: *camera = {1.4673, 7.8, 7.8}; return true;
    default: return false;
  }
}

void BuildCoordinateTable(std::vector<int32_t>* table, long n, double scale, long size) {
  table->resize(static_cast<size_t>(n > 0 ? n : 0));
  const double centre = (n - 1) / 2.0;
  const double sourceCentre = (size - 1) / 2.0;
  // For n = 3, scale 1 and size 5 the entries are 4096, 8192 and 12288, that is source positions
  // 1, 2 and 3.
  for (long i = 0; i < n; ++i)
    (*table)[static_cast<size_t>(i)] =
        static_cast<int32_t>(std::floor(((i - centre) * scale + sourceCentre) * 4096.0 + 0.5));
}

const uint8_t* SpotClassTable() {
  static const struct Table {
    uint8_t v[256];
    Table() : v() {
      for (int m = 0; m < 256; ++m)
        v[m] = m >= 124 ? 0 : m >= 120 ? 1 : m >= 112 ? 2 : m >= 96 ? 3 : m >= 64 ? 4 : 5;
    }
  } table;
  return table.v;
}

// Step 3 of 10 in phase 1 of 2 becomes 13 of 20.
void ScaleProgress(long* done, long* total, long phase, long steps) {
  const int64_t d = static_cast<int64_t>(*done) + static_cast<int64_t>(*total) * phase;
  const int64_t t = static_cast<int64_t>(*total) * steps;
  *done = static_cast<long>(d > LONG_MAX ? LONG_MAX : d);
  *total = static_cast<long>(t > LONG_MAX ? LONG_MAX : t);
}

}  // namespace zrdust
