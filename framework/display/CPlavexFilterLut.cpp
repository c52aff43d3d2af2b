/*
 * Maps each colour channel of a tile through its own lookup table and writes the result in the
 * colour space of the source. SetLUT stores tables at the caller's input and output depth, and
 * ProcessTile reads the first source through tables resampled to the depth of the image. These
 * effective tables are built on demand: SetLUT sets m_bChanged, and the next ProcessTile calls
 * RebuildEffective, as it also does when the image depth differs from m_nDataBits. SetLUT must
 * have run before ProcessTile, since a new filter holds no tables and reports kNotAvailable.
 */
#include "framework/display/CPlavexFilterLut.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "framework/display/DisplaySourceRows.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

const long kCode = PLAVEX_FOURCC('L', 'u', 't', ' ');

// The built-in identity set: four 1-bit tables {0, 1}.
const unsigned short kIdentity[2] = {0, 1};
// Four entries cover the widest case, CMYK, so the identity set suits each colour space that
// ProcessTile accepts.
const unsigned short* const kIdentitySet[4] = {kIdentity, kIdentity, kIdentity, kIdentity};

}  // namespace

CPlavexFilterLut::CPlavexFilterLut(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1), m_bChanged(true), m_nInBits(0), m_nOutBits(0), m_nDataBits(0) {
  // Null marks an empty slot: the table counts stop at the first one, and the destructor deletes
  // whatever the slots hold.
  for (long i = 0; i < kMaxTables; ++i) {
    m_apStored[i] = nullptr;
    m_apEffective[i] = nullptr;
  }
}

CPlavexFilterLut::~CPlavexFilterLut() {
  for (long i = 0; i < kMaxTables; ++i) {
    delete[] m_apStored[i];
    delete[] m_apEffective[i];
  }
}

long CPlavexFilterLut::GetFilterCode() const { return kCode; }
const char* CPlavexFilterLut::GetFilterDescription() const { return "Filter to apply LUTs"; }

// Stored tables fill the slots from 0 without gaps, so the first null ends the count. An input
// depth of 0 means that SetLUT has not stored anything yet.
long CPlavexFilterLut::StoredCount() const {
  if (m_nInBits == 0) return 0;
  long n = 0;
  while (n < kMaxTables && m_apStored[n]) ++n;
  return n;
}

void CPlavexFilterLut::FreeStored(long from) {
  for (long i = from; i < kMaxTables; ++i) {
    delete[] m_apStored[i];
    m_apStored[i] = nullptr;
  }
}

// Copies the tables, so the caller keeps its own. Each given table must hold 2^inBits entries. A
// null table pointer within the set asks for a linear ramp, while a null set or a count of 0
// selects the identity set, whatever depths were passed.
IPlavexError* CPlavexFilterLut::SetLUT(const unsigned short* const* tables, long inBits, long outBits, long count,
                                       bool notify) {
  if (!tables || count == 0) {
    tables = kIdentitySet;
    count = 4;
    inBits = 1;
    outBits = 1;
  }
  if (count < 0 || count > kMaxTables || inBits < 1 || inBits > kMaxBits || outBits < 1 || outBits > kMaxBits)
    return PLAVEX_NEW(kCode, 0, zrerr::kBadArgument);
  const unsigned long entries = 1ul << inBits;

  // Equal tables and depths: nothing changes.
  if (inBits == m_nInBits && outBits == m_nOutBits && (count == kMaxTables || !m_apStored[count])) {
    // A null table pointer never counts as equal, so a request for a ramp replaces the set even if
    // the same ramp is already stored.
    bool same = true;
    for (long i = 0; i < count && same; ++i)
      same = tables[i] && m_apStored[i] &&
             std::memcmp(tables[i], m_apStored[i], entries * sizeof(unsigned short)) == 0;
    // Leaving here keeps the effective tables valid and sends no notification.
    if (same) return nullptr;
  }

  // Build the new set completely before touching the stored one, so that a
  // failed allocation leaves the old tables and their depth in force.
  unsigned short* fresh[kMaxTables] = {nullptr, nullptr, nullptr, nullptr};
  for (long i = 0; i < count; ++i) {
    fresh[i] = new (std::nothrow) unsigned short[entries + 1];
    if (!fresh[i]) {
      for (long j = 0; j < i; ++j) delete[] fresh[j];
      return PLAVEX_NEW(kCode, 0, zrerr::kOutOfMemory);
    }
    if (tables[i]) {
      std::memcpy(fresh[i], tables[i], entries * sizeof(unsigned short));
    } else {
      // The ramp scales the index by 2^outBits / 2^inBits. With 16 bits in and 8 out, entry 65535
      // becomes 255; with equal depths each entry is its own index.
      for (unsigned long k = 0; k < entries; ++k)
        fresh[i][k] = static_cast<unsigned short>((static_cast<unsigned long long>(k) << outBits) >> inBits);
    }
    fresh[i][entries] = fresh[i][entries - 1];
  }
  m_bDirty = true;
  // Runs over all slots, not just count, so going from four tables to three frees the fourth and
  // leaves null there, which StoredCount relies on.
  for (long i = 0; i < kMaxTables; ++i) {
    delete[] m_apStored[i];
    m_apStored[i] = fresh[i];
  }
  m_nInBits = inBits;
  m_nOutBits = outBits;
  m_bChanged = true;

  // The new tables are already in force at this point, so an error from GetSize or the
  // notification does not bring the old ones back.
  if (notify && m_bEnabled && m_nSources > 0 && m_ppSources[0]) {
    long w = 0, h = 0;
    IPlavexError* err = m_ppSources[0]->GetSize(&w, &h);
    if (err) return PLAVEX_ADD(kCode, err);
    PlavexRect all = {0, 0, w, h};
    return PLAVEX_ADD(kCode, SendNotification(IPlavexDataDestination::kNotifyData, &all));
  }
  return nullptr;
}

