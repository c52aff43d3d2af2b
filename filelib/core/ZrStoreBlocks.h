// The IPTC block (key 33723) and the ICC profile (key 34675) of a metadata
// store as bytes, for the writers that put them into files.
#pragma once
#include <cstdint>
#include <vector>

#include "plavex/PlavexError.h"

class CZrImageInfo;

// Largest profile file taken into a written file, the colour engine's bound.
constexpr uint32_t kZrMaxProfileFileSize = 64u * 1024 * 1024;

// The whole IPTC block; empty when the key is absent or its block is empty.
IPlavexError* ZrGetIptcBlock(CZrImageInfo* store, std::vector<uint8_t>* block, long errorSource);

// The ICC profile: the stored bytes (value type 1) or the content of the
// profile file it names (value type 16), a file over the bound failing with
// 1014. Empty when the key is absent. Another value type gives 1007.
IPlavexError* ZrGetIccProfile(CZrImageInfo* store, std::vector<uint8_t>* profile, long errorSource);
