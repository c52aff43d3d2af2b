#include "filelib/core/ZrInfoKeyTable.h"

#include <algorithm>
#include <vector>

namespace {

struct Group {
  ZrHolderKind kind;
  uint32_t type;
  std::vector<uint32_t> keys;  // single keys; ranges are spelt out
};

std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
  std::vector<uint32_t> v;
  for (uint32_t k = first; k <= last; ++k) v.push_back(k);
  return v;
}

std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

std::vector<ZrInfoKeyEntry> BuildTable() {
  const std::vector<Group> groups = {
      {ZrHolderKind::kBlob, 1,
       {0x0002, 0x8828, 0x9000, 0x9101, 0x9216, 0x927C, 0xA000, 0xA20C, 0xA300, 0xA301, 0xA302,
        0x80001, 0x80096, 0x8009E, 0x80E01, 0x80E0B}},
      {ZrHolderKind::kBlob, 2,
       Join({{0x0001, 0x010E, 0x010F, 0x0110, 0x0131, 0x0132, 0x013B, 0x8298, 0x8824, 0x9003,
              0x9004},
             Range(0x9290, 0x9292),
             {0xA004},
             Range(0x40001, 0x40004),
             Range(0x41002, 0x41003),
             {0x800A0, 0x80E09, 0x90040, 0x90100, 0x30000, 0x30005},
             Range(0x30008, 0x3000A),
             {0x3000C, 0x3000E, 0x30010, 0x30012, 0x30013, 0x30015, 0x30017, 0x30019}})},
      {ZrHolderKind::kInt, 3,
       Join({{0x0102, 0x0106, 0x0112, 0x0214, 0x8822, 0x8827, 0x9207, 0x9208, 0x9209, 0xA001,
              0xA002, 0xA003, 0xA210, 0xA214, 0xA217, 0x10000, 0x10001, 0x10002, 0x10004,
              0x80003, 0x80004},
             Range(0x80006, 0x80009),
             {0x8000B, 0x8000F, 0x80014},
             Range(0x80080, 0x80082),
             {0x8008A, 0x8008D, 0x8008F, 0x80090},
             Range(0x80092, 0x80095),
             {0x80099, 0x8009C, 0x8009D},
             Range(0x800A5, 0x800A7),
             {0x80E05, 0x80E07, 0x90002, 0x90041, 0x90060},
             Range(0x90200, 0x90202),
             {0x30001, 0x30003}})},
      {ZrHolderKind::kDouble, 4,
       {0x829A, 0x829D, 0x9102, 0x9202, 0x9203, 0x9205, 0x9206, 0x920A, 0xA20B, 0xA20E, 0xA20F,
        0xA215, 0x10003, 0x10005, 0x8000A, 0x8000C, 0x80085, 0x80086, 0x8008E, 0x8009A, 0x80E06,
        0x90050, 0x90051, 0x30002, 0x30004, 0x30006, 0x30007, 0x3000B, 0x3000D, 0x3000F,
        0x30011, 0x30014, 0x30016, 0x30018, 0x3001A}},
      {ZrHolderKind::kBlob, 15, {0x9286}},
      {ZrHolderKind::kBlob, 17, {0x9201, 0x9204, 0x8000D, 0x8000E, 0x80012, 0x8008B}},
      {ZrHolderKind::kBlob, 19, {0x90110, 0x90120}},
      {ZrHolderKind::kBlob, 256, {0x80084}},
      {ZrHolderKind::kBlob, 257, {0x80087}},
      {ZrHolderKind::kBlob, 258, {0x80088}},
      {ZrHolderKind::kBlob, 259, {0x80089}},
      {ZrHolderKind::kBlob, 260, {0x80002, 0x80013}},
      {ZrHolderKind::kBlob, 261, {0x80083}},
      {ZrHolderKind::kBlob, 262, {0x8008C}},
      {ZrHolderKind::kBlob, 264, {0x80098}},
      {ZrHolderKind::kBlob, 265, {0x80097}},
      {ZrHolderKind::kBlob, 266, {0x80005}},
      {ZrHolderKind::kBlob, 267, {0x800A3}},
      {ZrHolderKind::kBlob, 268, {0x800A2}},
      {ZrHolderKind::kBlob, 269, {0x80E04}},
      {ZrHolderKind::kBlob, 271, {0x800A8}},
      {ZrHolderKind::kFile, 1, {0x8773, 0x80E02}},
      {ZrHolderKind::kIptc, 263, {0x83BB}},
      {ZrHolderKind::kPrintIm, 20, {0x80E00}},
      {ZrHolderKind::kRecord, 270, {0x80E0A}},
  };
  std::vector<ZrInfoKeyEntry> table;
  for (const Group& g : groups) {
    for (uint32_t k : g.keys) table.push_back({k, g.kind, g.type});
  }
  std::sort(table.begin(), table.end(),
            [](const ZrInfoKeyEntry& a, const ZrInfoKeyEntry& b) { return a.key < b.key; });
  return table;
}

const std::vector<ZrInfoKeyEntry>& Table() {
  static const std::vector<ZrInfoKeyEntry> table = BuildTable();
  return table;
}

}  // namespace

const ZrInfoKeyEntry* FindInfoKey(uint32_t key) {
  const std::vector<ZrInfoKeyEntry>& t = Table();
  auto it = std::lower_bound(t.begin(), t.end(), key,
                             [](const ZrInfoKeyEntry& e, uint32_t k) { return e.key < k; });
  return (it != t.end() && it->key == key) ? &*it : nullptr;
}

const ZrInfoKeyEntry* GetInfoKeyTable(uint32_t* count) {
  const std::vector<ZrInfoKeyEntry>& t = Table();
  *count = static_cast<uint32_t>(t.size());
  return t.data();
}
