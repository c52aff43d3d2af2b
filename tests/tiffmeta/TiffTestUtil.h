// Helpers of the directory tests: a memory stream over a byte vector, a
// fresh metadata store, and typed reads from it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"

namespace tifftest {

// data is declared before stream, so it is built first and destroyed last, and the pointer given
// to SetBuffer stays valid while stream lives. It must not be resized after construction. spare
// appends zero bytes: two bytes with spare 6 make a stream of eight.
struct MemFile {
  explicit MemFile(std::vector<uint8_t> bytes, uint32_t spare = 0) : data(std::move(bytes)) {
    data.resize(data.size() + spare, 0);
    stream.SetBuffer(data.data(), static_cast<uint32_t>(data.size()));
    IPlavexError* err = stream.Open(IZrByteStream::kModeRead);
    if (err) err->Release();
  }
  std::vector<uint8_t> data;
  CZrMemoryStream stream;
};

struct Store {
  Store() { CZrImageInfo::Create(&info); }
  ~Store() { info->Release(); }
  CZrImageInfo* info = nullptr;
  CZrImageInfo* operator->() { return info; }
};

// Takes over err and releases it, so the caller must not use the pointer afterwards. Null, meaning
// success, gives 0.
inline long CodeOf(IPlavexError* err) {
  long code = err ? err->GetCode() : 0;
  if (err) err->Release();
  return code;
}

// Type 3 holds four-byte integers and sizes are in bytes, so a size of 12 gives three values. A
// failed read gives an empty vector.
inline std::vector<int32_t> Ints(CZrImageInfo* s, uint32_t key, uint32_t dir = 0) {
  uint32_t size = s->GetValueSize(key, dir);
  std::vector<int32_t> v(size / 4);
  IPlavexError* err = s->GetValue(key, 3, size, v.data(), dir);
  if (err) {
    err->Release();
    return {};
  }
  return v;
}

inline std::vector<double> Doubles(CZrImageInfo* s, uint32_t key) {
  uint32_t size = s->GetValueSize(key, 0);
  std::vector<double> v(size / 8);
  IPlavexError* err = s->GetValue(key, 4, size, v.data(), 0);
  if (err) {
    err->Release();
    return {};
  }
  return v;
}

// Asks for the value under its own stored type, so a value of another type can be compared byte by
// byte.
inline std::vector<uint8_t> Bytes(CZrImageInfo* s, uint32_t key, uint32_t dir = 0) {
  uint32_t size = s->GetValueSize(key, dir);
  std::vector<uint8_t> v(size);
  IPlavexError* err = s->GetValue(key, s->GetValueType(key, dir), size, v.data(), dir);
  if (err) {
    err->Release();
    return {};
  }
  return v;
}

// Cuts at the first zero byte, or keeps all bytes when there is none.
inline std::string Text(CZrImageInfo* s, uint32_t key) {
  std::vector<uint8_t> b = Bytes(s, key);
  return std::string(b.begin(), std::find(b.begin(), b.end(), 0));
}

// The size counts the terminating zero, so "AB" is stored as three bytes. A failed ASSERT_EQ
// leaves only this helper; the calling test goes on.
inline void SetText(CZrImageInfo* s, uint32_t key, const std::string& text) {
  ASSERT_EQ(nullptr, s->DeclareKey(key));
  ASSERT_EQ(nullptr, s->SetValue(key, 2, static_cast<uint32_t>(text.size() + 1), text.c_str(), 0));
}

inline void SetInts(CZrImageInfo* s, uint32_t key, const std::vector<int32_t>& v) {
  ASSERT_EQ(nullptr, s->DeclareKey(key));
  ASSERT_EQ(nullptr, s->SetValue(key, 3, static_cast<uint32_t>(v.size() * 4), v.data(), 0));
}

inline void SetRecord(CZrImageInfo* s, uint32_t key, uint32_t type, const void* data, uint32_t size) {
  ASSERT_EQ(nullptr, s->DeclareKey(key));
  ASSERT_EQ(nullptr, s->SetValue(key, type, size, data, 0));
}

}  // namespace tifftest
