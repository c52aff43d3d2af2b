// The stored form "DstL" of a done dust process context.
#include <zlib.h>

#include <cstring>
#include <new>

#include "devfilters/dust/CDustProcess.h"
#include "devfilters/dust/ZrDustBuffers.h"
#include "devfilters/dust/ZrDustErrors.h"
#include "devfilters/dust/ZrDustInflate.h"
#include "devfilters/dust/ZrDustSetup.h"
#include "plavex/PlavexColorSpace.h"

namespace {

// Writes the low byte first whatever the host's byte order, so 0x20000 is stored as 00 00 02 00.
void Put(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// A result of 0 means that nothing can be stored: the process is not done, or the total passes
// 0x7FFFFFFF. Adding in 64 bits keeps a large total from wrapping before that test.
long CFltDust::CDustProcess::GetStoredSize() const {
  if (m_nState != kStateDone) return 0;
  const int64_t size = static_cast<int64_t>(m_nGainLength) + m_nMaskLength +
                       static_cast<int64_t>(m_packedTable.size()) + kStoredHeader;
  return size > 0x7FFFFFFF ? 0 : static_cast<long>(size);
}

// Writes header, packed tone table, gain stream and mask stream without gaps. Restore finds each
// part by adding up the lengths before it, so this order belongs to the format. A larger buffer is
// accepted and its tail left as it was.
IPlavexError* CFltDust::CDustProcess::Store(uint32_t size, void* buffer) const {
  if (m_nState != kStateDone) return DUST_FAIL(zrerr::kNoSource);
  const long needed = GetStoredSize();
  if (needed == 0) return DUST_FAIL(zrerr::kNoSource);
  if (size < static_cast<uint32_t>(needed)) return DUST_FAIL(zrerr::kNotReady);
  if (!buffer) return DUST_FAIL(zrerr::kBadArgument);
  uint8_t* b = static_cast<uint8_t*>(buffer);
  Put(b, kSignature);
  Put(b + 4, 1);
  // Restore looks for the packed table at 12 plus this value, so it has to agree with
  // kStoredHeader.
  Put(b + 8, kHeaderLength);
  Put(b + 12, static_cast<uint32_t>(m_nWidth));
  Put(b + 16, static_cast<uint32_t>(m_nHeight));
  // Flip takes bit 0 and the rotation, cut to a whole number, the rest: flipped with 90 gives 181,
  // flipped with -90 gives -179.
  Put(b + 20, static_cast<uint32_t>((m_bFlip ? 1 : 0) + 2 * static_cast<long>(m_dRotation)));
  // Counts 16-bit entries, while the three lengths after it count bytes.
  Put(b + 24, static_cast<uint32_t>(m_toneTable.size()));
  Put(b + 28, static_cast<uint32_t>(m_packedTable.size()));
  Put(b + 32, static_cast<uint32_t>(m_nGainLength));
  Put(b + 36, static_cast<uint32_t>(m_nMaskLength));
  uint8_t* p = b + kStoredHeader;
  if (!m_packedTable.empty()) std::memcpy(p, m_packedTable.data(), m_packedTable.size());
  p += m_packedTable.size();
  if (!m_gainBlocks.CopyOut(p, m_nGainLength)) return DUST_FAIL(zrerr::kNoSource);
  p += m_nGainLength;
  if (!m_maskBlocks.CopyOut(p, m_nMaskLength)) return DUST_FAIL(zrerr::kNoSource);
  return nullptr;
}

// Checks the header before it allocates, then builds all parts in locals. The object changes only
// from Reset on, so an earlier error leaves it as it was.
IPlavexError* CFltDust::CDustProcess::Restore(uint32_t size, const void* buffer) {
  if (size > 0 && !buffer) return DUST_FAIL(zrerr::kBadArgument);
  const uint8_t* b = static_cast<const uint8_t*>(buffer);
  if (size >= 4 && zrdust::LoadField(b, size, 0) != kSignature) return DUST_FAIL(zrerr::kNoSource);
  const uint32_t header = zrdust::LoadField(b, size, 8);
  if (size >= 12 && header < static_cast<uint32_t>(kHeaderLength)) return DUST_FAIL(zrerr::kNoSource);
  const int32_t width = static_cast<int32_t>(zrdust::LoadField(b, size, 12));
  const int32_t height = static_cast<int32_t>(zrdust::LoadField(b, size, 16));
  const int32_t orientation = static_cast<int32_t>(zrdust::LoadField(b, size, 20));
  const uint32_t entries = zrdust::LoadField(b, size, 24);
  const int32_t packed = static_cast<int32_t>(zrdust::LoadField(b, size, 28));
  const int32_t gain = static_cast<int32_t>(zrdust::LoadField(b, size, 32));
  const int32_t mask = static_cast<int32_t>(zrdust::LoadField(b, size, 36));
  // In 64 bits with non-negative lengths: the sum must not wrap.
  if (packed < 0 || gain < 0 || mask < 0 ||
      static_cast<int64_t>(size) < static_cast<int64_t>(gain) + mask + packed + header + 12)
    return DUST_FAIL(zrerr::kNoSource);
  // The 65536 inverse entries follow 256 forward ones for 8-bit samples or 65536 for 16-bit ones.
  // CFltDust::ProcessTile tells the depth of a table by these two sizes.
  if (entries != 0x10100 && entries != 0x20000) return DUST_FAIL(zrerr::kBadArgument);
  if (width < 1 || height < 1 || width > zrdust::kMaxSide || height > zrdust::kMaxSide)
    return DUST_FAIL(zrerr::kNoSource);
  const bool flip = (orientation & 1) != 0;
  // The inverse of flip + 2 x rotation, for negative rotations too.
  const double rotation = (static_cast<int64_t>(orientation) - (flip ? 1 : 0)) / 2;

  std::vector<uint16_t> table;
  std::vector<uint8_t> packedTable;
  try {
    table.assign(entries, 0);
    packedTable.assign(b + 12 + header, b + 12 + header + packed);
  } catch (const std::bad_alloc&) {
    return DUST_FAIL(zrerr::kOutOfMemory);
  }
  // In bytes: the room in the table going in, the amount written coming out.
  uLongf produced = static_cast<uLongf>(entries * 2);
  const int rc = uncompress(reinterpret_cast<Bytef*>(table.data()), &produced, packedTable.data(),
                            static_cast<uLong>(packed));
  if (rc != Z_OK) return DUST_ZLIB_FAIL(rc);
  // A stream of fewer entries than it claims is a tone table too short.
  if (produced != entries * 2) return DUST_FAIL(zrerr::kBadArgument);

  const uint8_t* streams = b + 12 + header + packed;
  IPlavexImage* gainMap = nullptr;
  IPlavexImage* maskMap = nullptr;
  CDustBlockList gainBlocks, maskBlocks;
  IPlavexError* err = zrdust::InflateToImage(&gainMap, &gainBlocks, gain, streams, m_pManager, width, height,
                                             plavex::kCsGrey8, 300.0, flip, rotation);
  // A length of 0 means that no mask was stored; m_pMask then ends up null.
  if (!err && mask != 0)
    err = zrdust::InflateToImage(&maskMap, &maskBlocks, mask, streams + gain, m_pManager, width, height,
                                 plavex::kCsGrey8, 300.0, flip, rotation);
  if (err) {
    if (gainMap) gainMap->Destroy();
    return DUST_ADD(err);
  }
  // Drops the old result only once the new one is complete, and before the members below are set.
  Reset();
  m_pGainMap = gainMap;
  m_pMask = maskMap;
  m_nWidth = width;
  m_nHeight = height;
  m_bFlip = flip;
  m_dRotation = rotation;
  m_toneTable.swap(table);
  m_packedTable.swap(packedTable);
  m_gainBlocks.Swap(gainBlocks);
  m_maskBlocks.Swap(maskBlocks);
  m_nGainLength = gain;
  m_nMaskLength = mask;
  m_nState = kStateDone;
  return nullptr;
}
