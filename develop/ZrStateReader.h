// Reads the fields of a stored settings record in order. The running total
// grows by each field's width whether or not it is present; a field is taken
// only when the bytes to its end lie within the size, so nothing past the
// buffer is ever touched. Integers are little-endian.
#pragma once
#include <cstdint>

class CZrStateReader {
 public:
  CZrStateReader(const uint8_t* buffer, int32_t size);

  // Common start of a record: size at least 16, the id matching (when a
  // buffer is given) and a null buffer refused. Reads the version when
  // present (0 otherwise). False rejects the record.
  bool Begin(const uint8_t* stateId, uint16_t* version);
  // Checks size and id only; the position is then just after the id.
  bool BeginId(const uint8_t* stateId);
  // Skips the length field of a top-level record.
  void SkipLength() { Skip(4); }

  bool Fits(int64_t width) const;
  void Skip(int64_t count) { m_total += count; }
  bool U8(uint8_t* v);
  bool U16(uint16_t* v);
  bool U32(uint32_t* v);
  bool I16(int16_t* v);
  bool I32(int32_t* v);
  bool F64(double* v);
  // Pointer to count bytes at the current position when they are all
  // present (null otherwise); the total grows by count in either case.
  const uint8_t* Bytes(int64_t count);
  // Bytes present from the current position on (0 when past the end).
  int64_t Remaining() const;
  const uint8_t* Here() const { return m_buffer + m_total; }

  int64_t Total() const { return m_total; }
  int32_t Result() const;

 private:
  const uint8_t* m_buffer;
  int64_t m_size;
  int64_t m_total = 0;
};

// Little-endian loads and stores used by records that work on raw offsets.
uint16_t ZrLoadU16(const uint8_t* p);
uint32_t ZrLoadU32(const uint8_t* p);
double ZrLoadF64(const uint8_t* p);
void ZrStoreU16(uint8_t* p, uint16_t v);
void ZrStoreU32(uint8_t* p, uint32_t v);
