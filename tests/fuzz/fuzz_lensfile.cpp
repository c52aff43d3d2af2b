// The lens-file reader on fuzzed lens files: the bytes as the profile
// folder's lens file, loaded through the lens criteria, and as a lens record
// read directly. A record that is taken writes itself back byte for byte
// (the length field aside, which is not checked when read).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devfilters/lens/CFisheyeFilter.h"
#include "support/lens/LensFileBuilder.h"

namespace {

// A profile folder of the process's own, named by the environment and
// removed at exit.
struct CommonFilesFolder {
  CommonFilesFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrfuzz_lens_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data())) path = buffer.data();
    setenv("ZRFL_COMMON_FILES_DIR", path.c_str(), 1);
  }
  ~CommonFilesFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

const std::string& CommonFiles() {
  static const CommonFilesFolder folder;
  return folder.path;
}

void CheckRoundTrip(CZrLensInformation& lens, const uint8_t* data, size_t size) {
  if (!lens.HasTables()) return;
  std::vector<uint8_t> out(static_cast<size_t>(lens.GetSize()));
  if (lens.Write(out.data(), static_cast<int32_t>(out.size())) != CZrLensInformation::kRecordSize) std::abort();
  if (size != out.size() || std::memcmp(out.data(), data, 18) != 0 ||
      std::memcmp(out.data() + 22, data + 22, size - 22) != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = CommonFiles();
  zrtest::WriteLensFile(folder, std::vector<uint8_t>(data, data + size));
  {
    CZrLensInformation::Holder holder;
    CFisheyeFilter::CLensCriteria criteria(128);
    if (IPlavexError* err = criteria.CreateLensInformation(holder)) err->Release();
    if (IPlavexError* err = criteria.ReadLensFile(holder)) err->Release();
    if (CZrLensInformation* lens = holder.Get()) {
      CheckRoundTrip(*lens, data, size);
      delete lens;
    }
  }
  CZrLensInformation direct;
  const int32_t taken = direct.Read(data, size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size));
  if (taken != 0 && taken != CZrLensInformation::kRecordSize) std::abort();
  CheckRoundTrip(direct, data, size);
  return 0;
}
