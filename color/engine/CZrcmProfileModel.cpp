/*
 * Turns a parsed profile into one of four model kinds: table, A/B table, matrix with tone curves,
 * or grey. Load sets the spaces and white points, then picks a loader from the data space, the
 * tags present and the type of the chosen tag. The loaders fill the same members: curve tables,
 * the factors that turn a 16-bit value into a table index, a column-major matrix and, for the
 * table kinds, the grid. The table loaders report an unreadable tag before they change any member,
 * which lets Load fall back to matrix and tone curves.
 */
#include "color/engine/CZrcmProfileModel.h"

#include <cmath>
#include <cstring>
#include "color/engine/ZrcmColorMath.h"
#include "color/engine/ZrcmCurveTables.h"

namespace {
constexpr uint32_t kSigLab = ZrcmSig('L', 'a', 'b', ' ');
constexpr uint32_t kSigXYZ = ZrcmSig('X', 'Y', 'Z', ' ');
constexpr uint32_t kSigLch = ZrcmSig('L', 'c', 'h', ' ');
constexpr uint32_t kSigGray = ZrcmSig('G', 'R', 'A', 'Y');
constexpr uint32_t kClassPrinter = ZrcmSig('p', 'r', 't', 'r');

bool IsConnectionSpace(uint32_t s) { return s == kSigLab || s == kSigXYZ || s == kSigLch; }

// Freeing the table matters as well as setting the kind, so that no old entries stay with an
// identity curve.
void ResetToIdentity(CZrcmCurve& c) {
  c.kind = CZrcmCurve::kIdentity;
  c.table.Free();
}

// A table tag's s15Fixed16 matrix (row j, column k, by rows) into the
// model's column-major matrix.
void LoadTagMatrix(const int32_t* tagMatrix, double* matrix) {
  // Tag entry 1 (row 0, column 1) lands in matrix[3], and a raw value of 65536 becomes 1.0. Only
  // the first nine values are read; offsets that follow them are left to the caller.
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k) matrix[3 * k + j] = tagMatrix[3 * j + k] / 65536.0;
}

// Exact comparison without tolerance, covering every parameter and the table. A false negative
// only costs building a table again.
bool SameCurve(const CZrcmCurve& a, const CZrcmCurve& b) {
  if (a.kind != b.kind || a.functionType != b.functionType || a.g != b.g || a.a != b.a || a.b != b.b ||
      a.c != b.c || a.d != b.d || a.e != b.e || a.f != b.f || a.table.Count() != b.table.Count())
    return false;
  // Two empty tables are equal, and their data pointers are not passed to memcmp.
  return a.table.Count() == 0 ||
         std::memcmp(a.table.Data(), b.table.Data(), a.table.Count() * sizeof(uint16_t)) == 0;
}

// Factor from a 16-bit value to a table position: with 256 entries it is 255 / 65535, so 65535
// lands on the last index, 255. Fewer than two entries give 0, which keeps every lookup at the
// first one.
double IndexScale(const CZrcmBuffer<uint16_t>& t) {
  return t.Count() >= 2 ? (t.Count() - 1) / 65535.0 : 0.0;
}
}  // namespace

// Channels per pixel of a colour space. Zero marks an unknown space, which CheckChannels turns
// into an error.
uint32_t ZrcmSpaceChannels(uint32_t space) {
  switch (space) {
    case ZrcmSig('G', 'R', 'A', 'Y'): return 1;
    case ZrcmSig('R', 'G', 'B', ' '):
    case ZrcmSig('L', 'a', 'b', ' '):
    case ZrcmSig('L', 'c', 'h', ' '):
    case ZrcmSig('X', 'Y', 'Z', ' '):
    case ZrcmSig('Y', 'C', 'b', 'r'):
    case ZrcmSig('H', 'L', 'S', ' '):
    case ZrcmSig('H', 'S', 'V', ' '):
    case ZrcmSig('L', 'u', 'v', ' '):
    case ZrcmSig('Y', 'x', 'y', ' '):
    case ZrcmSig('C', 'M', 'Y', ' '):
    case ZrcmSig('3', 'C', 'L', 'R'): return 3;
    case ZrcmSig('C', 'M', 'Y', 'K'):
    case ZrcmSig('4', 'C', 'L', 'R'): return 4;
    case ZrcmSig('2', 'C', 'L', 'R'): return 2;
    default: return 0;
  }
}

