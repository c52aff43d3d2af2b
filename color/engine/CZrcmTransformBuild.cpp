// CZrcmTransform::Build: two profile images and an intent become the
// transform's path (matrix, grid or copy), its grid or matrix and its curves.
#include <cmath>
#include <new>
#include "color/engine/CZrcmClutGrid.h"
#include "color/engine/CZrcmInterpGrid.h"
#include "color/engine/CZrcmMmxGrid.h"
#include "color/engine/CZrcmProfile.h"
#include "color/engine/CZrcmProfileModel.h"
#include "color/engine/CZrcmSharedTable.h"
#include "color/engine/CZrcmTransform.h"
#include "color/engine/ZrcmColorMath.h"
#include "zrwin/windows.h"
#include "color/engine/ZrcmKernels.h"
#include "color/engine/ZrcmFixedPoint.h"
#include "framework/base/ZrFloor.h"

namespace {
constexpr uint32_t kSigLab = ZrcmSig('L', 'a', 'b', ' ');
constexpr uint32_t kSigLch = ZrcmSig('L', 'c', 'h', ' ');

// Lch counts as Lab here because Lch pixels are converted to Lab before they reach the grid.
bool IsLabData(uint32_t s) { return s == kSigLab || s == kSigLch; }

int16_t ToQ13(double x) {
  // Rounds half away from zero: 1.0 becomes 8192.5 and is cut to 8192, -1.0 gives -8192. At 4.0
  // the result, 32768, no longer fits and is held at 32767.
  double v = x * zrcm::kMatrixOne;
  v = v <= 0.0 ? v - 0.5 : v + 0.5;
  v = ZrTrunc(v);
  // Coefficients beyond the i16 range are saturated rather than wrapped.
  if (v > 32767.0) v = 32767.0;
  if (v < -32768.0) v = -32768.0;
  return static_cast<int16_t>(v);
}

int32_t CopyCurve(const CZrcmBuffer<uint16_t>& from, CZrcmBuffer<uint16_t>& to, bool widen) {
  if (to.Assign(from) != kZrcmOk) return kZrcmOutOfMemory;
  if (widen) {
    uint16_t* d = to.Data();
    // The factor 257 maps 0..255 exactly onto 0..65535: 128 becomes 32896 and 255 becomes 65535.
    for (uint32_t i = 0; i < to.Count(); ++i) d[i] = static_cast<uint16_t>(d[i] * 257);
  }
  return kZrcmOk;
}

int32_t SetHueIdentity(CZrcmBuffer<uint16_t>& t) {
  if (t.Resize(4) != kZrcmOk) return kZrcmOutOfMemory;
  // The nodes lie a quarter turn apart. The full turn, 65536, is hue 0 again and would not fit 16
  // bits.
  t.Data()[0] = 0;
  t.Data()[1] = zrcm::kHueQuarter;
  t.Data()[2] = zrcm::kHueHalf;
  t.Data()[3] = zrcm::kHueThreeQuarters;
  return kZrcmOk;
}
}  // namespace

