// Writes the bundled sample picture.
// usage: mksample <output.jpg> [icc-profile]
// Without a profile argument the build's generated Adobe RGB profile is used.
#include <cstdio>
#include <string>
#include <vector>

#include "support/sample/MakeSample.h"

namespace {

// Appends to *out without clearing it, so a failed read can leave part of the file there. An empty
// file counts as success.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
  // fread gives 0 at the end of the file and on an error alike; ferror tells them apart.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: mksample <output.jpg> [icc-profile]\n");
    return 2;
  }
  const std::string profilePath =
      argc == 3 ? argv[2] : std::string(ZR_TEST_COMMON_FILES_DIR) + "/Zerin/Profiles/ZRAdobe.icm";
  std::vector<uint8_t> profile;
  if (!ReadFile(profilePath, &profile)) {
    std::fprintf(stderr, "mksample: cannot read the profile %s\n", profilePath.c_str());
    return 1;
  }
  const std::vector<uint8_t> jpeg = zrtest::MakeSampleJpeg(profile);
  if (jpeg.empty()) {
    std::fprintf(stderr, "mksample: encoding failed\n");
    return 1;
  }
  // Opening with "wb" truncates an existing picture, so this waits until the profile is read and
  // the encoding has succeeded.
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::fprintf(stderr, "mksample: cannot create %s\n", argv[1]);
    return 1;
  }
  bool ok = std::fwrite(jpeg.data(), 1, jpeg.size(), f) == jpeg.size();
  // fclose stands first so that it runs even after a short write. Its result counts because
  // buffered bytes may reach the file only here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "mksample: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("mksample: wrote %s (%zu bytes)\n", argv[1], jpeg.size());
  return 0;
}
