// A fresh folder under the temporary folder, removed with its files when the
// object goes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's native path, without a trailing separator.
  const std::string& Path() const { return m_path; }
  // Native path of a file or sub-folder name (with '/' separators inside).
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  // Writes a file (creating sub-folders) and returns its native path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  bool Exists(const std::string& name) const;
  std::vector<uint8_t> Read(const std::string& name) const;
  // The names of the files directly inside folder (relative to this folder).
  std::vector<std::string> List(const std::string& folder = "") const;

 private:
  std::string m_path;
};

// A pattern of n bytes where byte i is (i * 7 + 3) & 0xFF.
std::vector<uint8_t> PatternBytes(uint32_t n);

}  // namespace zrtest
