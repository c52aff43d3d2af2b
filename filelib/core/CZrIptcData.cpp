/*
 * Keeps the caption, object name and keywords of an IPTC block as strings beside the raw bytes.
 * Parse fills the strings from the block, and the getters read only the strings. The setters
 * change the block first and the matching string after it, so a refused block edit leaves the
 * strings as they were. Texts passed in and out count a closing NUL, which neither the block nor
 * the strings' lengths include.
 */
#include "filelib/core/CZrIptcData.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

#include <cstring>
#include <new>


namespace {

// Takes off the NUL: 6 bytes for "Hello" give 5. Zero stays zero instead of wrapping round.
uint32_t TextLength(uint32_t length) { return length ? length - 1 : 0; }

}  // namespace

IPlavexError* CZrIptcData::Parse() {
  m_caption.clear();
  m_keywords.clear();
  m_objectName.clear();
  if (!GetData()) return nullptr;
  try {
    for (uint16_t tag = First(); tag != 0; tag = Next()) {
      if (CurrentLength() == 0) continue;
      std::string text(reinterpret_cast<const char*>(CurrentData()), CurrentLength());
      if (tag == kTagObjectName) {
        // A repeated object name or caption overwrites the earlier one, while keywords add up in
        // block order.
        m_objectName = text;
      } else if (tag == kTagKeyword) {
        m_keywords.push_back(text);
      } else if (tag == kTagCaption) {
        m_caption = text;
      }
    }
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(zrsrc::kIptcData, 0, zrerr::kOutOfMemory);
  }
  // The loop has run to its end, so the position is where the well-formed datasets stop. Cutting
  // there drops trailing bytes, and later inserts follow directly on valid data.
  Truncate(WalkPosition());
  return nullptr;
}

IPlavexError* CZrIptcData::CopyText(const std::string& text, uint8_t* buffer, uint32_t size) {
  // Equal sizes fail too, as the NUL needs one more byte: a 5-character text needs a buffer of 6.
  if (size <= text.size()) return PLAVEX_NEW(zrsrc::kIptcData, 0, zrerr::kBadArgument);
  if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  return nullptr;
}

IPlavexError* CZrIptcData::GetCaption(uint8_t* buffer, uint32_t size) const {
  return CopyText(m_caption, buffer, size);
}

IPlavexError* CZrIptcData::GetObjectName(uint8_t* buffer, uint32_t size) const {
  return CopyText(m_objectName, buffer, size);
}

IPlavexError* CZrIptcData::GetKeyword(uint8_t* buffer, uint32_t size, uint32_t index) const {
  if (index >= m_keywords.size()) return PLAVEX_NEW(zrsrc::kIptcData, 0, zrerr::kBadArgument);
  return CopyText(m_keywords[index], buffer, size);
}

uint32_t CZrIptcData::GetKeywordSize(uint32_t index) const {
  if (index >= m_keywords.size()) return 0;
  // Includes the NUL, so an empty text would give 1 and 0 is left to mean an index out of range.
  return static_cast<uint32_t>(m_keywords[index].size()) + 1;
}

IPlavexError* CZrIptcData::SetCaption(const uint8_t* data, uint32_t length) {
  uint32_t n = TextLength(length);
  // Insert is the fallback for a block without a caption. A text over 32767 bytes is refused by
  // both.
  if (!Replace(kTagCaption, data, n, 0) && !Insert(kTagCaption, data, n)) {
    return PLAVEX_NEW(zrsrc::kIptcData, 0, zrerr::kOutOfMemory);
  }
  try {
    m_caption.assign(reinterpret_cast<const char*>(data), n);
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(zrsrc::kIptcData, 0, zrerr::kOutOfMemory);
  }
  return nullptr;
}

IPlavexError* CZrIptcData::AddKeyword(const uint8_t* data, uint32_t length) {
  uint32_t n = TextLength(length);
  if (!Insert(kTagKeyword, data, n)) return PLAVEX_NEW(zrsrc::kIptcData, 0, zrerr::kOutOfMemory);
  try {
    m_keywords.emplace_back(reinterpret_cast<const char*>(data), n);
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(zrsrc::kIptcData, 0, zrerr::kOutOfMemory);
  }
  return nullptr;
}

// Null data deletes the keyword at index; otherwise the text replaces that keyword, or is appended
// if Replace fails, as it does for a negative index or one past the end.
IPlavexError* CZrIptcData::SetKeyword(const uint8_t* data, uint32_t length, int32_t index) {
  if (!data) {
    if (index < 0 || static_cast<uint32_t>(index) >= m_keywords.size()) {
      return PLAVEX_NEW(zrsrc::kIptcData, 0, zrerr::kBadArgument);
    }
    // The block goes first, so the list is left alone if the dataset cannot be removed.
    if (!Remove(kTagKeyword, index)) return PLAVEX_NEW(zrsrc::kIptcData, 0, zrerr::kOutOfMemory);
    m_keywords.erase(m_keywords.begin() + index);
    return nullptr;
  }
  uint32_t n = TextLength(length);
  if (Replace(kTagKeyword, data, n, index)) {
    if (static_cast<uint32_t>(index) < m_keywords.size()) {
      try {
        m_keywords[index].assign(reinterpret_cast<const char*>(data), n);
      } catch (const std::bad_alloc&) {
        return PLAVEX_NEW(zrsrc::kIptcData, 0, zrerr::kOutOfMemory);
      }
    }
    return nullptr;
  }
  // Passes the full length, not n, because AddKeyword takes off the NUL itself; n would cost the
  // last character.
  return AddKeyword(data, length);
}