CZrcmProfileModel::CZrcmProfileModel() { zrcm::Matrix3x3Identity(matrix); }

int32_t CZrcmProfileModel::CheckChannels(uint32_t deviceChannels, uint32_t pcsChannels) const {
  // The pixel rows are sized by the data space; a table of other channel
  // counts would read or write beyond them.
  uint32_t expected = ZrcmSpaceChannels(m_dataSpace);
  if (expected == 0 || deviceChannels != expected || pcsChannels != 3) return kZrcmBadProfile;
  return kZrcmOk;
}

int32_t CZrcmProfileModel::Load(CZrcmProfile& profile, long intent, bool forward) {
  // 1. Description.
  description.clear();
  // The type is tested first, so a description stored in another form leaves the text empty
  // instead of failing the load. A failed read is tolerated here too.
  if (profile.FindTag(ZrcmSig('d', 'e', 's', 'c')) &&
      profile.GetTagType() == ZrcmSig('d', 'e', 's', 'c')) {
    CZrcmDescTag desc;
    if (profile.ReadDescTag(ZrcmSig('d', 'e', 's', 'c'), desc) == kZrcmOk)
      description = desc.text;
  }
  // 2. Spaces.
  m_dataSpace = profile.DataSpace();
  // m_dataSpace stays the device space in both directions, since CheckChannels compares against
  // it; only inputSpace and outputSpace swap with the direction.
  version = profile.Version();
  inputSpace = forward ? profile.DataSpace() : profile.ConnectionSpace();
  outputSpace = forward ? profile.ConnectionSpace() : profile.DataSpace();
  // 3. Whites.
  zrcm::ReadS15Fixed16Triple(profile.Illuminant(), illuminant);
  // Without a 'wtpt' tag the media white is the illuminant. A tag that is present but unreadable
  // or empty fails the load.
  for (int i = 0; i < 3; ++i) mediaWhite[i] = illuminant[i];
  if (profile.FindTag(ZrcmSig('w', 't', 'p', 't'))) {
    CZrcmNumberArray w;
    int32_t r = profile.ReadXYZTag(ZrcmSig('w', 't', 'p', 't'), w);
    if (r != kZrcmOk) return r;
    if (w.count < 1) return kZrcmBadProfile;
    zrcm::ReadS15Fixed16Triple(w.values.Data(), mediaWhite);
  }
  // 4. Chromatic adaptation tag of version 4 profiles.
  if (profile.Version() >= 0x04000000u && profile.FindTag(ZrcmSig('c', 'h', 'a', 'd'))) {
    CZrcmNumberArray chad;
    int32_t r = profile.ReadSf32Tag(ZrcmSig('c', 'h', 'a', 'd'), chad);
    if (r != kZrcmOk) return r;
    if (chad.count != 9) return kZrcmBadProfile;
  }
  // 5. Grey.
  if (profile.DataSpace() == kSigGray) return LoadGray(profile, forward);
  // 6. Table tag by intent.
  uint32_t tag = 0;
  switch (intent) {
    case 0: tag = forward ? ZrcmSig('A', '2', 'B', '0') : ZrcmSig('B', '2', 'A', '0'); break;
    case 1:
    case 2: tag = forward ? ZrcmSig('A', '2', 'B', '1') : ZrcmSig('B', '2', 'A', '1'); break;
    case 3: tag = forward ? ZrcmSig('A', '2', 'B', '2') : ZrcmSig('B', '2', 'A', '2'); break;
    default: break;
  }
  // A printer profile without the intent's table goes straight to matrix and tone curves, which
  // reports kZrcmTagAbsent if it lacks those tags. Other classes try table 0 first. An intent
  // outside the switch leaves `tag` at 0 and takes the same route.
  if (tag == 0 || !profile.FindTag(tag)) {
    if (profile.DeviceClass() == kClassPrinter) return LoadMatrixTrc(profile, forward);
    tag = forward ? ZrcmSig('A', '2', 'B', '0') : ZrcmSig('B', '2', 'A', '0');
    if (!profile.FindTag(tag)) return LoadMatrixTrc(profile, forward);
  }
  // 7. By the tag's type; a tag that cannot be read falls back to matrix/TRC.
  uint32_t type = profile.GetTagType();
  int32_t r;
  if (type == ZrcmSig('m', 'f', 't', '1')) {
    r = LoadLut8(profile, tag);
  } else if (type == ZrcmSig('m', 'f', 't', '2')) {
    // Takes both directions, as the loader works out the direction from the tag signature. The two
    // A/B types below are each tied to one direction.
    r = LoadLut16(profile, tag);
  } else if (type == ZrcmSig('m', 'A', 'B', ' ') && forward) {
    r = LoadLutAB(profile, tag, true);
  } else if (type == ZrcmSig('m', 'B', 'A', ' ') && !forward) {
    r = LoadLutAB(profile, tag, false);
  } else {
    r = -1;
  }
  // Only -1 falls back. Other errors, such as a channel mismatch or lack of memory, are returned
  // as they are.
  if (r < 0) return LoadMatrixTrc(profile, forward);
  return r;
}