IPlavexError* CPlavexFilterLut::GetLUTInfo(long* inBits, long* outBits, long* count) const {
  if (inBits) *inBits = m_nInBits;
  if (outBits) *outBits = m_nOutBits;
  if (count) *count = StoredCount();
  return nullptr;
}

// The depths must match the stored ones exactly, as nothing is converted here; GetLUTInfo supplies
// them. Fewer tables than stored may be requested, and each buffer needs room for 2^inBits
// entries.
IPlavexError* CPlavexFilterLut::GetLUT(unsigned short* const* tables, long inBits, long outBits, long count) const {
  if (count <= 0) return nullptr;
  if (!tables || inBits != m_nInBits || outBits != m_nOutBits || count > StoredCount())
    return PLAVEX_NEW(kCode, 0, zrerr::kBadArgument);
  const unsigned long entries = 1ul << inBits;
  for (long i = 0; i < count; ++i) {
    if (!tables[i]) return PLAVEX_NEW(kCode, 0, zrerr::kBadArgument);
    std::memcpy(tables[i], m_apStored[i], entries * sizeof(unsigned short));
  }
  return nullptr;
}

// Rescales a value from outBits to dataBits so that zero stays zero and full scale stays full
// scale.
unsigned short CPlavexFilterLut::ConvertValue(unsigned long v, long outBits, long dataBits) {
  const unsigned long B = (1ul << outBits) - 1;
  const unsigned long M = (1ul << dataBits) - 1;
  if (B > M) return static_cast<unsigned short>(v >> (outBits - dataBits));
  // Widening repeats the high bits in the low ones: 8 to 16 bits turns 0xAB into 0xABAB, and 10 to
  // 16 bits turns 1023 into 65535. One repeat fills the gap only if outBits is at least half of
  // dataBits; otherwise the value is scaled by division, so 1 at 1 bit becomes 255 at 8 bits.
  if (B < M) {
    if (2 * outBits >= dataBits)
      return static_cast<unsigned short>((v << (dataBits - outBits)) | (v >> (2 * outBits - dataBits)));
    return static_cast<unsigned short>(static_cast<unsigned long long>(v) * M / B);
  }
  return static_cast<unsigned short>(v);
}

// A table shorter than the data (A < M): entry k lies between table
// entries p = kA / M and p + 1 at r = kA mod M. Both are carried from k - 1
// (p advances by at most one), and the step divides by the data's maximum,
// a constant for kM != 0 (M itself otherwise).
template <uint32_t kM, bool kSameDepth>
void CPlavexFilterLut::InterpolateEffective(const unsigned short* T, uint32_t A, uint32_t M, long outBits,
                                            long dataBits, unsigned short* E) {
  const uint32_t divisor = kM ? kM : M;
  // At equal depths the conversion keeps every value.
  const auto convert = [outBits, dataBits](unsigned short v) -> int32_t {
    return kSameDepth ? v : ConvertValue(v, outBits, dataBits);
  };
  uint32_t p = 0, r = 0;
  for (uint32_t k = 0; k <= M; ++k) {
    const int32_t lo = convert(T[p]);
    if (r == 0) {
      E[k] = static_cast<unsigned short>(lo);
    } else {
      // Both neighbours are converted before interpolating, so coarse tables still give fine
      // steps. The identity table {0, 1} on 8-bit data has ends 0 and 255, hence E[100] = 0 + 255
      // * 100 / 255 = 100. The magnitude is kept unsigned because the product can exceed a signed
      // 32-bit value.
      const int32_t diff = convert(T[p + 1]) - lo;
      // The step truncates toward zero, as for falling tables.
      const uint32_t step = static_cast<uint32_t>(diff < 0 ? -diff : diff) * r / divisor;
      E[k] = static_cast<unsigned short>(diff < 0 ? lo - static_cast<int32_t>(step) : lo + static_cast<int32_t>(step));
    }
    // Both r and A are below M, so one subtraction is enough. With A = 15 and M = 255, r reaches
    // 255 after 17 steps and entry 17 lands exactly on table entry 1. At k = M, p is A and r is 0,
    // so T[p + 1] is not read beyond the table.
    r += A;
    if (r >= M) {
      r -= M;
      ++p;
    }
  }
}

