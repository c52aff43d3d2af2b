// JPEG reader: the Huffman lookahead tables, built from a table's code tree
// for every prefix of the lookahead's length.
#include "readers/CZrJpegReader.h"
#include "readers/ZrJpegExtend.h"

// Walks the code tree for each kLookBits-bit prefix. A finished code fills look with length and
// symbol, and acFast too if its value bits also fit; a longer code leaves its node in lookNode to
// continue from.
void CZrJpegReader::BuildLookahead(HuffmanTable* t) {
  constexpr uint32_t kBits = kLookBits;
  for (uint32_t p = 0; p < kLookSize; ++p) {
    t->look[p] = 0;
    t->lookNode[p] = 0;
    t->acFast[p] = 0;
    if (t->left.empty()) continue;
    uint32_t node = 256, len = 0;
    bool bad = false;
    while (node >= 256 && len < kBits) {
      const uint32_t i = node - 256;
      if (i >= t->left.size()) {
        bad = true;
        break;
      }
      node = ((p >> (kBits - 1 - len)) & 1) ? t->right[i] : t->left[i];
      ++len;
    }
    if (bad) continue;
    if (node >= 256) {
      t->lookNode[p] = static_cast<uint16_t>(node);
      continue;
    }
    t->look[p] = static_cast<uint16_t>(len << 8 | node);
    const uint32_t s = node & 15;
    if (s > 0 && len + s <= kBits) {
      const uint32_t v = (p >> (kBits - len - s)) & ((1u << s) - 1);
      // Symbol 0x12 with a 4-bit code has s = 2, so the low half is 1 << 8 | 6 = 0x106, below the
      // extended value.
      t->acFast[p] = static_cast<int32_t>(static_cast<uint32_t>(ZrJpegExtend(v, s)) << 16) |
                     static_cast<int32_t>((node >> 4) << 8 | (len + s));
    }
  }
}
