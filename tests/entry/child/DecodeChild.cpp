// One host process's whole road for one file, for the tests that run
// several hosts on one profile folder: start the library, open the file,
// optionally convert to the folder's sRGB profile (command 279, mode 1),
// deliver the whole image, close, stop. The pixels go to a file, or are
// compared with a file's.
//
// usage: zr_decode_child <image> (--write <out> | --compare <expected>) [--srgb] [--hold]
//   --hold  after the open, print "opened" and wait for a line on stdin
// Exit codes: 0 done (and equal), 1 usage, 2 a command failed, 3 other
// pixels than expected.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zrwin/zrabi.h"

extern "C" int ZR_STDCALL Zrfl_Entry(int command, uint32_t* block);

namespace {

struct Options {
  std::string image, out, expected;
  bool srgb = false, hold = false;
};

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--write" && i + 1 < argc) {
      o->out = argv[++i];
    } else if (a == "--compare" && i + 1 < argc) {
      o->expected = argv[++i];
    } else if (a == "--srgb") {
      o->srgb = true;
    } else if (a == "--hold") {
      o->hold = true;
    } else if (o->image.empty() && a[0] != '-') {
      o->image = a;
    } else {
      return false;
    }
  }
  return !o->image.empty() && (o->out.empty() != o->expected.empty());
}

int Fail(const char* what, int result) {
  std::fprintf(stderr, "zr_decode_child: %s answered %d\n", what, result);
  return 2;
}

int Run(const Options& o) {
  std::vector<uint32_t> start(4 + 65, 0);
  start[0] = static_cast<uint32_t>(start.size() * 4);
  start[1] = 0x04000000u;
  start[2] = 64u << 20;
  int r = Zrfl_Entry(1, start.data());
  if (r != 0) return Fail("start", r);
  uint32_t open[5] = {20, 0, 1, ZrPtrToWord(o.image.c_str()), 0};
  if ((r = Zrfl_Entry(3, open)) != 0) return Fail("open", r);
  const uint32_t handle = open[1];
  if (o.srgb) {
    const char* common = std::getenv("ZRFL_COMMON_FILES_DIR");
    const std::string profile = std::string(common ? common : "") + "/Zerin/Profiles/ZRsRGB.icm";
    std::vector<uint32_t> record(68, 0);
    record[0] = 272;
    record[1] = 1;
    std::strncpy(reinterpret_cast<char*>(&record[2]), profile.c_str(), 259);
    uint32_t set[4] = {16, handle, 257, ZrPtrToWord(record.data())};
    if ((r = Zrfl_Entry(279, set)) != 0) return Fail("colour options", r);
  }
  if (o.hold) {
    std::printf("opened\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return Fail("hold", -1);
  }
  uint32_t describe[10] = {40, handle};
  if ((r = Zrfl_Entry(17, describe)) != 0) return Fail("describe", r);
  const uint32_t width = describe[3], height = describe[4];
  uint32_t size[11] = {44, handle, 0, 0, 0, width, height, 0, 0, 0, 0};
  if ((r = Zrfl_Entry(18, size)) != 0) return Fail("buffer size", r);
  std::vector<uint8_t> pixels(size[7]);
  uint32_t decode[11] = {44, handle, 0, 0, 0, width, height, 0, ZrPtrToWord(pixels.data()), 0, 0};
  if ((r = Zrfl_Entry(18, decode)) != 0) return Fail("decode", r);
  if (decode[7] != pixels.size()) return Fail("decode's byte count", static_cast<int>(decode[7]));
  uint32_t close[2] = {8, handle};
  if ((r = Zrfl_Entry(4, close)) != 0) return Fail("close", r);
  uint32_t stop[2] = {8, 0};
  Zrfl_Entry(2, stop);

  if (!o.out.empty()) {
    std::ofstream out(o.out, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return out ? 0 : Fail("writing the output", -1);
  }
  std::ifstream in(o.expected, std::ios::binary);
  const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (expected == pixels) return 0;
  size_t differ = 0;
  for (size_t i = 0; i < pixels.size() && i < expected.size(); ++i) differ += pixels[i] != expected[i];
  std::fprintf(stderr, "zr_decode_child: %s: %zu of %zu bytes differ (%zu expected)\n", o.image.c_str(), differ,
               pixels.size(), expected.size());
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: zr_decode_child <image> (--write <out> | --compare <expected>) [--srgb] [--hold]\n");
    return 1;
  }
  return Run(o);
}