// Fills the 2^dataBits entries of E. Equal depths map entry to entry, a longer table is sampled,
// and a shorter one is interpolated.
void CPlavexFilterLut::BuildEffective(const unsigned short* T, long inBits, long outBits, long dataBits,
                                      unsigned short* E) {
  // Every depth is at most 16 bits, so each product below fits 32 bits.
  const uint32_t A = (1u << inBits) - 1;
  const uint32_t M = (1u << dataBits) - 1;
  if (A == M) {
    if (outBits == dataBits) {
      std::memcpy(E, T, (static_cast<size_t>(M) + 1) * sizeof(unsigned short));
      return;
    }
    for (uint32_t k = 0; k <= M; ++k) E[k] = ConvertValue(T[k], outBits, dataBits);
    return;
  }
  // Sampling takes the entry at the same relative position, rounded down. For a 16-bit table and
  // 8-bit data the index is k * 257, so 255 reaches the last entry, 65535.
  if (A > M) {
    for (uint32_t k = 0; k <= M; ++k) E[k] = ConvertValue(T[k * A / M], outBits, dataBits);
    return;
  }
  const bool same = outBits == dataBits;
  if (M == 65535) {
    same ? InterpolateEffective<65535, true>(T, A, M, outBits, dataBits, E)
         : InterpolateEffective<65535, false>(T, A, M, outBits, dataBits, E);
  } else if (M == 255) {
    same ? InterpolateEffective<255, true>(T, A, M, outBits, dataBits, E)
         : InterpolateEffective<255, false>(T, A, M, outBits, dataBits, E);
  } else {
    same ? InterpolateEffective<0, true>(T, A, M, outBits, dataBits, E)
         : InterpolateEffective<0, false>(T, A, M, outBits, dataBits, E);
  }
}

IPlavexError* CPlavexFilterLut::RebuildEffective(long dataBits) {
  const unsigned long n = 1ul << dataBits;
  long count = 0;
  while (count < kMaxTables && m_apStored[count]) ++count;
  // Allocate every table the new depth needs before replacing any, so that
  // a failure leaves the effective tables whole at the depth they were
  // built for (a later pass at that depth must not read past a table).
  unsigned short* fresh[kMaxTables] = {nullptr, nullptr, nullptr, nullptr};
  for (long i = 0; i < count; ++i) {
    // A buffer built for this depth already has the right size and is refilled in place.
    if (m_apEffective[i] && m_nDataBits == dataBits) continue;
    fresh[i] = new (std::nothrow) unsigned short[n];
    // Returning here leaves m_bChanged and m_nDataBits as they were, so a pending table change is
    // tried again with the next tile.
    if (!fresh[i]) {
      for (long j = 0; j < i; ++j) delete[] fresh[j];
      return PLAVEX_NEW(kCode, 0, zrerr::kOutOfMemory);
    }
  }
  for (long i = 0; i < count; ++i) {
    if (fresh[i]) {
      delete[] m_apEffective[i];
      m_apEffective[i] = fresh[i];
    }
    BuildEffective(m_apStored[i], m_nInBits, m_nOutBits, dataBits, m_apEffective[i]);
  }
  for (long i = count; i < kMaxTables; ++i) {
    delete[] m_apEffective[i];
    m_apEffective[i] = nullptr;
  }
  m_bChanged = false;
  m_nDataBits = dataBits;
  return nullptr;
}

