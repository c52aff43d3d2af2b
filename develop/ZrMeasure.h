// A value with a kind: 0 a length in inches, 1 a resolution in pixels per inch.
#pragma once
#include <cstdint>

struct ZrMeasure {
  enum { kLength = 0, kResolution = 1 };
  ZrMeasure() : value(0.0), kind(0) {}
  ZrMeasure(double v, uint32_t k) : value(v), kind(k) {}
  double value;
  uint32_t kind;
};

// A resolution in pixels per inch from a value per unit (2 cm, 3 mm, 4 pica, 5 point).
ZrMeasure ResolutionToPerInch(double value, uint32_t unit);
