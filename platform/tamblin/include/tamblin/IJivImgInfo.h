// The host's image-information table: a few rows of items of a file's
// metadata, each with a few columns of text cells, numbers and per-column
// attributes. The slot order of the operations is part of the contract.
#pragma once
#include <cstdint>

#include "zrwin/zrabi.h"

class IZrImageInfo;

class ZR_EXPORT IJivImgInfo {
 public:
  // A new, empty table; null when memory runs out.
  static IJivImgInfo* CreateImageInfo();

  // Slot 0: fills the table from a metadata store; 0 when the table cannot
  // use it (no store, or none of the items the table shows).
  virtual int32_t AttachInfo(IZrImageInfo* store) = 0;
  // Slot 1: forgets the rows.
  virtual void DetachInfo() = 0;
  // Slot 2: version of the table's layout.
  virtual uint32_t GetVersion() = 0;
  // Slots 3 and 4: dimensions.
  virtual uint32_t GetRowCount() = 0;
  virtual uint32_t GetColumnCount() = 0;
  // Slot 5: the cell's text, NUL-terminated, owned by the table; "" outside.
  virtual const char* GetCellText(uint32_t row, uint32_t column) = 0;
  // Slot 6: the cell's number; 0 outside.
  virtual uint32_t GetCellNumber(uint32_t row, uint32_t column) = 0;
  // Slot 7: the metadata key a row shows; 0 outside.
  virtual uint32_t GetRowKey(uint32_t row) = 0;
  // Slot 8: the column's heading, "" outside.
  virtual const char* GetColumnName(uint32_t column) = 0;
  // Slot 9: destroys the table.
  virtual void Release() = 0;
  // Slot 10: the column's attribute (1 label, 2 value, 3 key); 0 outside.
  virtual uint32_t GetColumnAttribute(uint32_t row, uint32_t column, uint32_t reserved) = 0;

 protected:
  // Destroyed through Release only.
  ~IJivImgInfo() {}
};
