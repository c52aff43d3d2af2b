// Evaluation kernels (one colour transform at one grid node, in double
// precision) and the fixed-point matrix row of the matrix path.
#pragma once
#include <cstdint>
#include "color/engine/CZrcmGrid.h"

class CZrcmProfileModel;

struct CZrcmKernelContext {
  long intent = 0;
  const CZrcmProfileModel* source = nullptr;
  const CZrcmProfileModel* destination = nullptr;
};

namespace zrcm {
void EvalInputCurves(const CZrcmProfileModel& m, double* v);
void EvalMidCurves(const CZrcmProfileModel& m, double* v);
void EvalOutputCurves(const CZrcmProfileModel& m, double* v);

int32_t EvalGrayToLut(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalGrayToLutAB(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalLutToGray(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalLutToLut(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalLutToMatrixTrc(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalLutToLutAB(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalMatrixTrcToLut(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalMatrixTrcToLutAB(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalLutABToGray(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalLutABToLut(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalLutABToMatrixTrc(const CZrcmKernelContext* c, const double* in, double* out);
int32_t EvalLutABToLutAB(const CZrcmKernelContext* c, const double* in, double* out);
// The kernel for a pair of model kinds; null for the matrix-path pairs.
ZrcmKernel SelectKernel(uint32_t sourceKind, uint32_t destinationKind);

// Pixels of four u16 values; matrix of three rows (m0, m1, m2, 0) in Q13.
void MatrixRowPlain(const int16_t* matrix, const uint16_t* src, uint16_t* dst, uint32_t count);
void MatrixRowMmx(const int16_t* matrix, const uint16_t* src, uint16_t* dst, uint32_t count);
// The row routine of one matrix, chosen once when a transform is built: the
// form (MMX or plain) and 32- or 64-bit sums for the matrix's row magnitudes.
// It gives what MatrixRowMmx or MatrixRowPlain give for that matrix.
using ZrcmMatrixRow = void (*)(const int16_t* matrix, const uint16_t* src, uint16_t* dst, uint32_t count);
ZrcmMatrixRow SelectMatrixRow(const int16_t* matrix, bool mmx);
}  // namespace zrcm
