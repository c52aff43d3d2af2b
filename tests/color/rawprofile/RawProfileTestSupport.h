// Helpers of the camera-profile builder tests: parameter records by field,
// built profiles, error codes, the profile folder and big-endian reads.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "color/rawprofile/CZrRawProfileBuilder.h"
#include "color/rawprofile/ZrRawProfileParams.h"
#include "support/filelib/ScopedEnv.h"

namespace rawtest {

using W = ZrRawProfileParams;

struct Field {
  ZrRawProfileParams::Word word;
  uint32_t value;
};

// A record with the given words set and all others 0.
ZrRawProfileParams Params(std::initializer_list<Field> fields);

// The code of an error (0 for none); the error is released.
long Code(IPlavexError* err);

// The builder's file name, or "" when GetFileName fails.
std::string FileName(const CZrRawProfileBuilder& builder);

// Build and Write; empty when either fails.
std::vector<uint8_t> BuildProfile(CZrRawProfileBuilder& builder);
std::vector<uint8_t> BuildProfile(const ZrRawProfileParams& params);

// The build's profile folder (without the trailing separator) and a file
// in it.
std::string ProfileFolder();
std::string ProfileFile(const std::string& name);
std::vector<uint8_t> ReadFile(const std::string& path);

uint32_t Be32(const std::vector<uint8_t>& b, size_t at);
uint16_t Be16(const std::vector<uint8_t>& b, size_t at);

// Points the registry's common-files value at the build's folder for the
// life of the object.
class BuildFolderEnv {
 public:
  BuildFolderEnv();

 private:
  zrtest::ScopedEnv m_env;
};

}  // namespace rawtest
