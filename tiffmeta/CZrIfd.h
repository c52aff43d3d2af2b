// Base of every TIFF directory class: the entry stream, the out-of-line data
// of a directory being written, and the entry readers and writers that move
// values between 12-byte entries and the metadata store.
#pragma once
#include <cstdint>

#include "filelib/CZrByteBuffer.h"
#include "filelib/ZrInfoTypes.h"
#include "tiffmeta/CZrByteOrderStream.h"

class CZrImageInfo;

class CZrIfd {
 public:
  CZrIfd() = default;
  virtual ~CZrIfd();
  CZrIfd(const CZrIfd&) = delete;
  CZrIfd& operator=(const CZrIfd&) = delete;
  // Turns an offset recorded in the block into a stream position; the base
  // uses offsets as read.
  virtual void FixOffset(uint32_t* offset);

  void Init(CZrImageInfo* store, IZrByteStream* stream, uint8_t swap);
  void SwapShort(const uint16_t* in, uint16_t* out) const;
  void SwapLong(const uint32_t* in, uint32_t* out) const;

  // Value readers: the stream stands just past the tag of the entry and is
  // left at the next entry.
  IPlavexError* ReadIntegers(uint32_t* out, uint32_t max);
  IPlavexError* ReadShortArray(uint16_t* out, uint32_t max);
  IPlavexError* ReadRationals(double* out, uint32_t max);
  // The block (malloc) belongs to the caller.
  IPlavexError* ReadByteValue(uint8_t** out, uint32_t* count);
  IPlavexError* ReadKey(uint32_t key, uint32_t kind);
  IPlavexError* ReadUnknown(uint32_t tag, uint32_t directory);

  // Entry writers, at the stream position. SHORT/SSHORT values are 32-bit
  // integers, LONG u32, RATIONAL/SRATIONAL u32 pairs, the byte types bytes.
  IPlavexError* WriteEntry(uint32_t tag, uint16_t type, uint32_t count, const void* values);
  IPlavexError* WriteKey(uint32_t key, uint16_t type);
  IPlavexError* WriteUnknown(uint32_t key, uint32_t directory);
  IPlavexError* ConvertForWrite(uint32_t key, int32_t* values);

  CZrByteOrderStream& GetEntryStream() { return m_stream; }
  CZrImageInfo* GetStore() const { return m_store; }
  uint32_t GetNextOutOfLineOffset() const { return m_nextOffset; }
  void SetNextOutOfLineOffset(uint32_t offset) { m_nextOffset = offset; }
  CZrByteBuffer& GetOutOfLineData() { return m_outOfLine; }

 protected:
  IPlavexError* ReadTypeCount(uint16_t* type, uint32_t* count);
  IPlavexError* SkipValueField();
  // True when bytes at offset lie inside the stream.
  bool InsideStream(uint32_t offset, uint64_t bytes);
  // Seeks to offset, reads bytes into buffer and returns to the position it
  // had; fails (1402) when the bytes lie outside the stream.
  IPlavexError* ReadAt(uint32_t offset, void* buffer, uint32_t bytes);
  // Reads count u16 or u32 at offset, converting to host order.
  IPlavexError* ReadShortsAt(uint32_t offset, uint16_t* out, uint32_t count);
  IPlavexError* ReadLongsAt(uint32_t offset, uint32_t* out, uint32_t count);
  // Writes the out-of-line data at the stream position and frees it.
  IPlavexError* FlushOutOfLine();
  // Appends bytes to the out-of-line data; the offset advances by advance.
  IPlavexError* AppendOutOfLine(const void* bytes, uint32_t size, uint32_t advance,
                                uint32_t* fieldOffset);
  // Sorted keys of store directory dir; the caller frees with delete[].
  IPlavexError* ListDirectory(uint32_t dir, ZrInfoKeyType** keys, uint32_t* count);
  IPlavexError* EntryFormError();

  CZrByteOrderStream m_stream;
  uint32_t m_nextOffset = 0;
  CZrByteBuffer m_outOfLine;
  CZrImageInfo* m_store = nullptr;

  // The value part of ReadKey, after type and count; signedShort reads
  // SSHORT sign-extended.
  IPlavexError* ReadKeyBytes(uint32_t key, uint32_t kind, uint16_t type, uint32_t count,
                             bool signedShort = false);

 private:
  uint32_t m_streamSize = 0;
  bool m_streamSizeKnown = false;
};