// Uses the sources of the running process if info is given, otherwise the filter's own, and reads
// only the first. When TileWork reports nothing to do, the call succeeds without needing a source.
IPlavexError* CPlavexFilterLut::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource* const* sources = m_ppSources;
  long count = m_nSources;
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  PlavexRect area;
  if (!zrdisplay::TileWork(tile, &area)) return nullptr;
  if (count <= 0 || !sources || !sources[0]) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  const IPlavexDataSource* source = sources[0];
  PlavexRect tileRect;
  IPlavexError* err = tile->GetRect(&tileRect);
  if (err) return PLAVEX_ADD(kCode, err);
  long colorSpace = 0;
  if ((err = source->GetColorSpace(&colorSpace)) != nullptr) return PLAVEX_ADD(kCode, err);

  long channels = 0, bits = 0;
  switch (colorSpace) {
    case plavex::kCsGrey8: channels = 1; bits = 8; break;
    case plavex::kCsRgb8:
    case plavex::kCsLch8: channels = 3; bits = 8; break;
    case plavex::kCsCmyk8: channels = 4; bits = 8; break;
    case plavex::kCsGrey16:
    case plavex::kCsBodyMosaic1:
    case plavex::kCsBodyMosaic2: channels = 1; bits = 16; break;
    case plavex::kCsRgb16:
    case plavex::kCsLch16:
    case plavex::kCsLab16:
    case plavex::kCsYcc16: channels = 3; bits = 16; break;
    default: return PLAVEX_NEW(kCode, 0, zrerr::kColorSpace);
  }
  // More tables than channels are fine: RGB data uses the first three of four.
  if (StoredCount() < channels) return PLAVEX_NEW(kCode, 0, zrerr::kNotAvailable);
  if (m_bChanged || m_nDataBits != bits) {
    if ((err = RebuildEffective(bits)) != nullptr) return PLAVEX_ADD(kCode, err);
  }

  long rowBytes = 0;
  // Everything up to here that can fail runs before the lock, so these early returns have nothing
  // to unlock.
  if ((err = tile->GetRowBytes(&rowBytes)) != nullptr) return PLAVEX_ADD(kCode, err);
  void* data = nullptr;
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return PLAVEX_ADD(kCode, err);
  const long bpp = channels * bits / 8;
  const unsigned short* const* tables = m_apEffective;
  // Effective tables have 256 or 65536 entries, one for each possible sample, so the loops need no
  // range check.
  if (bits == 8) {
    err = zrdisplay::ForEachSourceRow(
        source, area, bpp, static_cast<BYTE*>(data), tileRect, rowBytes, bpp, kCode,
        [tables, channels](const BYTE* s, BYTE* d, long, long, long n) {
          for (long i = 0; i < n; ++i)
            for (long c = 0; c < channels; ++c, ++s, ++d) *d = static_cast<BYTE>(tables[c][*s] & 0xFF);
        });
  } else if (channels == 3) {
    // Three channels at 16 bits get an unrolled loop that gives the same result as the general one
    // below, which is left with the single-channel 16-bit spaces.
    const unsigned short* t0 = tables[0];
    const unsigned short* t1 = tables[1];
    const unsigned short* t2 = tables[2];
    err = zrdisplay::ForEachSourceRow(
        source, area, bpp, static_cast<BYTE*>(data), tileRect, rowBytes, bpp, kCode,
        [t0, t1, t2](const BYTE* s, BYTE* d, long, long, long n) {
          const uint16_t* s16 = reinterpret_cast<const uint16_t*>(s);
          uint16_t* d16 = reinterpret_cast<uint16_t*>(d);
          for (long i = 0; i < n; ++i, s16 += 3, d16 += 3) {
            const uint16_t r = t0[s16[0]], g = t1[s16[1]], b = t2[s16[2]];
            d16[0] = r;
            d16[1] = g;
            d16[2] = b;
          }
        });
  } else {
    err = zrdisplay::ForEachSourceRow(
        source, area, bpp, static_cast<BYTE*>(data), tileRect, rowBytes, bpp, kCode,
        [tables, channels](const BYTE* s, BYTE* d, long, long, long n) {
          const uint16_t* s16 = reinterpret_cast<const uint16_t*>(s);
          uint16_t* d16 = reinterpret_cast<uint16_t*>(d);
          for (long i = 0; i < n; ++i)
            for (long c = 0; c < channels; ++c, ++s16, ++d16) *d16 = tables[c][*s16];
        });
  }
  // Unlocks even if copying rows failed, and keeps both errors if the unlock fails too. The tile
  // is validated only when every step succeeded, so a partly filled tile is not marked valid here.
  IPlavexError* unlock = tile->Unlock();
  if (unlock) err = IPlavexError::AddWorker(err, kCode, __LINE__, unlock);
  if (!err) err = tile->Validate();
  return PLAVEX_ADD(kCode, err);
}
