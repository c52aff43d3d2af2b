// The parameter block of the library's start command: size, interface
// version, memory budget, manager location, then the cache-file path stored
// in the block itself.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zrwin/zrabi.h"

namespace zrtest {

class StartBlock {
 public:
  enum : uint32_t { kVersion = 0x04000000u, kPathBytes = 260 };

  explicit StartBlock(uint32_t version = kVersion, uint32_t budget = 0, void** manager = nullptr)
      : m_words(4 + kPathBytes / 4, 0) {
    m_words[0] = static_cast<uint32_t>(m_words.size() * 4);
    m_words[1] = version;
    m_words[2] = budget;
    m_words[3] = ZrPtrToWord(manager);
  }
  // Stores path bytes from word 4 on; with terminate false the 260 bytes
  // hold no NUL.
  void SetPath(const std::string& path, bool terminate = true) {
    char* p = reinterpret_cast<char*>(&m_words[4]);
    std::memset(p, 0, kPathBytes);
    std::memcpy(p, path.data(), path.size() < kPathBytes ? path.size() : kPathBytes);
    if (!terminate) {
      m_words.push_back(0x41414141u);  // bytes after the path area, no NUL either
      m_words.push_back(0);
    }
  }
  uint32_t* Data() { return m_words.data(); }
  uint32_t Budget() const { return m_words[2]; }

 private:
  std::vector<uint32_t> m_words;
};

}  // namespace zrtest
