/*
 * Code turns a returned error into a number and releases it, and the builder helpers pass their
 * calls through it, so callers have no error object to free. Failures come back as an empty string
 * or vector, which callers must check before indexing.
 */
#include "RawProfileTestSupport.h"

#include <cstdio>

namespace rawtest {

ZrRawProfileParams Params(std::initializer_list<Field> fields) {
  ZrRawProfileParams p;
  for (const Field& f : fields) p.Set(f.word, f.value);
  return p;
}

long Code(IPlavexError* err) {
  if (!err) return 0;
  const long code = err->GetCode();
  err->Release();
  return code;
}

std::string FileName(const CZrRawProfileBuilder& builder) {
  char name[260];
  if (Code(builder.GetFileName(name, sizeof name)) != 0) return "";
  return name;
}

std::vector<uint8_t> BuildProfile(CZrRawProfileBuilder& builder) {
  if (Code(builder.Build()) != 0) return {};
  // The size is asked for only after Build has succeeded, and Write is given the same size as its
  // room.
  std::vector<uint8_t> bytes(builder.GetSize());
  if (Code(builder.Write(bytes.data(), static_cast<long>(bytes.size()))) != 0) return {};
  return bytes;
}

std::vector<uint8_t> BuildProfile(const ZrRawProfileParams& params) {
  CZrRawProfileBuilder builder(&params);
  return BuildProfile(builder);
}

std::string ProfileFolder() { return std::string(ZR_TEST_COMMON_FILES_DIR) + "/Zerin/Profiles"; }

std::string ProfileFile(const std::string& name) { return ProfileFolder() + "/" + name; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

// There is no bounds check: at + 4 must not exceed the size. Bytes 00 01 02 03 give 0x00010203.
// The cast comes before the shift because a byte of 0x80 or more would overflow int.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

uint16_t Be16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

BuildFolderEnv::BuildFolderEnv() : m_env("ZRFL_COMMON_FILES_DIR", ZR_TEST_COMMON_FILES_DIR) {}

}  // namespace rawtest
