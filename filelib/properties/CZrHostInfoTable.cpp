#include "filelib/properties/CZrHostInfoTable.h"

#include <cstring>

#include "filelib/core/CZrImageInfo.h"
#include "tamblin/IJivImgInfo.h"
#include "zrwin/zrabi.h"

CZrHostInfoTable::CZrHostInfoTable(IJivImgInfo* inner) : m_inner(inner) {}

CZrHostInfoTable::~CZrHostInfoTable() { Release(); }

ZrflResult CZrHostInfoTable::Init(CZrImageInfo* store) {
  if (!store) return kZrflNoData;
  if (!m_inner) {
    m_inner = IJivImgInfo::CreateImageInfo();
    if (!m_inner) return kZrflOutOfMemory;
  }
  if (m_inner->AttachInfo(store) == 0) m_available = false;
  return kZrflOk;
}

ZrflResult CZrHostInfoTable::GetDimensions(uint32_t* block) {
  if (!m_available || !m_inner) return kZrflNoHostTable;
  uint32_t columns = m_inner->GetColumnCount();
  uint32_t rows = m_inner->GetRowCount();
  block[3] = columns;
  block[2] = rows;
  if (rows < kMinRows || rows > kMaxRows || columns < kMinColumns || columns > kMaxColumns) {
    return kZrflTableRejected;
  }
  m_rows = rows;
  m_columns = columns;
  return kZrflOk;
}

ZrflResult CZrHostInfoTable::GetCell(uint32_t* block) {
  if (!m_available || !m_inner) return kZrflNoHostTable;
  if (m_rows == 0 && m_columns == 0) return kZrflNoData;
  uint32_t row = block[2];
  uint32_t column = block[3];
  if (column >= m_columns || row >= m_rows) return kZrflBadParameter;
  char* buffer = ZrWordToPtr<char>(block[6]);
  if (!buffer) {
    block[4] = m_inner->GetCellNumber(row, column);
    return kZrflOk;
  }
  const char* text = m_inner->GetCellText(row, column);
  if (!text) text = "";
  // The host states its buffer's size in word 4; a text that does not fit
  // is not copied, and word 4 tells the length needed.
  uint32_t capacity = block[4];
  size_t length = std::strlen(text);
  if (length > capacity) {
    block[4] = static_cast<uint32_t>(length);
    return kZrflBadParameter;
  }
  if (block[5] != kNoAttribute) {
    if (m_attributes[column] == 0) m_attributes[column] = m_inner->GetColumnAttribute(row, column, 0);
    block[5] = m_attributes[column];
  }
  if (length == 0) return kZrflOk;
  std::memcpy(buffer, text, length);
  block[4] = static_cast<uint32_t>(length);
  return kZrflOk;
}

void CZrHostInfoTable::Release() {
  if (m_inner) {
    m_inner->Release();
    m_inner = nullptr;
  }
}
