// The camera profiles built while pipeline objects live, kept as bytes by
// the builder parameters that made them (the caller's tone curve by its
// content), so that developing an image again builds no profile: its file
// is compared with (and, when it differs, written from) the bytes kept.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "color/rawprofile/ZrRawProfileParams.h"

class CZrCameraProfileCache {
 public:
  enum { kEntries = 4 };

  // The bytes of the profile of params and curve (65536 entries, or null
  // without one), or null when none is kept.
  const std::vector<uint8_t>* Find(const ZrRawProfileParams& params, const uint16_t* curve) const;
  // Keeps the bytes (the oldest entry goes beyond kEntries); false without
  // memory.
  bool Keep(const ZrRawProfileParams& params, const uint16_t* curve, const std::vector<uint8_t>& bytes);

 private:
  struct Entry {
    ZrRawProfileParams params;
    std::vector<uint16_t> curve;
    std::vector<uint8_t> bytes;
  };
  static bool Matches(const Entry& e, const ZrRawProfileParams& params, const uint16_t* curve);

  std::deque<Entry> m_entries;
};
