// The framework is a 32-bit x86 shared object of its own that exports its
// interface and hides everything else.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plavex/Plavex.h"

namespace {

int LocalFunction() { return 1; }

TEST(SharedObject, FrameworkIsA32BitSharedObjectWithHiddenInternals) {
  Dl_info info = {};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&PlavexDataConnect), &info), 0);
  ASSERT_NE(info.dli_fname, nullptr);
  const std::string path = info.dli_fname;
  EXPECT_NE(path.find("libplavex3.so"), std::string::npos) << path;

  // Not linked into the test program: the address belongs to another object.
  Dl_info self = {};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&LocalFunction), &self), 0);
  EXPECT_NE(info.dli_fbase, self.dli_fbase);

  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  unsigned char ident[EI_NIDENT];
  Elf32_Half type = 0, machine = 0;
  ASSERT_EQ(std::fread(ident, 1, sizeof ident, f), sizeof ident);
  ASSERT_EQ(std::fread(&type, sizeof type, 1, f), 1u);
  ASSERT_EQ(std::fread(&machine, sizeof machine, 1, f), 1u);
  std::fclose(f);
  EXPECT_EQ(ident[EI_MAG0], ELFMAG0);
  EXPECT_EQ(ident[EI_MAG1], ELFMAG1);
  EXPECT_EQ(ident[EI_CLASS], ELFCLASS32);
  EXPECT_EQ(ident[EI_DATA], ELFDATA2LSB);
  EXPECT_EQ(type, ET_DYN);
  EXPECT_EQ(machine, EM_386);

  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr) << dlerror();
  // The interface is exported ...
  EXPECT_NE(dlsym(handle, "_Z17PlavexDataConnectP17IPlavexDataSourceP22IPlavexDataDestination"), nullptr);
  EXPECT_NE(dlsym(handle, "_ZN14IPlavexManager13CreateManagerEPPS_RK10PlavexFilemll"), nullptr);
  // ... the framework's own classes are not.
  EXPECT_EQ(dlsym(handle, "_ZN12CPlavexGraph8InstanceEv"), nullptr);
  dlclose(handle);
}

}  // namespace
