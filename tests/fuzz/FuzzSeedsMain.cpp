// Writes the seeds of every fuzz target (or of the targets named) into
// <corpus>/<name>/seed-NNNN, one file per seed, after removing what an
// earlier run wrote there.
//
// usage: zrfuzz_seeds <corpus-folder> [name...]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fuzz/FuzzSeedTable.h"

namespace fs = std::filesystem;

namespace {

// Walks the seed table and rewrites one corpus folder per selected target. Wanted filters by the
// command line, where no names selects everything and a name may carry the fuzz_ prefix.
// WriteSeeds clears old seeds and writes new ones, and its failures are gathered into the exit
// code without stopping the other targets.
bool Wanted(const char* name, int argc, char** argv) {
  if (argc <= 2) return true;
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0 || (std::strncmp(argv[i], "fuzz_", 5) == 0 && std::strcmp(argv[i] + 5, name) == 0))
      return true;
  return false;
}

bool WriteSeeds(const fs::path& folder, const zrfuzz::SeedSource& source) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "zrfuzz_seeds: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
    return false;
  }
  // Only names beginning with seed- are removed, so other corpus files stay. This precedes the
  // null check below, so a target without a seeds function is cleared too.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind("seed-", 0) == 0) fs::remove(e.path(), ec);
  if (!source.seeds) {
    std::printf("%-24s no seeds function: empty corpus\n", source.name);
    return true;
  }
  const std::vector<std::vector<uint8_t>> seeds = source.seeds();
  size_t bytes = 0;
  for (size_t i = 0; i < seeds.size(); ++i) {
    char name[32];
    // Index 7 becomes seed-0007; four digits is a minimum width, not a limit.
    std::snprintf(name, sizeof name, "seed-%04zu", i);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    // Also catches a failed open, which leaves the stream in a failed state.
    if (!out) {
      std::fprintf(stderr, "zrfuzz_seeds: cannot write %s\n", (folder / name).c_str());
      return false;
    }
    bytes += seeds[i].size();
  }
  std::printf("%-24s %zu seeds, %zu bytes\n", source.name, seeds.size(), bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zrfuzz_seeds <corpus-folder> [name...]\n");
    return 2;
  }
  const fs::path corpus = argv[1];
  bool ok = true;
  int matched = 0;
  for (const zrfuzz::SeedSource* s = zrfuzz::kSeedSources; s->name; ++s) {
    if (!Wanted(s->name, argc, argv)) continue;
    ++matched;
    // The call stands left of && so that an earlier failure does not skip it.
    ok = WriteSeeds(corpus / s->name, *s) && ok;
  }
  // Checked after the loop, so the recognised targets are already written when this fails.
  if (argc > 2 && matched != argc - 2) {
    std::fprintf(stderr, "zrfuzz_seeds: unknown target name among the arguments\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
