// The keys of directory 0 of the metadata store, each with its holder kind
// and fixed value type.
#pragma once
#include <cstdint>

enum class ZrHolderKind { kInt, kDouble, kBlob, kFile, kIptc, kPrintIm, kRecord };

struct ZrInfoKeyEntry {
  uint32_t key;
  ZrHolderKind kind;
  uint32_t type;
};

// The entry of key, or null when directory 0 does not list it.
const ZrInfoKeyEntry* FindInfoKey(uint32_t key);
// Every entry, in ascending key order.
const ZrInfoKeyEntry* GetInfoKeyTable(uint32_t* count);
