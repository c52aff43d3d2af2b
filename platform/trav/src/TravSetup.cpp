/*
 * Decodes the caller's set-up record and its image blocks from raw bytes and refuses the first
 * value that breaks a rule, with a static text as the reason. ReadSetup checks the header and
 * callbacks, picks the blocks by the run, and has ReadBlock check each one alone before it
 * compares them with each other. Both fill a local copy and assign it to the output on success
 * only, so a refused record leaves the caller's structure untouched.
 */
#include "TravSetup.h"

#include "zrwin/zrabi.h"

namespace trav {

// Builds the value byte by byte, so the address needs no alignment and the host's byte order does
// not matter.
uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

namespace {

// Returns false so that a check can set its reason and leave in one statement.
bool Fail(const char** message, const char* text) {
  *message = text;
  return false;
}

}  // namespace

bool ReadBlock(const uint8_t* bytes, uint32_t expectedMode, Block* block, const char** message) {
  Block b;
  b.record = ZrWordToPtr<const void>(Load32(bytes + kBlkRecord));
  b.width = Load32(bytes + kBlkWidth);
  b.height = Load32(bytes + kBlkHeight);
  b.mode = Load32(bytes + kBlkMode);
  b.right = static_cast<int32_t>(Load32(bytes + kBlkRight));
  // The cast through int32_t keeps the sign: a stored 0xFFFFFFFF becomes -1, which the rectangle
  // test below refuses.
  b.left = static_cast<int32_t>(Load32(bytes + kBlkLeft));
  b.top = static_cast<int32_t>(Load32(bytes + kBlkTop));
  b.bottom = static_cast<int32_t>(Load32(bytes + kBlkBottom));
  if (!b.record) return Fail(message, "image block without a record");
  // The limit of 1048576 per side keeps the sizes, and the margins added to them, well inside a
  // 32-bit long.
  if (b.width == 0 || b.height == 0 || b.width > (1u << 20) || b.height > (1u << 20))
    return Fail(message, "image block with a bad size");
  if (b.mode != expectedMode) return Fail(message, "image block with a bad mode");
  // Right and bottom are exclusive: a full image 100 wide has left 0 and right 100, while equal
  // edges count as empty and are refused.
  if (b.left < 0 || b.top < 0 || b.right <= b.left || b.bottom <= b.top || b.right > long(b.width) ||
      b.bottom > long(b.height))
    return Fail(message, "image block with a bad rectangle");
  *block = b;
  return true;
}

bool ReadSetup(const uint8_t* p, Setup* setup, const char** message) {
  if (!p) return Fail(message, "no set-up record");
  if (Load16(p + kSetSize) != kSetupSize) return Fail(message, "set-up record of a wrong size");
  if (Load32(p + kSetOne) != 1 || Load32(p + kSetOneToo) != 1 || Load32(p + kSetSixteen) != 16)
    return Fail(message, "set-up record with bad constants");
  Setup s;
  s.resolution = Load16(p + kSetResolution);
  s.flag = Load32(p + kSetFlag);
  s.flagByte = Load32(p + kSetFlagByte);
  if (s.flag > 1) return Fail(message, "set-up record with a bad flag");
  s.read = reinterpret_cast<ReadRowsFn>(ZrWordToPtr<void>(Load32(p + kSetReadRows)));
  s.write = reinterpret_cast<WriteRowsFn>(ZrWordToPtr<void>(Load32(p + kSetWriteRows)));
  s.allocate = reinterpret_cast<AllocateFn>(ZrWordToPtr<void>(Load32(p + kSetAllocate)));
  s.free = reinterpret_cast<FreeFn>(ZrWordToPtr<void>(Load32(p + kSetFree)));
  s.memoryLimit = reinterpret_cast<MemoryLimitFn>(ZrWordToPtr<void>(Load32(p + kSetMemoryLimit)));
  if (!s.read || !s.write || !s.allocate || !s.free || !s.memoryLimit)
    return Fail(message, "set-up record without its callbacks");
  const uint32_t run = Load32(p + kSetRun);
  if (run > 1) return Fail(message, "set-up record of an unknown run");
  s.render = run == 1;
  const uint32_t lastRow = Load32(p + kSetLastRow);
  if (!s.render) {
    if (!ReadBlock(p + kSetStatSource, kModeImage, &s.source, message)) return false;
  } else {
    if (!ReadBlock(p + kSetSource, kModeImage, &s.source, message) ||
        !ReadBlock(p + kSetWork, kModeImage, &s.work, message) ||
        !ReadBlock(p + kSetStatistics, kModeStatistics, &s.statistics, message) ||
        !ReadBlock(p + kSetDestination, kModeImage, &s.destination, message))
      return false;
    const Block& w = s.work;
    // The work image is the band plus the margin on all four sides. A band of 100 x 10 needs a
    // work image of 148 x 58 whose rectangle has left 24, top 24, right 124 and bottom 34.
    if (long(w.width) != s.source.Width() + 2 * kBandMargin || long(w.height) != s.source.Height() + 2 * kBandMargin ||
        w.left != kBandMargin || w.top != kBandMargin || w.right != long(w.width) - kBandMargin ||
        w.bottom != long(w.height) - kBandMargin)
      return Fail(message, "work block does not fit the band");
    const Block& st = s.statistics;
    if (st.left != 0 || st.top != 0 || st.right != long(st.width) || st.bottom != long(st.height))
      return Fail(message, "statistics block does not cover its image");
    // Only the sizes must agree; the destination band may lie at another position in its image.
    if (s.destination.Width() != s.source.Width() || s.destination.Height() != s.source.Height())
      return Fail(message, "destination band differs from the source band");
    if (Load32(p + kSetFixed) != 0 || Load32(p + kSetFixed + 4) != 0xFFFFFFFFu || Load32(p + kSetFixed + 8) != 0 ||
        Load32(p + kSetFixed + 12) != 0xFFFFFFFFu)
      return Fail(message, "set-up record with bad fixed values");
    s.banded = Load32(p + kSetBanded);
    if (s.banded > 1) return Fail(message, "set-up record with a bad band flag");
    s.a = p[kSetParams];
    s.b = p[kSetParams + 1];
    s.c = p[kSetParams + 2];
  }
  // Checked here because both runs have filled the source by now; ReadBlock has refused a height
  // of 0, so the subtraction cannot wrap.
  if (lastRow != s.source.height - 1) return Fail(message, "set-up record with a bad last row");
  *setup = s;
  return true;
}

}  // namespace trav
