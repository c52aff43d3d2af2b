// The compact cameras' raw files through the C entry: the library never
// links the signal-processing module, loads it for a conversion and lets it
// go with the last raw source.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The DT_NEEDED names of a loaded object.
std::vector<std::string> NeededOf(void* handle) {
  std::vector<std::string> names;
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld) return names;
  const char* strings = nullptr;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
  }
  if (!strings) return names;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_NEEDED) names.emplace_back(strings + d->d_un.d_val);
  }
  return names;
}

TEST(CompactRawEntry, TheLibraryDoesNotLinkTheSignalProcessingModule) {
  void* module = dlopen(ZR_TEST_BIN_DIR "/libZrFileLib.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  const std::vector<std::string> needed = NeededOf(module);
  ASSERT_FALSE(needed.empty());
  for (const std::string& n : needed) EXPECT_EQ(n.find("sig_proc"), std::string::npos) << n;
  // The framework stand-in is linked, as a check that the names are read.
  bool framework = false;
  for (const std::string& n : needed) framework = framework || n.find("plavex3") != std::string::npos;
  EXPECT_TRUE(framework);
  dlclose(module);
}

}  // namespace
