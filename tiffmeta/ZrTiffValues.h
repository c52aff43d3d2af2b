// Conversions shared by the directory readers and writers: doubles to TIFF
// rationals and the Exif orientation code to (mirror flag, rotation angle).
#pragma once
#include <cstdint>

// out holds n pairs {numerator, denominator}.
void DoubleToRational(const double* in, uint32_t* out, uint32_t n);
void OrientationToTransform(uint16_t code, uint8_t* mirror, double* angle);
void TransformToOrientation(uint8_t mirror, double angle, uint32_t* code);
// Relocation of an offset recorded inside a maker note: the first call
// decides delta (the maker note's base when it has one, else the distance
// from the recorded offset to the anchor, where the first out-of-line value
// is expected) and clears pending; every call adds delta.
void RelocateOffset(uint32_t* offset, uint32_t* pending, uint32_t* delta, uint32_t anchor,
                    uint32_t base);
