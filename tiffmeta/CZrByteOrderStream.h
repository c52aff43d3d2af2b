// Reads and writes 16- and 32-bit values in a file's byte order over a byte
// stream (not owned), counting its own position.
#pragma once
#include <cstdint>

#include "filelib/core/IZrByteStream.h"

class CZrByteOrderStream {
 public:
  void Attach(IZrByteStream* stream, uint8_t swap);
  IPlavexError* ReadShort(uint16_t* out);
  IPlavexError* ReadLong(uint32_t* out);
  IPlavexError* WriteShort(const uint16_t* value);
  IPlavexError* WriteLong(const uint32_t* value);
  IPlavexError* ReadBytes(void* buffer, uint32_t n);
  IPlavexError* WriteBytes(const void* buffer, uint32_t n);
  // relative 0: absolute offset; otherwise offset is added to the position.
  IPlavexError* Seek(int32_t offset, int32_t relative);
  // Absolute seek to an unsigned file offset (offsets above 2 GiB fail).
  IPlavexError* SeekTo(uint32_t offset);
  IPlavexError* Tell(uint32_t* position);
  // Size of the stream; UINT32_MAX when the stream cannot tell.
  uint32_t GetStreamSize();

  uint32_t GetPosition() const { return m_position; }
  uint8_t GetSwap() const { return m_swap; }
  void SetSwap(uint8_t swap) { m_swap = swap; }
  IZrByteStream* GetStream() const { return m_stream; }

  static uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
  static uint32_t Swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  }

 private:
  uint32_t m_position = 0;
  uint8_t m_swap = 0;
  IZrByteStream* m_stream = nullptr;
};