// Table loaders return -1 when the tag cannot be read (the caller falls
// back), otherwise a result code.
int32_t CZrcmProfileModel::LoadLut8(CZrcmProfile& profile, uint32_t tag) {
  CZrcmLut8Tag t;
  if (profile.ReadLut8Tag(tag, t) != kZrcmOk) return -1;
  // Dropping the last character leaves 'A2B' for every forward table, whatever its number.
  bool fwd = tag >> 8 == (ZrcmSig('A', '2', 'B', '0') >> 8);
  if (CheckChannels(fwd ? t.inputs : t.outputs, fwd ? t.outputs : t.inputs) != kZrcmOk)
    return kZrcmBadProfile;
  kind = kLut;
  inputs = t.inputs;
  outputs = t.outputs;
  precision = 8;
  // 8-bit Lab is the high byte of the 16-bit encoding (255 is L* 100, as
  // 65280 is): input tables that take Lab are indexed by the value / 256.
  const double pcsScale = !fwd && inputSpace == kSigLab ? 1.0 / 256.0 : 255.0 / 65535.0;
  // Table entries stay in 0..255 although the buffers are 16-bit; this factor widens them to the
  // full range, as 255 * 257 is 65535 and 128 * 257 is 32896.
  inputValueScale = outputValueScale = 257.0;
  LoadTagMatrix(t.matrix, matrix);
  for (uint32_t i = 0; i < inputs; ++i) {
    if (inputCurves[i].Resize(256) != kZrcmOk) return kZrcmOutOfMemory;
    for (int x = 0; x < 256; ++x) inputCurves[i].Data()[x] = t.inTables[i].Data()[x];
    inputIndexScale[i] = fwd ? 255.0 / 65535.0 : pcsScale;
  }
  for (uint32_t i = 0; i < outputs; ++i) {
    if (outputCurves[i].Resize(256) != kZrcmOk) return kZrcmOutOfMemory;
    for (int x = 0; x < 256; ++x) outputCurves[i].Data()[x] = t.outTables[i].Data()[x];
    outputIndexScale[i] = 255.0 / 65535.0;
  }
  return grid.LoadUniform8(t.points, inputs, outputs, t.clut, IsConnectionSpace(outputSpace));
}

