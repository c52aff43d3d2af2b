// Writes the lens file of the 10.5 mm fisheye (lens model 128):
// lensgen <profile folder>.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "FisheyeTables.h"

namespace fs = std::filesystem;

namespace {

const uint8_t kStateId[16] = {0x06, 0xd7, 0x42, 0xa0, 0x9b, 0xed, 0x4a, 0x3e,
                              0xa0, 0x19, 0x77, 0x2a, 0x0a, 0x9a, 0x76, 0x9c};

void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutDouble(std::vector<uint8_t>& out, double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  PutLe(out, u, 8);
}

// The lens record: id, version 2, the length from the length field on,
// the model id, then the pairs (t0, t1) and (t2, t3) interleaved.
std::vector<uint8_t> LensRecord(const lensgen::FisheyeTables& t) {
  std::vector<uint8_t> out(kStateId, kStateId + 16);
  PutLe(out, 2, 2);
  PutLe(out, 4 + 1 + 4 * 4096 * 8, 4);
  out.push_back(128);
  for (size_t i = 0; i < t.t0.size(); ++i) {
    PutDouble(out, t.t0[i]);
    PutDouble(out, t.t1[i]);
  }
  for (size_t i = 0; i < t.t2.size(); ++i) {
    PutDouble(out, t.t2[i]);
    PutDouble(out, t.t3[i]);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <profile folder>\n", argv[0]);
    return 2;
  }
  try {
    const fs::path folder(argv[1]);
    fs::create_directories(folder);
    const std::vector<uint8_t> bytes = LensRecord(lensgen::MakeFisheyeTables());
    // Written beside the target and renamed, so a reader never sees half a file.
    const fs::path target = folder / "Zr0080.lns";
    const fs::path temp = folder / "Zr0080.lns.tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    fs::rename(temp, target);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lensgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
