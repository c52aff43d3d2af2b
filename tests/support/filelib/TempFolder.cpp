/*
 * Creates a uniquely named folder and reads, writes and lists files by names relative to it. The
 * constructor sets the path that every other method builds on, and the destructor deletes the
 * whole tree.
 */
#include "support/filelib/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zrtest {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zrtest_XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable buffer ending in NUL.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  // On failure the path stays empty, and the destructor then deletes nothing.
  if (mkdtemp(buf.data())) m_path = buf.data();
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!m_path.empty()) fs::remove_all(m_path, ec);
}

std::string TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string path = File(name);
  std::error_code ec;
  // An output stream does not create missing folders.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

bool TempFolder::Exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(File(name), ec);
}

std::vector<uint8_t> TempFolder::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  // A missing file reads as empty, just like a file of zero bytes; Exists tells them apart.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TempFolder::List(const std::string& folder) const {
  std::vector<std::string> names;
  std::error_code ec;
  // The order is unspecified, and sub-folders are listed too.
  for (const auto& e : fs::directory_iterator(folder.empty() ? m_path : File(folder), ec)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

std::vector<uint8_t> PatternBytes(uint32_t n) {
  std::vector<uint8_t> v(n);
  // The byte wraps: index 36 gives 255 and index 37 gives 6.
  for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

}  // namespace zrtest
