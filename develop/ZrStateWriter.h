// Writes the fields of a settings record in order. Each field counts towards
// the running total; it is stored only while a buffer is given and the total
// to the end of that field lies within the size, so once one field does not
// fit no later field is written. Integers are stored little-endian.
#pragma once
#include <cstdint>

class IZrState;

class CZrStateWriter {
 public:
  CZrStateWriter(uint8_t* buffer, int32_t size);

  void Bytes(const void* data, int32_t count);
  void Zeros(int32_t count);
  void U8(uint8_t v);
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I16(int16_t v) { U16((uint16_t)v); }
  void I32(int32_t v) { U32((uint32_t)v); }
  void F64(double v);
  // The head of a record: the 16-byte state id, the u16 version and the
  // length field to be patched by Finish.
  void Begin(const uint8_t* stateId, uint16_t version);
  // Skips the 4 bytes of the length field and remembers where it is.
  void BeginLength();
  // Writes a nested record: its size counts; it writes itself when the total fits.
  void Nested(IZrState& record);
  // Adds count bytes to the total and returns where they go, or null when they
  // do not fit (the caller writes them itself).
  uint8_t* Reserve(int32_t count);
  // Patches the length field; returns the full size (saturated to i32).
  int32_t Finish();
  int64_t Total() const { return m_total; }

 private:
  bool Fits(int64_t count) const;
  void Put(const uint8_t* bytes, int32_t count);

  uint8_t* m_buffer;
  int64_t m_size;
  int64_t m_total = 0;
  uint8_t* m_pos;
  uint8_t* m_length = nullptr;
};
