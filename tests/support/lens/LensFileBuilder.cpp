/*
 * Turns four radial tables into the bytes of a lens record and stores bytes as a lens file. Tables
 * come from LensTablesFrom or PatternLensTables, pass through LensRecordBytes and go to
 * WriteLensFile, which takes the bytes as they are, so a test can alter them in between. Each
 * table must hold 4096 entries.
 */
#include "support/lens/LensFileBuilder.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace zrtest {

namespace {

const uint8_t kStateId[16] = {0x06, 0xd7, 0x42, 0xa0, 0x9b, 0xed, 0x4a, 0x3e,
                              0xa0, 0x19, 0x77, 0x2a, 0x0a, 0x9a, 0x76, 0x9c};
const int kEntries = 4096;

void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies the bit pattern, so the value survives exactly.
void PutDouble(std::vector<uint8_t>& out, double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  PutLe(out, u, 8);
}

}  // namespace

LensTables LensTablesFrom(const std::function<double(double)>& backward,
                          const std::function<double(double)>& forward) {
  LensTables t;
  for (int k = 0; k < 4; ++k) {
    t.t[k].resize(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      const double u = static_cast<double>(i) / (kEntries - 1);
      // Tables 0 and 1 share backward, 2 and 3 share forward; u reaches exactly 1 at the last
      // entry.
      t.t[k][i] = k < 2 ? backward(u) : forward(u);
    }
  }
  return t;
}

LensTables PatternLensTables() {
  LensTables t;
  for (int k = 0; k < 4; ++k) {
    t.t[k].resize(kEntries);
    // Two tables could only share a value if their indices differed by a multiple of 7, so a
    // swapped field shows up.
    for (int i = 0; i < kEntries; ++i) t.t[k][i] = (i * 7 + k * 13) / 4096.0 - 0.5;
  }
  return t;
}

// Version and length are written as given, not derived from the tables.
std::vector<uint8_t> LensRecordBytes(const LensTables& tables, const LensRecordOptions& options) {
  std::vector<uint8_t> out(kStateId, kStateId + 16);
  if (options.otherStateId) out[15] ^= 0xFF;
  PutLe(out, options.version, 2);
  PutLe(out, options.length, 4);
  out.push_back(options.model);
  for (int pair = 0; pair < 2; ++pair) {
    for (int i = 0; i < kEntries; ++i) {
      PutDouble(out, tables.t[2 * pair][i]);
      PutDouble(out, tables.t[2 * pair + 1][i]);
    }
  }
  return out;
}

std::string WriteLensFile(const std::string& commonFiles, const std::vector<uint8_t>& bytes) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(commonFiles) / "Zerin" / "Profiles";
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path file = folder / "Zr0080.lns";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream closes on return, before the caller uses the path.
  return file.string();
}

}  // namespace zrtest
