#include "filelib/core/CZrStdioFile.h"

#include <string>

#include "zrwin/zrcrt.h"

int CZrStdioFile::Open(const char* path, int32_t flags) {
  if (m_file) return 5;
  std::string mode;
  bool creates = (flags & (kCreate | kTruncate)) != 0;
  switch (flags & 3) {
    case kRead: mode = creates ? "w" : "r"; break;
    case kWrite: mode = "w"; break;
    case kReadWrite: mode = creates ? "w+" : "r+"; break;
    default: return 9;
  }
  if (flags & kText) mode += "t";
  if (flags & kBinary) mode += "b";
  m_file = zrwin::fopen(path, mode.c_str());
  return m_file ? 0 : 9;
}

int CZrStdioFile::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  return 0;
}

int CZrStdioFile::Read(void* buffer, uint32_t count) {
  if (!m_file) return 8;
  return std::fread(buffer, 1, count, m_file) == count ? 0 : 8;
}

int CZrStdioFile::Write(const void* buffer, uint32_t count) {
  if (!m_file) return 8;
  return std::fwrite(buffer, 1, count, m_file) == count ? 0 : 8;
}

int CZrStdioFile::Seek(int32_t offset, int32_t origin) {
  if (!m_file) return 8;
  return std::fseek(m_file, offset, origin) == 0 ? 0 : 8;
}

int CZrStdioFile::SeekToBegin() {
  if (!m_file) return -1;
  return std::fseek(m_file, 0, SEEK_SET);
}

int CZrStdioFile::SeekToEnd() {
  if (!m_file) return -1;
  return std::fseek(m_file, 0, SEEK_END);
}

int32_t CZrStdioFile::GetLength() {
  if (SeekToEnd() != 0) return -1;
  return GetPosition();
}

int32_t CZrStdioFile::GetPosition() {
  if (!m_file) return -1;
  return static_cast<int32_t>(std::ftell(m_file));
}
