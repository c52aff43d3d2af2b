// The host's whole road through Zrfl_Entry on one file given from memory:
// open, file kind, image information, every property with a buffer of
// exactly the announced size and one a byte short, the host information
// table likewise, every embedded image (measured, decoded, turned and
// decoded again), and the main image at 1/8 and 1/1 while it stays below a
// size cap; then close. Every parameter block and host buffer lies between
// guard words that the address sanitizer watches, and each is checked
// after the call.
#include <sanitizer/asan_interface.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "support/filelib/StartBlock.h"
#include "zrwin/zrabi.h"

extern "C" int ZR_STDCALL Zrfl_Entry(int command, uint32_t* block);

namespace {

// Pixels the main image may have to be decoded whole at 1/1, and at 1/8
// (counted before scaling); embedded images are decoded below the first.
const uint64_t kFullPixelCap = 512 * 512;
const uint64_t kEighthPixelCap = 2048 * 2048;
// Host-information-table cells read per file.
const uint32_t kCellCap = 256;

// A host block of bytes between guards: the guards are poisoned while the
// library runs (any touch is a report) and must hold their pattern after.
class Guarded {
 public:
  enum : size_t { kGuard = 32 };
  enum : uint8_t { kPattern = 0xA5 };
  explicit Guarded(size_t bytes) : m_size(bytes), m_all(new uint8_t[bytes + 2 * kGuard]) {
    std::memset(m_all, kPattern, kGuard);
    std::memset(m_all + kGuard, 0, bytes);
    std::memset(m_all + kGuard + bytes, kPattern, kGuard);
    ASAN_POISON_MEMORY_REGION(m_all, kGuard);
    ASAN_POISON_MEMORY_REGION(m_all + kGuard + bytes, kGuard);
  }
  ~Guarded() {
    Check();
    delete[] m_all;
  }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
  uint8_t* Bytes() { return m_all + kGuard; }
  size_t Size() const { return m_size; }
  void Check() {
    ASAN_UNPOISON_MEMORY_REGION(m_all, kGuard);
    ASAN_UNPOISON_MEMORY_REGION(m_all + kGuard + m_size, kGuard);
    for (size_t i = 0; i < kGuard; ++i) {
      ZRFUZZ_CHECK(m_all[i] == kPattern);
      ZRFUZZ_CHECK(m_all[kGuard + m_size + i] == kPattern);
    }
    ASAN_POISON_MEMORY_REGION(m_all, kGuard);
    ASAN_POISON_MEMORY_REGION(m_all + kGuard + m_size, kGuard);
  }

 private:
  size_t m_size;
  uint8_t* m_all;
};

// A parameter block of n words: word 0 its size, word 1 the handle.
class Block {
 public:
  Block(size_t words, uint32_t handle, std::initializer_list<uint32_t> rest = {})
      : m_words(words), m_bytes(words * 4) {
    Word(0) = static_cast<uint32_t>(words * 4);
    if (words > 1) Word(1) = handle;
    size_t i = 2;
    for (uint32_t v : rest) Word(i++) = v;
  }
  uint32_t& Word(size_t i) { return reinterpret_cast<uint32_t*>(m_bytes.Bytes())[i]; }
  int Run(int command) {
    const int r = Zrfl_Entry(command, reinterpret_cast<uint32_t*>(m_bytes.Bytes()));
    m_bytes.Check();
    // The block's size word is the host's.
    ZRFUZZ_CHECK(Word(0) == m_words * 4);
    return r;
  }

