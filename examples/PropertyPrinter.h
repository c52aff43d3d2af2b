// Reads every property of an open file (commands 81 and 82) and prints each
// with its name and its value formatted by its value type.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace zrview {

class PropertyPrinter {
 public:
  explicit PropertyPrinter(FILE* out) : m_out(out) {}
  // Returns the result of the listing; a property that cannot be read is
  // printed with its result and the listing goes on.
  int PrintAll(uint32_t handle);

  static const char* Name(uint32_t id);

 private:
  std::string ReadValue(uint32_t handle, uint32_t id, int* rc);
  FILE* m_out;
};

}  // namespace zrview
