// IPTC block with three record-2 fields kept as texts beside it: object name
// (2:05), keywords (2:25) and caption (2:120). Every edit changes the block
// at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "filelib/core/CZrIptcBlock.h"

class CZrIptcData : public CZrIptcBlock {
 public:
  enum : uint16_t { kTagObjectName = 517, kTagKeyword = 537, kTagCaption = 632 };

  // Rebuilds the fields from the block and drops the bytes after the last
  // well-formed dataset.
  IPlavexError* Parse();

  IPlavexError* GetCaption(uint8_t* buffer, uint32_t size) const;
  IPlavexError* GetObjectName(uint8_t* buffer, uint32_t size) const;
  uint32_t GetCaptionSize() const { return static_cast<uint32_t>(m_caption.size()) + 1; }
  uint32_t GetObjectNameSize() const { return static_cast<uint32_t>(m_objectName.size()) + 1; }
  uint32_t GetKeywordCount() const { return static_cast<uint32_t>(m_keywords.size()); }
  IPlavexError* GetKeyword(uint8_t* buffer, uint32_t size, uint32_t index) const;
  uint32_t GetKeywordSize(uint32_t index) const;

  // Each length counts a terminating NUL: the text is its first length - 1 bytes.
  IPlavexError* SetCaption(const uint8_t* data, uint32_t length);
  IPlavexError* AddKeyword(const uint8_t* data, uint32_t length);
  // Null data deletes keyword index; otherwise replaces it, or adds the
  // keyword when there is no such keyword dataset.
  IPlavexError* SetKeyword(const uint8_t* data, uint32_t length, int32_t index);

 private:
  static IPlavexError* CopyText(const std::string& text, uint8_t* buffer, uint32_t size);

  std::string m_caption;
  std::vector<std::string> m_keywords;
  std::string m_objectName;
};
