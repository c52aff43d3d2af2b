// The library is a 32-bit x86 shared object that exports its C entry and the
// exported classes, and hides its internals and its static platform layer.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

const std::string kModule = std::string(ZR_TEST_BIN_DIR) + "/libZrFileLib.so";

TEST(Module, IsA32BitX86SharedObject) {
  FILE* f = std::fopen(kModule.c_str(), "rb");
  ASSERT_NE(f, nullptr) << kModule;
  unsigned char ident[EI_NIDENT];
  Elf32_Half type = 0, machine = 0;
  ASSERT_EQ(std::fread(ident, 1, sizeof ident, f), sizeof ident);
  ASSERT_EQ(std::fread(&type, sizeof type, 1, f), 1u);
  ASSERT_EQ(std::fread(&machine, sizeof machine, 1, f), 1u);
  std::fclose(f);
  EXPECT_EQ(ident[EI_CLASS], ELFCLASS32);
  EXPECT_EQ(ident[EI_DATA], ELFDATA2LSB);
  EXPECT_EQ(type, ET_DYN);
  EXPECT_EQ(machine, EM_386);
}

TEST(Module, ExportsTheEntryAndHidesInternals) {
  void* handle = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_NE(dlsym(handle, "Zrfl_Entry"), nullptr);
  // An exported datum of the timing classes.
  EXPECT_NE(dlsym(handle, "quiroChrono"), nullptr);
  // Internal functions of the library and of the static Win32 stand-in stay
  // inside the module.
  EXPECT_EQ(dlsym(handle, "_Z14MapPlavexErrorll"), nullptr);
  EXPECT_EQ(dlsym(handle, "_Z12GetTempPathAjPc"), nullptr);
  dlclose(handle);
}

}  // namespace
