// The table behind IJivImgInfo: one row for each item of a fixed list that
// the store holds (at most six), three columns: label, value, key.
#pragma once
#include <string>
#include <vector>

#include "tamblin/IJivImgInfo.h"

class CJivImgInfo final : public IJivImgInfo {
 public:
  enum : uint32_t { kMaxRows = 6, kColumns = 3, kVersion = 0x0200 };

  int32_t AttachInfo(IZrImageInfo* store) override;
  void DetachInfo() override;
  uint32_t GetVersion() override;
  uint32_t GetRowCount() override;
  uint32_t GetColumnCount() override;
  const char* GetCellText(uint32_t row, uint32_t column) override;
  uint32_t GetCellNumber(uint32_t row, uint32_t column) override;
  uint32_t GetRowKey(uint32_t row) override;
  const char* GetColumnName(uint32_t column) override;
  void Release() override;
  uint32_t GetColumnAttribute(uint32_t row, uint32_t column, uint32_t reserved) override;

  virtual ~CJivImgInfo() {}

 private:
  struct Row {
    uint32_t key;
    std::string label;
    std::string value;
    std::string keyText;
    uint32_t number;
  };

  bool InRange(uint32_t row, uint32_t column) const;

  std::vector<Row> m_rows;
};
