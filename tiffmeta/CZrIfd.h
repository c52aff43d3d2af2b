// Base of every TIFF directory class: the entry stream, the out-of-line data
// of a directory being written, and the entry readers and writers that move
// values between 12-byte entries and the metadata store.
#pragma once
#include <cstdint>

#include "filelib/core/CZrByteBuffer.h"
#include "filelib/core/ZrInfoTypes.h"
#include "tiffmeta/CZrByteOrderStream.h"

class CZrImageInfo;
class CZrTiffImageRecord;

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
  // Writes one 12-byte entry and counts it.
  IPlavexError* WriteEntryBytes(const uint8_t* entry);
  IPlavexError* ConvertForWrite(uint32_t key, int32_t* values);
  // Whether the store's Model (at most 256 bytes compared, case ignored) is
  // one whose maker-note tag 0x92 is converted; a failed read of the Model
  // is returned, raised with source.
  IPlavexError* ModelConvertsTag92(bool* converts, long source);

  CZrByteOrderStream& GetEntryStream() { return m_stream; }
  CZrImageInfo* GetStore() const { return m_store; }
  uint32_t GetNextOutOfLineOffset() const { return m_nextOffset; }
  void SetNextOutOfLineOffset(uint32_t offset) { m_nextOffset = offset; }
  CZrByteBuffer& GetOutOfLineData() { return m_outOfLine; }

 protected:
  IPlavexError* ReadTypeCount(uint16_t* type, uint32_t* count);
  // ReadIntegers and ReadShortArray with the error codes and source of the
  // calling directory: more values than max fail with tooManyCode, another
  // type with badTypeCode.
  IPlavexError* ReadIntegerValues(uint32_t* out, uint32_t max, long source, long tooManyCode,
                                  long badTypeCode);
  IPlavexError* ReadShortValuesOf(uint16_t* out, uint32_t max, long source, long tooManyCode,
                                  long badTypeCode);
  // Type, count and the value field taken as an offset (not yet passed
  // through FixOffset); stream errors are raised with source.
  IPlavexError* ReadEntryOffset(uint16_t* type, uint32_t* count, uint32_t* offset, long source);
  // Type, count and the 4 bytes of the value field as they stand.
  IPlavexError* ReadEntryField(uint16_t* type, uint32_t* count, uint8_t* field, long source);
  IPlavexError* SkipValueField();
  // Seeks to the directory at offset and reads its entry count; entries
  // that would run past the stream fail (1402). Errors are raised with source.
  IPlavexError* OpenDirectory(uint32_t offset, uint16_t* count, long source);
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
  // Writing: takes the output position into *position and writes it, less
  // base, as the u32 at pointerPosition; the stream returns to the position.
  IPlavexError* PointHere(uint32_t pointerPosition, uint32_t base, uint32_t* position);
  // Writing: the entry count at the stream position. The entries written
  // after it are counted; FinishDirectory makes the count field say how many
  // were written.
  IPlavexError* WriteEntryCount(uint32_t count);
  // Writing, after the entries: the next-directory offset 0 and the
  // out-of-line data (freed in every case); nothing is written after err.
  // When fewer entries were written than counted, the count field is
  // corrected and the room of the missing entries is zero-filled before the
  // out-of-line data, so that its offsets still hold; more entries than
  // counted fail (1014), the out-of-line offsets having been overrun.
  IPlavexError* FinishDirectory(IPlavexError* err);
  // The count-field check of FinishDirectory, for writers that end their
  // directory themselves: the gap bytes to write before the out-of-line data.
  IPlavexError* SettleEntryCount(uint32_t* gapBytes);
  IPlavexError* WriteZeros(uint32_t bytes);
  // Appends bytes to the out-of-line data; the offset advances by advance.
  IPlavexError* AppendOutOfLine(const void* bytes, uint32_t size, uint32_t advance,
                                uint32_t* fieldOffset);
  // Writes the keys of list (count keys, from *next on) whose tag is below
  // tag, from store directory dir; *next moves past them.
  IPlavexError* WriteUnknownKeysBefore(uint32_t tag, const ZrInfoKeyType* list, uint32_t count,
                                       uint32_t* next, uint32_t dir);
  // Sorted keys of store directory dir; the caller frees with delete[].
  IPlavexError* ListDirectory(uint32_t dir, ZrInfoKeyType** keys, uint32_t* count);
  IPlavexError* EntryFormError();
  // Releases an error of an entry of the wrong form (1800), which has been
  // consumed whole, so that a tolerant reader goes on; other errors pass.
  static IPlavexError* TolerateEntryForm(IPlavexError* err);
  // Declares key for the current entry (stream just past type and count);
  // a key the store refuses skips the value field and fails with 1800.
  IPlavexError* DeclareForEntry(uint32_t key, long source);
  // The ASCII or UNDEFINED value of the entry as a new block (malloc) of
  // count bytes, or of the 4-byte field when count is at most 4. Errors are
  // raised with source; a type other than ASCII or UNDEFINED fails with
  // badTypeCode, a value outside the stream with outsideCode.
  IPlavexError* ReadValueBlock(uint8_t** out, uint32_t* count, long source, long badTypeCode,
                               long outsideCode);
  // The StripOffsets (273) or StripByteCounts (279) table of the entry into
  // the record; out-of-line tables go through FixOffset. Errors are raised
  // with source.
  IPlavexError* ReadStripTableEntry(uint32_t tag, CZrTiffImageRecord* record, long source);

  CZrByteOrderStream m_stream;
  uint32_t m_nextOffset = 0;
  CZrByteBuffer m_outOfLine;
  CZrImageInfo* m_store = nullptr;
  // Entry bookkeeping of the directory being written.
  uint32_t m_countPosition = 0;
  uint32_t m_entriesCounted = 0;
  uint32_t m_entriesWritten = 0;
  bool m_counting = false;

  // The value part of ReadKey, after type and count; signedShort reads
  // SSHORT sign-extended.
  IPlavexError* ReadKeyBytes(uint32_t key, uint32_t kind, uint16_t type, uint32_t count,
                             bool signedShort = false);

 private:
  uint32_t m_streamSize = 0;
  bool m_streamSizeKnown = false;
};