// A failure returns its code at once and members assigned before it keep their new values, so the
// transform is usable only after kZrcmOk.
int32_t CZrcmTransform::Build(CZrcmBuffer<uint8_t>& source, CZrcmBuffer<uint8_t>& destination,
                              long intent, long proof, long inBits, long outBits,
                              const CZrcmUserCurve* inCurves, const CZrcmUserCurve* outCurves) {
  m_intent = static_cast<uint32_t>(intent);
  m_proof = static_cast<uint32_t>(proof);
  m_unpack = nullptr;
  m_pack = nullptr;
  m_matrixRow = nullptr;
  // Release the shared tables of the previous build, keeping copies.
  CZrcmBuffer<int16_t> saved[3];
  ReleaseLchTables(saved);
  CZrcmProfile srcProfile, dstProfile;
  int32_t r = srcProfile.ParseHeader(source);
  if (r != kZrcmOk) return r;
  if (srcProfile.DataSpace() == kSigLch) {
    if (CZrcmSharedTable::SinCos().Acquire(&saved[0]) != kZrcmOk) return kZrcmOutOfMemory;
    if (CZrcmSharedTable::ChromaLimit().Acquire(&saved[1]) != kZrcmOk) {
      // The two source tables are held as a pair, so the first is given back when the second
      // cannot be had.
      CZrcmSharedTable::SinCos().Release(nullptr);
      return kZrcmOutOfMemory;
    }
  }
  m_srcSpace = srcProfile.DataSpace();
  r = dstProfile.ParseHeader(destination);
  if (r != kZrcmOk) return r;
  if (dstProfile.DataSpace() == kSigLch) {
    if (CZrcmSharedTable::Atan().Acquire(&saved[2]) != kZrcmOk) return kZrcmOutOfMemory;
  }
  m_dstSpace = dstProfile.DataSpace();
  CZrcmProfileModel srcModel, dstModel;
  if ((r = srcModel.Load(srcProfile, intent, true)) != kZrcmOk) return r;
  if ((r = dstModel.Load(dstProfile, intent, false)) != kZrcmOk) return r;
  m_srcDescription = srcModel.description;
  m_dstDescription = dstModel.description;
  m_inChannels = srcModel.inputs;
  m_outChannels = dstModel.outputs;
  delete m_grid;
  m_grid = nullptr;
  // A matrix build leaves this buffer locked, hence the unlock before it is freed.
  m_fixedMatrix.Unlock();
  m_fixedMatrix.Free();
  // The arithmetic form is chosen here, once per build.
  m_mmx = zrwin::CpuHasMMX();
  m_matrixRow = nullptr;
  m_srcTable = srcModel.kind == CZrcmProfileModel::kLut || srcModel.kind == CZrcmProfileModel::kLutAB;
  m_dstTable = dstModel.kind == CZrcmProfileModel::kLut || dstModel.kind == CZrcmProfileModel::kLutAB;
  m_matrixPath = 0;
  m_copyPath = IsLabData(m_srcSpace) && IsLabData(m_dstSpace);
  // The matrix path wins when neither model has a table, even for two Lab spaces. With a table on
  // either side, Lab or Lch data at both ends is copied and everything else gets a grid.
  if (!m_srcTable && !m_dstTable) {
    m_matrixPath = 1;
    if (m_fixedMatrix.Resize(12, 32) != kZrcmOk) return kZrcmOutOfMemory;
    int16_t* q = m_fixedMatrix.Lock();
    double M[9];
    zrcm::Matrix3x3Copy(M, srcModel.matrix);
    // Intent 2 scales each XYZ axis by source white over destination white, between the two
    // profile matrices. A zero destination white leaves its axis unscaled.
    if (intent == 2) {
      double D[9];
      zrcm::Matrix3x3Identity(D);
      for (int i = 0; i < 3; ++i)
        D[4 * i] = dstModel.mediaWhite[i] != 0.0 ? srcModel.mediaWhite[i] / dstModel.mediaWhite[i] : 1.0;
      zrcm::Matrix3x3Product(M, D, M);
    }
    // The second argument acts after the third, so the result applies the source matrix first and
    // the destination matrix last.
    zrcm::Matrix3x3Product(M, dstModel.matrix, M);
    for (int row = 0; row < 3; ++row) {
      // The doubles lie by columns but the row functions read by rows, so row 1 takes M[1], M[4]
      // and M[7].
      q[4 * row] = ToQ13(M[row]);
      q[4 * row + 1] = ToQ13(M[3 + row]);
      q[4 * row + 2] = ToQ13(M[6 + row]);
      // The MMX form also multiplies the fourth sample, and the zero keeps it out of the row's
      // sum.
      q[4 * row + 3] = 0;
    }
    // Selection needs the finished coefficients, since their magnitudes decide between 32-bit and
    // 64-bit sums.
    m_matrixRow = zrcm::SelectMatrixRow(q, m_mmx);
  } else if (!m_copyPath) {
    const uint32_t in = m_inChannels, out = m_outChannels;
    const uint32_t points = in == 1 ? 256 : (in == 3 ? 32 : 16);
    CZrcmSampledGrid* grid = nullptr;
    if (m_mmx) {
      CZrcmMmxGrid* g = new (std::nothrow) CZrcmMmxGrid(points, in, out);
      if (g && !g->HasKernel()) {
        delete g;
        g = nullptr;
      }
      grid = g;
    } else {
      grid = CreateInterpGrid(in, out);
    }
    if (!grid) return kZrcmBadProfile;
    ZrcmKernel kernel = zrcm::SelectKernel(srcModel.kind, dstModel.kind);
    if (!kernel) {
      delete grid;
      return kZrcmBadProfile;
    }
    // The kernels read any source value that is not XYZ as Lab, so Lch nodes have to be converted
    // before Sample runs. Interpolated hues would also fail at the wrap: 65000 and 500 average to
    // 32750, half a turn off.
    if (m_srcTable && srcModel.outputSpace == kSigLch && !IsLabData(srcModel.inputSpace))
      srcModel.grid.ConvertLchNodesToLab();
    if (m_dstTable && m_dstSpace == kSigLch && dstModel.inputSpace != kSigLch)
      dstModel.grid.ConvertLchNodesToLab();
    // The context points at models on this stack frame, so it serves only while Sample runs.
    CZrcmKernelContext context;
    context.intent = intent;
    context.source = &srcModel;
    context.destination = &dstModel;
    if ((r = grid->Sample(kernel, &context)) != kZrcmOk) {
      delete grid;
      return r;
    }
    // The member takes ownership only after sampling succeeds; the error returns above delete the
    // grid themselves.
    m_grid = grid;
  }
  // First-stage curves of the source, last-stage curves of the destination.
  for (int i = 0; i < 4; ++i) {
    // All four slots are emptied because the previous build may have had more channels than this
    // one.
    m_inProfileCurves[i].Free();
    m_outProfileCurves[i].Free();
  }
  const bool srcWiden = srcModel.precision == 8, dstWiden = dstModel.precision == 8;
  // The kernels skip the source's input curves and the destination's output curves, so these are
  // kept here to be applied outside the grid.
  for (uint32_t c = 0; c < m_inChannels; ++c) {
    const CZrcmBuffer<uint16_t>& from = m_srcTable ? srcModel.inputCurves[c] : srcModel.toneCurves[c];
    if ((r = CopyCurve(from, m_inProfileCurves[c], srcWiden)) != kZrcmOk) return r;
  }
  for (uint32_t c = 0; c < m_outChannels; ++c) {
    const CZrcmBuffer<uint16_t>& from = m_dstTable ? dstModel.outputCurves[c] : dstModel.toneCurves[c];
    if ((r = CopyCurve(from, m_outProfileCurves[c], dstWiden)) != kZrcmOk) return r;
  }
  // The hue channel of Lch data is the identity on the hue circle.
  if (m_srcSpace == kSigLch && m_inChannels == 3 && SetHueIdentity(m_inProfileCurves[2]) != kZrcmOk)
    return kZrcmOutOfMemory;
  // This has to follow the copy loops, which would otherwise put the profile's curve back into
  // channel 2.
  if (m_dstSpace == kSigLch && m_outChannels == 3 && SetHueIdentity(m_outProfileCurves[2]) != kZrcmOk)
    return kZrcmOutOfMemory;
  // The profile curves must be complete by now, since a user curve either replaces one or chains
  // with it.
  return BuildCurves(inBits, outBits, inCurves, outCurves);
}
