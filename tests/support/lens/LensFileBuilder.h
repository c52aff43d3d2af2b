// Lens records and lens files for tests: four radial tables of 4096 doubles
// in the record's byte form, written as the profile folder's lens file.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zrtest {

struct LensTables {
  std::array<std::vector<double>, 4> t;  // t0, t1, t2, t3
};

// Every table from one function of the radius fraction i / 4095.
LensTables LensTablesFrom(const std::function<double(double)>& backward,
                          const std::function<double(double)>& forward);
// t[k][i] = (i * 7 + k * 13) / 4096.0 - 0.5: distinct values in every field.
LensTables PatternLensTables();

struct LensRecordOptions {
  uint8_t model = 128;
  uint16_t version = 2;
  uint32_t length = 131077;
  bool otherStateId = false;
};

// The lens record: state id, version, length, model id, then (t0, t1) and
// (t2, t3) interleaved, little-endian.
std::vector<uint8_t> LensRecordBytes(const LensTables& tables, const LensRecordOptions& options = {});

// Writes bytes as "Zerin/Profiles/Zr0080.lns" under commonFiles (a native
// folder, created when missing) and returns the file's native path.
std::string WriteLensFile(const std::string& commonFiles, const std::vector<uint8_t>& bytes);

}  // namespace zrtest