int32_t CZrcmProfileModel::LoadLut16(CZrcmProfile& profile, uint32_t tag) {
  CZrcmLutTag t;
  if (profile.ReadLut16Tag(tag, t) != kZrcmOk) return -1;
  bool fwd = tag >> 8 == (ZrcmSig('A', '2', 'B', '0') >> 8);
  if (CheckChannels(fwd ? t.inputs : t.outputs, fwd ? t.outputs : t.inputs) != kZrcmOk)
    return kZrcmBadProfile;
  kind = kLut;
  inputs = t.inputs;
  outputs = t.outputs;
  precision = 16;
  inputValueScale = outputValueScale = 1.0;
  LoadTagMatrix(t.matrix, matrix);
  for (uint32_t i = 0; i < inputs; ++i) {
    if (inputCurves[i].Assign(t.inTables[i]) != kZrcmOk) return kZrcmOutOfMemory;
    // The tag sets the table length, so the factor is taken per table: 4096 entries give 4095 /
    // 65535, while a two-entry table gives 1 / 65535.
    inputIndexScale[i] = IndexScale(inputCurves[i]);
  }
  for (uint32_t i = 0; i < outputs; ++i) {
    if (outputCurves[i].Assign(t.outTables[i]) != kZrcmOk) return kZrcmOutOfMemory;
    outputIndexScale[i] = IndexScale(outputCurves[i]);
  }
  return grid.LoadUniform16(t.points, inputs, outputs, t.clut);
}

// The stages run A curves, CLUT, M curves, matrix, B curves for 'mAB ' and in the opposite order
// for 'mBA '. The model keeps them as input, middle and output curves, so only the end to which A
// and B are assigned depends on the direction.
int32_t CZrcmProfileModel::LoadLutAB(CZrcmProfile& profile, uint32_t tag, bool atob) {
  CZrcmLutABTag t;
  if (atob ? profile.ReadLutAtoBTag(tag, t) != kZrcmOk : profile.ReadLutBtoATag(tag, t) != kZrcmOk)
    return -1;
  if (CheckChannels(atob ? t.inputs : t.outputs, atob ? t.outputs : t.inputs) != kZrcmOk)
    return kZrcmBadProfile;
  kind = kLutAB;
  precision = 16;
  inputs = t.inputs;
  outputs = t.outputs;
  inputValueScale = outputValueScale = midValueScale = 1.0;
  const uint32_t pcsSide = atob ? outputs : inputs;
  const uint32_t deviceSide = atob ? inputs : outputs;
  // 2. Without a CLUT: an identity CLUT of two points per axis (16-bit, so
  // that it is exact on every scale) and identity A curves.
  CZrcmBuffer<uint16_t> identity;
  if (!t.hasClut) {
    // An identity can only stand in for the CLUT when both sides have the same number of channels.
    if (inputs != outputs) return kZrcmBadProfile;
    uint32_t n = 1u << inputs;
    if (identity.Resize(n * outputs) != kZrcmOk) return kZrcmOutOfMemory;
    // Each bit of the node number is one axis, the first axis being the highest bit. With three
    // channels node 4 is binary 100 and holds 65535, 0, 0, so every corner of the grid maps to
    // itself.
    for (uint32_t node = 0; node < n; ++node)
      for (uint32_t c = 0; c < outputs; ++c)
        identity.Data()[node * outputs + c] = (node >> (outputs - 1 - c)) & 1 ? 65535 : 0;
    for (uint32_t i = 0; i < deviceSide; ++i) ResetToIdentity(t.aCurves[i]);
  }
  // 3. Without a matrix on a three-channel connection side: identity.
  if (!t.hasMatrix) {
    // The offsets are cleared and the M curves reset together with the matrix, so that the whole
    // middle stage passes values through.
    zrcm::Matrix3x3Identity(matrix);
    for (auto& o : matrixOffset) o = 0.0;
    for (uint32_t i = 0; i < pcsSide; ++i) ResetToIdentity(t.mCurves[i]);
  } else {
    // 4. The tag's matrix and its offsets.
    LoadTagMatrix(t.matrix, matrix);
    // The three offsets follow the nine matrix values in the tag, in the same fixed-point format.
    for (int i = 0; i < 3; ++i) matrixOffset[i] = t.matrix[9 + i] / 65536.0;
  }
  // 5. Curves, expanded; tables copied as they are.
  auto build = [](const CZrcmCurve& c, CZrcmBuffer<uint16_t>& out) -> int32_t {
    if (c.kind == CZrcmCurve::kTable) return out.Assign(c.table);
    // The forward form is built even for 'mBA ', because the tag's curves already run in the
    // direction of the tag.
    return BuildCurveTable(c, out, true, true);
  };
  // A curves take device values, so they come first from device to connection space and last on
  // the way back.
  CZrcmCurve* inCurves = atob ? t.aCurves : t.bCurves;
  CZrcmCurve* outCurves = atob ? t.bCurves : t.aCurves;
  int32_t r;
  for (uint32_t i = 0; i < inputs; ++i) {
    if ((r = build(inCurves[i], inputCurves[i])) != kZrcmOk) return r;
    inputIndexScale[i] = IndexScale(inputCurves[i]);
  }
  for (uint32_t i = 0; i < outputs; ++i) {
    if ((r = build(outCurves[i], outputCurves[i])) != kZrcmOk) return r;
    outputIndexScale[i] = IndexScale(outputCurves[i]);
  }
  // The middle curves sit on the connection side, which CheckChannels has limited to three
  // channels.
  for (uint32_t i = 0; i < pcsSide && i < 3; ++i) {
    if ((r = build(t.mCurves[i], midCurves[i])) != kZrcmOk) return r;
    midIndexScale[i] = IndexScale(midCurves[i]);
  }
  // 6. The CLUT.
  if (!t.hasClut) {
    // Two points per axis match the corner nodes built above.
    uint8_t points[4] = {2, 2, 2, 2};
    return grid.LoadPerAxis16(points, inputs, outputs, identity);
  }
  if (t.precision == 2) return grid.LoadPerAxis16(t.gridPoints, inputs, outputs, t.clut16);
  return grid.LoadPerAxis8(t.gridPoints, inputs, outputs, t.clut8, IsConnectionSpace(outputSpace));
}

