// A session's adapter to the host's image-information table: creates the
// host library's object, hands it the metadata store and answers commands
// 65 and 66 with bounds checks and a per-column attribute cache.
#pragma once
#include <cstdint>

#include "filelib/core/ZrflResult.h"

class CZrImageInfo;
class IJivImgInfo;

class CZrHostInfoTable {
 public:
  enum : uint32_t {
    kMinRows = 1, kMaxRows = 6, kMinColumns = 3, kMaxColumns = 5,
    kNoAttribute = 0xFFFFFFFFu,
  };

  // inner: a table object to use instead of one made by the host library
  // (owned from here on); null makes one at Init.
  explicit CZrHostInfoTable(IJivImgInfo* inner = nullptr);
  ~CZrHostInfoTable();
  CZrHostInfoTable(const CZrHostInfoTable&) = delete;
  CZrHostInfoTable& operator=(const CZrHostInfoTable&) = delete;

  // 5 without a store, 1 when the host library makes no object; a store the
  // host library refuses is no failure here (commands 65 and 66 answer 10).
  ZrflResult Init(CZrImageInfo* store);
  // Command 65: words 2 rows, 3 columns.
  ZrflResult GetDimensions(uint32_t* block);
  // Command 66: words 2 row, 3 column, 4 number or text length (and, with a
  // buffer, the buffer's size in bytes on entry), 5 column attribute,
  // 6 text buffer.
  ZrflResult GetCell(uint32_t* block);
  // Releases the host library's object.
  void Release();

  bool IsAvailable() const { return m_available; }

 private:
  IJivImgInfo* m_inner;
  uint32_t m_rows = 0;
  uint32_t m_columns = 0;
  bool m_available = true;
  uint32_t m_attributes[kMaxColumns] = {0, 0, 0, 0, 0};
};
