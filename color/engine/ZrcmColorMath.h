// Numeric conventions of the colour engine: 16-bit encodings of the
// connection spaces (Lab L*652.8, (a+128)*256; XYZ value*32768; Lch L*652.8,
// C*256, hue in 1/65536 turn), CIE XYZ/Lab/Lch conversions, grid-axis
// companding, the 3x3 matrix helpers (nine doubles by columns: element
// (row j, column k) at index 3k + j) and small fixed-point helpers.
#pragma once
#include <cstdint>

namespace zrcm {

void EncodeLab16(double* v);
void DecodeLab16(double* v);
void EncodeLch16(double* v);
void DecodeLch16(double* v);
void EncodeXYZ16(double* v);
void DecodeXYZ16(double* v);
void XYZToLab(double* v, const double* white);
void LabToXYZ(double* v, const double* white);
void XYZToLch(double* v, const double* white);
void LchToXYZ(double* v, const double* white);
void ScaleByWhite(double* v, const double* white);
void ReadS15Fixed16Triple(const int32_t* in, double* out);
void ExpandGridAxis(double* v, int n = 3);
double ExpandGridValue(double u);
double CompressGridValue(double v);
int32_t InvertMatrix3x3(double* m);
void TransposeMatrix3x3(double* m);

void Matrix3x3Identity(double* m);
void Matrix3x3FromColumns(double* m, const double* c0, const double* c1, const double* c2);
void Matrix3x3Copy(double* dst, const double* src);
void Matrix3x3Apply(double* out, const double* in, const double* m);
void Matrix3x3Product(double* r, const double* a, const double* b);
void Matrix3x3MultiplyBy(double* m, const double* other);

// Rounds to nearest, ties to even, keeping the low 16 bits.
void DoublesToU16(const double* in, uint16_t* out, long n);
uint16_t DoubleToU16(double v);
uint32_t MulFixed32(uint32_t a, uint32_t b);
long RoundedHypot(long a, long b);

}  // namespace zrcm