// Forward, the tone curves linearise the device values and the matrix, whose columns are the
// colorants, gives XYZ. Backward, both the matrix and the curves are inverted.
int32_t CZrcmProfileModel::LoadMatrixTrc(CZrcmProfile& profile, bool forward) {
  static const uint32_t kTrc[3] = {ZrcmSig('r', 'T', 'R', 'C'), ZrcmSig('g', 'T', 'R', 'C'),
                                   ZrcmSig('b', 'T', 'R', 'C')};
  static const uint32_t kXyz[3] = {ZrcmSig('r', 'X', 'Y', 'Z'), ZrcmSig('g', 'X', 'Y', 'Z'),
                                   ZrcmSig('b', 'X', 'Y', 'Z')};
  // Absent tags come first (10), as for a printer profile that lacks the
  // intent's table; then the model must fit the data space's pixels (9).
  for (int k = 0; k < 3; ++k) {
    if (!profile.FindTag(kTrc[k]) || !profile.FindTag(kXyz[k])) return kZrcmTagAbsent;
  }
  if (ZrcmSpaceChannels(m_dataSpace) != 3) return kZrcmBadProfile;
  kind = kMatrixTrc;
  inputs = outputs = 3;
  precision = 16;
  CZrcmCurve curves[3];
  for (int k = 0; k < 3; ++k) {
    CZrcmCurve& curve = curves[k];
    int32_t r = profile.ReadCurveTag(kTrc[k], curve);
    if (r != kZrcmOk) return r;
    // Channels with one curve (most RGB profiles) share its table.
    int same = -1;
    // Finds an earlier channel with the same curve, so that its finished table can be copied
    // instead of built again.
    for (int j = 0; j < k && same < 0; ++j)
      if (SameCurve(curves[j], curve)) same = j;
    r = same >= 0 ? toneCurves[k].Assign(toneCurves[same]) : BuildCurveTable(curve, toneCurves[k], forward, false);
    if (r != kZrcmOk) return r;
    CZrcmNumberArray xyz;
    if ((r = profile.ReadXYZTag(kXyz[k], xyz)) != kZrcmOk) return r;
    if (xyz.count < 1) return kZrcmBadProfile;
    double col[3];
    zrcm::ReadS15Fixed16Triple(xyz.values.Data(), col);
    // Channel k fills column k: red goes to matrix[0..2], green to [3..5] and blue to [6..8].
    for (int j = 0; j < 3; ++j) matrix[3 * k + j] = col[j];
  }
  // Inversion has to wait until all three columns are in place. Colorants that are linearly
  // dependent have no inverse, and the profile is then rejected.
  if (!forward && zrcm::InvertMatrix3x3(matrix) != 0) return kZrcmBadProfile;
  return kZrcmOk;
}

