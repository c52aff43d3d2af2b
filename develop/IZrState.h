// The settings-record interface. Every development setting writes itself into
// a caller's buffer (as far as the buffer reaches) and reads itself back
// tolerantly. A record is a 16-byte state id, a u16 version, in top-level
// records a u32 length that counts itself and every byte after it, then
// little-endian fields.
#pragma once
#include <cstddef>
#include <cstdint>

class IZrState {
 public:
  // Bytes the record needs: Write with no buffer.
  virtual int32_t GetSize() { return Write(nullptr, 0); }
  // Writes what fits into (buffer, size); returns the full size of the record.
  virtual int32_t Write(uint8_t* buffer, int32_t size) = 0;
  // Reads a stored record; returns the bytes the stored record occupies by its
  // own layout, or 0 when it was rejected (object unchanged).
  virtual int32_t Read(const uint8_t* buffer, int32_t size) = 0;
  // The class's 16-byte state id.
  virtual const uint8_t* GetStateID() const = 0;
  // Slots from 4 on belong to each class; records are never deleted through
  // this interface.

 protected:
  ~IZrState() {}
};

// Copies count bytes (overlapping areas allowed); returns 1.
int CopyStateBytes(const void* source, void* destination, int32_t count);
// Copies one field of width 1, 2, 4 or 8 in memory order; other widths copy nothing.
void CopyStateField(const void* source, void* destination, int32_t width);
