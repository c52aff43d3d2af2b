/*
 * A pair of doubles, (0, 0) by default, that ZrDoubleRect takes as a corner or an extent.
 */
#pragma once

struct ZrDoublePoint {
  ZrDoublePoint() : x(0.0), y(0.0) {}
  ZrDoublePoint(double px, double py) : x(px), y(py) {}
  double x, y;
};