int32_t CZrcmProfileModel::LoadGray(CZrcmProfile& profile, bool forward) {
  kind = kGray;
  inputs = outputs = 1;
  precision = 16;
  // The diagonal holds the illuminant, so a grey level of 0.5 becomes half the white in X, Y and
  // Z. The backward model needs the inverse, which does not exist if a component is zero.
  for (int i = 0; i < 9; ++i) matrix[i] = 0.0;
  matrix[0] = illuminant[0];
  matrix[4] = illuminant[1];
  matrix[8] = illuminant[2];
  if (!forward && zrcm::InvertMatrix3x3(matrix) != 0) return kZrcmBadProfile;
  CZrcmCurve curve;
  int32_t r = profile.ReadCurveTag(ZrcmSig('k', 'T', 'R', 'C'), curve);
  if (r != kZrcmOk) return r;
  // Towards XYZ the curve already describes luminance and needs no composing, only inverting for
  // the backward direction.
  if (profile.ConnectionSpace() != kSigLab) return BuildCurveTable(curve, toneCurves[0], forward, false);
  // A grey curve towards Lab gives L* / 100. Composed with L* to Y it gives
  // luminance, so the model joins others through XYZ like any grey profile.
  CZrcmBuffer<uint16_t> lightness;
  if ((r = BuildCurveTable(curve, lightness, true, true)) != kZrcmOk) return r;
  CZrcmBuffer<uint16_t> luminance;
  if (luminance.Resize(65536) != kZrcmOk) return kZrcmOutOfMemory;
  const uint16_t* l = lightness.Data();
  const uint32_t n = lightness.Count();
  for (uint32_t i = 0; i < 65536; ++i) {
    // Spreads the 65536 output steps over the n lightness entries, interpolating linearly between
    // neighbours.
    double p = i * (n - 1) / 65535.0;
    uint32_t k = static_cast<uint32_t>(p);
    // The last step lands exactly on n - 1, where l[k + 1] would lie past the end. With 256
    // entries k becomes 254 and the fraction 1, which still gives the last entry.
    if (k > n - 2) k = n - 2;
    double L = (l[k] + (double(l[k + 1]) - l[k]) * (p - k)) / 65535.0 * 100.0;
    double lab[3] = {L, 0.0, 0.0};
    // A white of 1 leaves Y relative, in 0..1, since the matrix already carries the illuminant. L*
    // 50 gives Y of about 0.1842, stored as 12071.
    double white[3] = {1.0, 1.0, 1.0};
    zrcm::LabToXYZ(lab, white);
    luminance.Data()[i] = ZrTruncToU16(lab[1] * 65535.0 + 0.5);
  }
  if (forward) {
    // The table now yields luminance, so the side declared as Lab has to be announced as XYZ;
    // otherwise the results would be taken for Lab values.
    outputSpace = kSigXYZ;
    return toneCurves[0].Assign(luminance);
  }
  inputSpace = kSigXYZ;
  // Backward, the composed table is inverted, so that luminance looks up the device grey.
  return ZrcmInvertTable(luminance.Data(), 65536, 1.0, toneCurves[0]);
}