 private:
  size_t m_words;
  Guarded m_bytes;
};

uint32_t PixelBytes(uint32_t channelCode, uint32_t bytesPerSample) {
  const uint32_t channels = channelCode == 2 ? 1 : (channelCode == 4 || channelCode == 0x22) ? 4 : 3;
  return channels * bytesPerSample;
}

int ZR_STDCALL Progress(uint32_t step, uint32_t total, uint32_t) {
  ZRFUZZ_CHECK(step <= total);
  return 0;
}

// Commands 18: the size query, then the whole w x h region into a buffer of
// exactly the announced size.
void DecodeMain(uint32_t h, uint32_t w, uint32_t ht) {
  Block q(11, h, {0, 0, 0, w, ht, 0, 0, 0, 0});
  if (q.Run(18) != 0) return;
  const uint32_t need = q.Word(7);
  if (need == 0 || need > (64u << 20)) return;
  Guarded buffer(need);
  Block d(11, h, {0, 0, 0, w, ht, 0, ZrPtrToWord(buffer.Bytes()),
                  ZrPtrToWord(reinterpret_cast<const void*>(&Progress)), 0});
  if (d.Run(18) == 0) ZRFUZZ_CHECK(d.Word(7) <= need);
}

void MainImage(uint32_t h) {
  Block info(10, h);
  if (info.Run(49) != 0) return;
  const uint64_t pixels = uint64_t(info.Word(3)) * info.Word(4);
  if (pixels == 0 || pixels > kEighthPixelCap) return;
  // 1/8: decode options (quality 4, scale 8, mode 2), the requested size.
  uint32_t options[5] = {20, 0, 4, 8, 2};
  Guarded record(sizeof options);
  std::memcpy(record.Bytes(), options, sizeof options);
  Block set(4, h, {1, ZrPtrToWord(record.Bytes())});
  if (set.Run(279) == 0) {
    const uint32_t w8 = info.Word(3) / 8 ? info.Word(3) / 8 : 1, h8 = info.Word(4) / 8 ? info.Word(4) / 8 : 1;
    Block geometry(8, h, {0, w8, h8, 0, 0, 0});
    geometry.Run(273);
    Block describe(10, h);
    if (describe.Run(17) == 0 && uint64_t(describe.Word(3)) * describe.Word(4) <= kFullPixelCap)
      DecodeMain(h, describe.Word(3), describe.Word(4));
  }
  if (pixels > kFullPixelCap) return;
  // 1/1, turned by the file's own orientation.
  options[3] = 1;
  std::memcpy(record.Bytes(), options, sizeof options);
  Block reset(4, h, {1, ZrPtrToWord(record.Bytes())});
  if (reset.Run(279) != 0) return;
  Block geometry(8, h, {0, 0, 0, 0, 0, 0});
  geometry.Run(273);
  Block describe(10, h);
  if (describe.Run(17) != 0) return;
  DecodeMain(h, describe.Word(3), describe.Word(4));
}

void EmbeddedImages(uint32_t h, uint32_t orientation) {
  Block count(3, h);
  if (count.Run(37) != 0) return;
  const uint32_t n = count.Word(2);
  for (uint32_t i = 0; i <= n + 1 && i < 8; ++i) {
    for (int pass = 0; pass < 2; ++pass) {
      Block info(8, h, {i});
      if (info.Run(33) != 0) break;
      const uint32_t w = info.Word(3), ht = info.Word(4);
      const uint64_t bytes = uint64_t(w) * ht * PixelBytes(info.Word(6), info.Word(5));
      if (bytes == 0 || uint64_t(w) * ht > kFullPixelCap) break;
      Guarded buffer(static_cast<size_t>(bytes));
      Block decode(9, h, {i, 0, 0, w, ht, 0, ZrPtrToWord(buffer.Bytes())});
      if (decode.Run(34) == 0) ZRFUZZ_CHECK(decode.Word(7) <= bytes);
      if (pass == 1) break;
      // Half the size, turned.
      Block geometry(8, h, {i, w / 2 ? w / 2 : 1, ht / 2 ? ht / 2 : 1, 0, 0, orientation});
      if (geometry.Run(289) != 0) break;
    }
  }
}

void Properties(uint32_t h) {
  Block count(4, h, {0, 0});
  if (count.Run(81) != 0) return;
  const uint32_t n = count.Word(2);
  if (n == 0 || n > 4096) return;
  Guarded ids(n * 4);
  Block list(4, h, {0, ZrPtrToWord(ids.Bytes())});
  if (list.Run(81) != 0) return;
  ZRFUZZ_CHECK(list.Word(2) <= n);
  std::vector<uint32_t> all(list.Word(2));
  if (!all.empty()) std::memcpy(all.data(), ids.Bytes(), all.size() * 4);
  all.push_back(34675);  // the embedded profile, listed or not
  for (uint32_t id : all) {
    Block query(7, h, {id, 0, 0, 0, 0});
    if (query.Run(82) != 0) continue;
    const uint32_t size = query.Word(5);
    if (size == 0 || size > (16u << 20)) continue;
    for (uint32_t s : {size, size - 1}) {
      Guarded buffer(s);
      Block read(7, h, {id, 0, 0, s, ZrPtrToWord(buffer.Bytes())});
      read.Run(82);
    }
  }
}

void HostTable(uint32_t h) {
  Block size(4, h, {0, 0});
  if (size.Run(65) != 0) return;
  const uint32_t rows = size.Word(2), columns = size.Word(3);
  uint32_t cells = 0;
  for (uint32_t r = 0; r < rows && cells < kCellCap; ++r) {
    for (uint32_t c = 0; c < columns && cells < kCellCap; ++c, ++cells) {
      Block query(7, h, {r, c, 0, 0, 0});
      if (query.Run(66) != 0) continue;
      const uint32_t bytes = query.Word(4);
      if (bytes == 0 || bytes > (1u << 20)) continue;
      for (uint32_t s : {bytes, bytes - 1}) {
        Guarded buffer(s);
        Block cell(7, h, {r, c, s, 0, ZrPtrToWord(buffer.Bytes())});
        cell.Run(66);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The profile folder of the fuzz build, and a folder of our own for the
  // library's cache file and the temporary profile copies that opening a
  // file may write; stopping the library at exit removes the cache file.
  setenv("ZRFL_COMMON_FILES_DIR", ZR_FUZZ_COMMON_FILES_DIR, 0);
  static char tmp[] = "/tmp/zrfuzz-entry-XXXXXX";
  if (mkdtemp(tmp)) setenv("TMPDIR", tmp, 1);
  zrtest::StartBlock start(zrtest::StartBlock::kVersion, 64u << 20);
  ZRFUZZ_CHECK(Zrfl_Entry(1, start.Data()) == 0);
  std::atexit([] {
    uint32_t stop[2] = {8, 0};
    Zrfl_Entry(2, stop);
    rmdir(tmp);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Guarded file(size);
  if (size) std::memcpy(file.Bytes(), data, size);
  Block open(5, 0, {4, ZrPtrToWord(file.Bytes()), static_cast<uint32_t>(size)});
  if (open.Run(3) != 0) {
    ZRFUZZ_CHECK(open.Word(1) == 0 || Block(2, open.Word(1)).Run(4) != 0);
    return 0;
  }
  const uint32_t h = open.Word(1);
  Block kind(3, h);
  kind.Run(5);
  Block info(10, h);
  info.Run(49);
  Properties(h);
  HostTable(h);
  EmbeddedImages(h, static_cast<uint32_t>(size % 8) + 1);
  MainImage(h);
  Block close(2, h);
  ZRFUZZ_CHECK(close.Run(4) == 0);
  return 0;
}
