// The main of every test program. The library finds its profile folder
// through ZRFL_COMMON_FILES_DIR (its CommonFilesDir registry value), which
// ctest sets to the build's folder; a program run by hand without it takes
// the build's folder too, as the example host does. Where the variable then
// names no profile folder, every test fails with a message that says so
// instead of failing somewhere deep in a development.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

const char kVariable[] = "ZRFL_COMMON_FILES_DIR";

// The folder holds the profile folder with its standard sRGB profile.
bool HasProfileFolder(const std::string& common) {
  struct stat st;
  return stat((common + "/Zerin/Profiles/ZRsRGB.icm").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Fails the run before any test starts.
class NoProfileFolder : public testing::Environment {
 public:
  explicit NoProfileFolder(std::string message) : m_message(std::move(message)) {}
  void SetUp() override { FAIL() << m_message; }

 private:
  std::string m_message;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  const char* common = std::getenv(kVariable);
  if (!common || !*common) setenv(kVariable, ZR_TEST_COMMON_FILES_DIR, 1);
  const std::string folder = std::getenv(kVariable);
  if (!HasProfileFolder(folder)) {
    testing::AddGlobalTestEnvironment(new NoProfileFolder(
        std::string(kVariable) + " is " + folder + ", which holds no profile folder Zerin/Profiles/ with ZRsRGB.icm: set " +
        kVariable + " to the folder that holds it (the build makes it in <build>/CommonFiles)"));
  }
  return RUN_ALL_TESTS();
}
