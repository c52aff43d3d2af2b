// Conversions shared by the directory readers and writers: doubles to TIFF
// rationals and the Exif orientation code to (mirror flag, rotation angle).
#pragma once
#include <cstdint>

// out holds n pairs {numerator, denominator}.
void DoubleToRational(const double* in, uint32_t* out, uint32_t n);
void OrientationToTransform(uint16_t code, uint8_t* mirror, double* angle);
void TransformToOrientation(uint8_t mirror, double angle, uint32_t* code);
