/*
 * Keeps built profiles newest first and finds them by comparing parameter words and curve content,
 * entry after entry. Find does not reorder, so the entry dropped is the one kept longest, not the
 * one least used.
 */
#include "develop/pipeline/CZrCameraProfileCache.h"

#include <algorithm>

namespace {

const size_t kCurveEntries = 65536;

}  // namespace

bool CZrCameraProfileCache::Matches(const Entry& e, const ZrRawProfileParams& params, const uint16_t* curve) {
  for (uint32_t w = 0; w < ZrRawProfileParams::kWordCount; ++w) {
    // The curve goes by its content, not its address.
    if (w == ZrRawProfileParams::kUserCurve) continue;
    if (e.params.words[w] != params.words[w]) return false;
  }
  if (!curve) return e.curve.empty();
  // The size is tested first, so std::equal runs only when the entry has 65536 values to compare.
  return e.curve.size() == kCurveEntries && std::equal(e.curve.begin(), e.curve.end(), curve);
}

const std::vector<uint8_t>* CZrCameraProfileCache::Find(const ZrRawProfileParams& params,
                                                        const uint16_t* curve) const {
  for (const Entry& e : m_entries)
    if (Matches(e, params, curve)) return &e.bytes;
  return nullptr;
}

bool CZrCameraProfileCache::Keep(const ZrRawProfileParams& params, const uint16_t* curve,
                                 const std::vector<uint8_t>& bytes) {
  try {
    Entry e;
    e.params = params;
    if (curve) e.curve.assign(curve, curve + kCurveEntries);
    e.bytes = bytes;
    // Adding or dropping at the ends leaves references to the other deque elements valid, so a
    // pointer from Find holds until its own entry is popped.
    m_entries.push_front(std::move(e));
    if (m_entries.size() > kEntries) m_entries.pop_back();
  } catch (...) {
    return false;
  }
  return true;
}
