/*
 * Builds a small text table from a metadata store and answers cell queries from its own copy.
 * AttachInfo walks a fixed item list in order, has ReadItem fetch and format each value, and keeps
 * a row for each one that can be read, up to the row limit. The queries then look only at those
 * rows, so the store is not needed after attaching. Before AttachInfo, after DetachInfo or after a
 * failed attach the table is empty, and queries give empty strings or zeros.
 */
#include "CJivImgInfo.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "filelib/core/IZrImageInfo.h"

namespace {

enum ItemForm { kText, kInteger, kDouble };

struct Item {
  uint32_t key;
  const char* label;
  ItemForm form;
  const char* format;  // printf form of a number
};

// The items the table shows, in row order.
const Item kItems[] = {
    {0x010F, "Make", kText, nullptr},
    {0x0110, "Model", kText, nullptr},
    {0x0132, "Date and time", kText, nullptr},
    {0x10000, "Width", kInteger, "%u"},
    {0x10001, "Height", kInteger, "%u"},
    {0x829A, "Exposure time", kDouble, "%g s"},
    {0x829D, "F-number", kDouble, "F%.1f"},
    {0x8827, "ISO speed", kInteger, "%u"},
};

const char* const kColumnNames[CJivImgInfo::kColumns] = {"Item", "Value", "Key"};

// Reads one item of the store into (text, number); false when absent or
// not of the item's form.
bool ReadItem(IZrImageInfo* store, const Item& item, std::string* text, uint32_t* number) {
  if (!store->HasKey(item.key, 0)) return false;
  uint32_t size = store->GetValueSize(item.key, 0);
  uint32_t type = store->GetValueType(item.key, 0);
  // Bounds the allocation below; an oversized value counts as absent.
  if (size == 0 || size > 4096) return false;
  // The extra zero byte ends the text even when the stored value has no terminator.
  std::vector<uint8_t> bytes(size + 1, 0);
  IPlavexError* err = store->GetValue(item.key, type, size, bytes.data(), 0);
  if (err) {
    // The error is released here because a failed read only means that the row is left out.
    err->Release();
    return false;
  }
  char formatted[64];
  switch (item.form) {
    case kText:
      if (type != 2) return false;
      text->assign(reinterpret_cast<const char*>(bytes.data()));
      while (!text->empty() && text->back() == ' ') text->pop_back();
      *number = static_cast<uint32_t>(text->size());
      return !text->empty();
    case kInteger: {
      // The size test keeps the four byte reads below within the stored value.
      if (type != 3 || size < 4) return false;
      // Assembled lowest byte first whatever the host's byte order: 0x20, 0x03, 0, 0 gives 800.
      uint32_t v = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                   (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
      std::snprintf(formatted, sizeof formatted, item.format, v);
      text->assign(formatted);
      *number = v;
      return true;
    }
    case kDouble: {
      if (type != 4 || size < 8) return false;
      double d;
      std::memcpy(&d, bytes.data(), sizeof d);
      // An F-number of 2.8 gives the text "F2.8" and the number 2; a negative, huge or NaN value
      // gives the number 0.
      std::snprintf(formatted, sizeof formatted, item.format, d);
      text->assign(formatted);
      *number = d >= 0.0 && d < 4294967296.0 ? static_cast<uint32_t>(d) : 0;
      return true;
    }
  }
  return false;
}

}  // namespace

IJivImgInfo* IJivImgInfo::CreateImageInfo() { return new (std::nothrow) CJivImgInfo(); }

int32_t CJivImgInfo::AttachInfo(IZrImageInfo* store) {
  // Old rows go first, so a failed attach never leaves those of an earlier store.
  m_rows.clear();
  if (!store) return 0;
  try {
    for (const Item& item : kItems) {
      // The limit counts rows found, not items tried, so when more than six items are present the
      // last in the list are dropped.
      if (m_rows.size() == kMaxRows) break;
      Row row;
      row.key = item.key;
      row.label = item.label;
      row.number = 0;
      // Absent items leave no gap, so a row's index does not identify its item; GetRowKey does.
      if (!ReadItem(store, item, &row.value, &row.number)) continue;
      char key[16];
      // Pads to five hex digits: 0x010F shows as "0x0010F".
      std::snprintf(key, sizeof key, "0x%05X", item.key);
      row.keyText = key;
      m_rows.push_back(row);
    }
  } catch (...) {
    // Running out of memory part-way empties the table, and no exception crosses the interface.
    m_rows.clear();
    return 0;
  }
  return m_rows.empty() ? 0 : 1;
}

void CJivImgInfo::DetachInfo() { m_rows.clear(); }

uint32_t CJivImgInfo::GetVersion() { return kVersion; }

uint32_t CJivImgInfo::GetRowCount() { return static_cast<uint32_t>(m_rows.size()); }

uint32_t CJivImgInfo::GetColumnCount() { return kColumns; }

bool CJivImgInfo::InRange(uint32_t row, uint32_t column) const {
  return row < m_rows.size() && column < kColumns;
}

// The pointer lasts only until the rows change, through AttachInfo, DetachInfo or Release.
const char* CJivImgInfo::GetCellText(uint32_t row, uint32_t column) {
  if (!InRange(row, column)) return "";
  const Row& r = m_rows[row];
  switch (column) {
    case 0: return r.label.c_str();
    case 1: return r.value.c_str();
    default: return r.keyText.c_str();
  }
}

uint32_t CJivImgInfo::GetCellNumber(uint32_t row, uint32_t column) {
  if (!InRange(row, column)) return 0;
  switch (column) {
    // The label column's number is the row's position counted from 1.
    case 0: return row + 1;
    case 1: return m_rows[row].number;
    default: return m_rows[row].key;
  }
}

uint32_t CJivImgInfo::GetRowKey(uint32_t row) { return row < m_rows.size() ? m_rows[row].key : 0; }

const char* CJivImgInfo::GetColumnName(uint32_t column) {
  return column < kColumns ? kColumnNames[column] : "";
}

// Requires an object made with new, as CreateImageInfo does; no member may be used afterwards.
void CJivImgInfo::Release() { delete this; }

// Needs an existing row, unlike GetColumnName, so an empty table reports 0 for each column.
uint32_t CJivImgInfo::GetColumnAttribute(uint32_t row, uint32_t column, uint32_t) {
  return InRange(row, column) ? column + 1 : 0;
}
