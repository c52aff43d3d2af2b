/*
 * Each call forwards to the attached stream and reverses the bytes of 16- and 32-bit values when
 * the swap flag is set. The position is counted here, ahead of the stream call, so it also moves
 * when that call fails; Tell takes it from the stream again. Calls that return an error report
 * kNotAvailable until Attach has supplied a stream.
 */
#include "tiffmeta/CZrByteOrderStream.h"

#include "tiffmeta/ZrTiffCodes.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {
IPlavexError* NoStream() { return PLAVEX_NEW(zrsrc::kTiffEntries, 0, zrerr::kNotAvailable); }
}  // namespace

// m_position keeps its old value here; an absolute Seek or a Tell sets it for the new stream.
void CZrByteOrderStream::Attach(IZrByteStream* stream, uint8_t swap) {
  m_stream = stream;
  m_swap = swap;
}

IPlavexError* CZrByteOrderStream::ReadShort(uint16_t* out) {
  if (!m_stream) return NoStream();
  m_position += 2;
  IPlavexError* err = m_stream->Read(out, 2);
  // The value is swapped in place after the read, so out means something only when no error comes
  // back.
  if (m_swap) *out = Swap16(*out);
  return PLAVEX_ADD(zrsrc::kTiffEntries, err);
}

IPlavexError* CZrByteOrderStream::ReadLong(uint32_t* out) {
  if (!m_stream) return NoStream();
  m_position += 4;
  IPlavexError* err = m_stream->Read(out, 4);
  if (m_swap) *out = Swap32(*out);
  return PLAVEX_ADD(zrsrc::kTiffEntries, err);
}

IPlavexError* CZrByteOrderStream::WriteShort(const uint16_t* value) {
  if (!m_stream) return NoStream();
  m_position += 2;
  // Swapping goes into a local copy, so the caller's value keeps its own byte order.
  uint16_t v = m_swap ? Swap16(*value) : *value;
  return PLAVEX_ADD(zrsrc::kTiffEntries, m_stream->Write(&v, 2));
}

IPlavexError* CZrByteOrderStream::WriteLong(const uint32_t* value) {
  if (!m_stream) return NoStream();
  m_position += 4;
  uint32_t v = m_swap ? Swap32(*value) : *value;
  return PLAVEX_ADD(zrsrc::kTiffEntries, m_stream->Write(&v, 4));
}

IPlavexError* CZrByteOrderStream::ReadBytes(void* buffer, uint32_t n) {
  if (!m_stream) return NoStream();
  m_position += n;
  // An empty read succeeds without touching the stream, so buffer may be null then.
  if (n == 0) return nullptr;
  return PLAVEX_ADD(zrsrc::kTiffEntries, m_stream->Read(buffer, n));
}

IPlavexError* CZrByteOrderStream::WriteBytes(const void* buffer, uint32_t n) {
  if (!m_stream) return NoStream();
  m_position += n;
  if (n == 0) return nullptr;
  return PLAVEX_ADD(zrsrc::kTiffEntries, m_stream->Write(buffer, n));
}

IPlavexError* CZrByteOrderStream::Seek(int32_t offset, int32_t relative) {
  if (!m_stream) return NoStream();
  if (relative == 0) {
    m_position = static_cast<uint32_t>(offset);
  } else {
    // A negative offset works through unsigned wraparound: position 100 with offset -4 becomes 96.
    m_position += static_cast<uint32_t>(offset);
  }
  return PLAVEX_ADD(zrsrc::kTiffEntries, m_stream->Seek(offset, relative == 0 ? 0 : 1));
}

IPlavexError* CZrByteOrderStream::SeekTo(uint32_t offset) {
  // Seek takes a signed offset, so a larger value would turn negative in the cast below.
  if (offset > 0x7FFFFFFFu) return PLAVEX_NEW(zrsrc::kTiffEntries, 0, zrerr::kBadDirectoryData);
  return Seek(static_cast<int32_t>(offset), 0);
}

IPlavexError* CZrByteOrderStream::Tell(uint32_t* position) {
  if (!m_stream) return NoStream();
  int32_t pos = 0;
  IPlavexError* err = m_stream->Tell(&pos);
  if (err) return PLAVEX_ADD(zrsrc::kTiffEntries, err);
  *position = static_cast<uint32_t>(pos);
  m_position = *position;
  return nullptr;
}

uint32_t CZrByteOrderStream::GetStreamSize() {
  uint32_t size = 0xFFFFFFFFu;
  if (!m_stream) return size;
  IPlavexError* err = m_stream->GetSize(&size);
  if (err) {
    // The size is the only result, so the error is released here and not passed on.
    err->Release();
    return 0xFFFFFFFFu;
  }
  return size;
}
