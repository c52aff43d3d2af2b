/*
 * Makes mosaics and processing records for the signal-processing module and runs its conversion
 * through dlopen. ConvertWithModule loads and releases the module on each call, and ModuleMapped
 * tells whether it is still mapped.
 */
#include "support/raw/CompactMosaic.h"

#include <dlfcn.h>

#include <fstream>
#include <string>

#include "sigproc/SigProc.h"

namespace compacttest {

std::vector<uint8_t> ComplementaryPattern() { return {0, 2, 0, 2, 5, 3, 1, 4}; }

// Samples other than green are sums of two colours and are cut to 16 bits, so a pair must not
// exceed 65535: 40000 + 30000 would become 4464.
std::vector<uint16_t> MosaicFromField(long width, long height, const RgbField& field) {
  std::vector<uint16_t> m(static_cast<size_t>(width) * height);
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      const std::array<uint16_t, 3> c = field(x, y);
      uint32_t v;
      if ((y & 1) == 0) {
        v = (x & 1) == 0 ? c[0] + c[1] : c[1] + c[2];  // yellow, cyan
      } else {
        v = (x & 1) == 0 ? c[1] : c[0] + c[2];  // green, magenta
      }
      m[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(v);
    }
  }
  return m;
}

std::vector<uint8_t> ProcessingRecord(uint32_t size, uint16_t blue, uint16_t red) {
  std::vector<uint8_t> r(size);
  // Neighbouring filler bytes differ, so a read from a wrong offset tends to show.
  for (uint32_t i = 0; i < size; ++i) r[i] = static_cast<uint8_t>(i * 37 + 11);
  static const uint32_t kBlue[8] = {296, 332, 336, 340, 344, 348, 352, 356};
  for (uint32_t b : kBlue) {
    // Skips a place whose four bytes don't fit: a size of 300 takes the one at 296 only.
    if (b + 3 >= size) continue;
    r[b] = static_cast<uint8_t>(blue);
    r[b + 1] = static_cast<uint8_t>(blue >> 8);
    r[b + 2] = static_cast<uint8_t>(red);
    r[b + 3] = static_cast<uint8_t>(red >> 8);
  }
  return r;
}

std::vector<uint8_t> RecordInFileOrder(const std::vector<uint8_t>& record) {
  std::vector<uint8_t> f(record.size());
  // Reverses whole groups of four: 1 2 3 4 becomes 4 3 2 1. Leftover bytes at the end stay 0.
  for (size_t i = 0; i + 3 < record.size(); i += 4) {
    for (size_t k = 0; k < 4; ++k) f[i + k] = record[i + 3 - k];
  }
  return f;
}

// The result is empty when the module or its entry can't be found, the conversion isn't done or
// the mosaic is too small. *result is set only if the entry ran.
std::vector<uint16_t> ConvertWithModule(const std::vector<uint16_t>& mosaic, long width, long height,
                                        const uint32_t p[6], const std::vector<uint8_t>& record,
                                        int32_t* result) {
  std::vector<uint16_t> out;
  void* module = dlopen(ZR_TEST_BIN_DIR "/libsig_proc.so", RTLD_NOW | RTLD_LOCAL);
  if (!module) return out;
  auto entry = reinterpret_cast<SigProcEntry>(dlsym(module, SIGPROC_ENTRY_NAME));
  if (entry) {
    // A mosaic too small to convert gets a token buffer: the module must
    // refuse it without writing.
    const bool fits = width > 16 && height > 4;
    // The output loses 16 columns and 4 rows and has three values a pixel: 64 x 28 gives 48 * 24 *
    // 3 = 3456.
    out.resize(fits ? static_cast<size_t>(width - 16) * (height - 4) * 3 : 3);
    const int32_t r = entry(mosaic.data(), static_cast<int32_t>(height - 1), static_cast<int32_t>(width), p[0],
                            p[1], p[2], p[3], p[4], p[5], record.data(), nullptr, nullptr, out.data());
    if (result) *result = r;
    if (r != kSigProcDone || !fits) out.clear();
  }
  dlclose(module);
  return out;
}

// Relies on Linux's /proc; if the list can't be read, the answer is false.
bool ModuleMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libsig_proc.so") != std::string::npos) return true;
  }
  return false;
}

}  // namespace compacttest
