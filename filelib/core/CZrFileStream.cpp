/*
 * Reads and writes a named file through one of three channels: a Windows handle for reading files
 * whose size fits 32 bits, a stdio reader for larger ones, and a stdio writer for the other modes.
 * Open closes what was open and picks the channel; the other calls test HasHandle first and
 * otherwise use whichever stdio stream exists. On the handle the position is m_pos alone, so Seek
 * only changes a number and the next Read does the file access. SetFileName has to come before
 * Open.
 */
#include "filelib/core/CZrFileStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "zrwin/zrcrt.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {

IPlavexError* StreamError(long code) { return PLAVEX_NEW(zrsrc::kFileStream, 0, code); }

}  // namespace

IPlavexError* CZrFileStream::Create(CZrFileStream** out) {
  if (!out) return StreamError(zrerr::kBadArgument);
  *out = new (std::nothrow) CZrFileStream();
  return *out ? nullptr : StreamError(zrerr::kOutOfMemory);
}

CZrFileStream::~CZrFileStream() {
  // A destructor cannot pass an error on, so one would be released here.
  IPlavexError* err = Close();
  if (err) err->Release();
}

IPlavexError* CZrFileStream::SetFileName(const PlavexFile* path) {
  // A null path keeps the earlier name; a new one has no effect on a file already open.
  if (path) m_path = *path;
  return nullptr;
}

IPlavexError* CZrFileStream::OpenForReading() {
  // The stand-in opens regular files only and never waits on the path.
  HANDLE file = CreateFileA(m_path.GetPath(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Tested before m_file is set, since HasHandle compares with null and INVALID_HANDLE_VALUE is
  // not null.
  if (file == INVALID_HANDLE_VALUE) return StreamError(zrerr::kOpenFailed);
  m_file = file;
  DWORD high = 0;
  const DWORD size = GetFileSize(m_file, &high);
  // A low word of 0xFFFFFFFF can mean failure or a real size; both cases go on to stdio.
  if (size != INVALID_FILE_SIZE && high == 0) {
    m_size = size;
    m_pos = 0;
    return nullptr;
  }
  // A size beyond 32 bits: stdio reads the file as far as its positions reach.
  IPlavexError* err = Close();
  if (err) err->Release();
  // Close has set m_file to null, so from here on HasHandle is false and the calls use m_reader.
  m_reader = zrwin::fopen(m_path.GetPath(), "rb");
  return m_reader ? nullptr : StreamError(zrerr::kOpenFailed);
}

IPlavexError* CZrFileStream::Open(uint8_t mode) {
  IPlavexError* closed = Close();
  if (closed) closed->Release();
  m_mode = mode;
  if (mode == kModeRead) return OpenForReading();
  // Every mode but kModeRead lands here: "wb" empties an existing file, and _SH_DENYWR keeps other
  // writers out while it is open.
  m_writer = zrwin::_fsopen(m_path.GetPath(), "wb", _SH_DENYWR);
  return m_writer ? nullptr : StreamError(zrerr::kOpenFailed);
}

IPlavexError* CZrFileStream::Close() {
  if (m_file) CloseHandle(m_file);
  m_file = nullptr;
  m_size = 0;
  m_pos = 0;
  m_block.reset();
  // A fill of 0 makes the read-ahead block match no position, so bytes of the old file are not
  // served after a reopen.
  m_blockStart = m_blockFill = 0;
  if (m_reader) std::fclose(m_reader);
  m_reader = nullptr;
  if (m_writer) std::fclose(m_writer);
  m_writer = nullptr;
  return nullptr;
}

const uint8_t* CZrFileStream::GetDirectPointer() { return nullptr; }

uint32_t CZrFileStream::ReadAt(uint32_t offset, void* out, uint32_t count) {
  // The offset travels with the request, so the read does not depend on the handle's own file
  // pointer.
  OVERLAPPED at = {};
  at.Offset = offset;
  DWORD done = 0;
  return ReadFile(m_file, out, count, &done, &at) ? done : 0;
}

IPlavexError* CZrFileStream::FillBlock(uint32_t offset) {
  // Allocated at the first small read and kept until Close; a stream read only in large pieces
  // never needs it.
  if (!m_block) {
    m_block.reset(new (std::nothrow) uint8_t[kBlockBytes]);
    if (!m_block) return StreamError(zrerr::kOutOfMemory);
  }
  // For offset 70000 in a file of 100000 bytes the block starts at 65536 and is asked for the
  // remaining 34464 bytes.
  m_blockStart = offset - offset % kBlockBytes;
  // Of a file cut short since it was opened, what it still holds is kept.
  m_blockFill = ReadAt(m_blockStart, m_block.get(), std::min<uint32_t>(kBlockBytes, m_size - m_blockStart));
  return offset - m_blockStart < m_blockFill ? nullptr : StreamError(zrerr::kShortData);
}

IPlavexError* CZrFileStream::Read(void* buffer, uint32_t count) {
  if (m_mode == 0) return StreamError(zrerr::kNotAvailable);
  if (HasHandle()) {
    // The position is compared first because a seek may have left it past the end, where m_size -
    // m_pos would wrap. A request that reaches past the end is refused whole, with nothing copied.
    if (m_pos > m_size || count > m_size - m_pos) return StreamError(zrerr::kShortData);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t pos = m_pos, left = count;
    while (left > 0) {
      // With block 0 loaded, a read of 100000 bytes at 65530 takes 6 bytes from the block, then
      // the other 99994 directly in one call. A smaller remainder would go through FillBlock,
      // whose success guarantees that this test holds on the next round.
      if (pos >= m_blockStart && pos - m_blockStart < m_blockFill) {
        const uint32_t n = std::min(left, m_blockFill - (pos - m_blockStart));
        std::memcpy(out, m_block.get() + (pos - m_blockStart), n);
        out += n;
        pos += n;
        left -= n;
      } else if (left >= kBlockBytes) {
        if (ReadAt(pos, out, left) != left) return StreamError(zrerr::kShortData);
        pos += left;
        left = 0;
      } else if (IPlavexError* err = FillBlock(pos)) {
        return err;
      }
    }
    // The position moves only when the whole request has succeeded; after a failure it stays,
    // though the buffer may be partly filled.
    m_pos = pos;
    return nullptr;
  }
  FILE* f = m_reader ? m_reader : m_writer;
  if (!f) return StreamError(zrerr::kNotAvailable);
  if (count == 0) return nullptr;
  return std::fread(buffer, 1, count, f) == count ? nullptr : StreamError(zrerr::kShortData);
}

IPlavexError* CZrFileStream::Write(const void* data, uint32_t count) {
  if (count == 0) return nullptr;
  if (m_mode == kModeRead) {
    // The error tells the states apart: refused on a handle, failed on a stdio reader, not
    // available when nothing is open.
    if (HasHandle()) return StreamError(zrerr::kWriteRefused);
    return StreamError(m_reader ? zrerr::kWriteFailed : zrerr::kNotAvailable);
  }
  if (!m_writer) return StreamError(zrerr::kNotAvailable);
  // Flushing after each write lets a failure to pass the data on show up in the call that wrote
  // it.
  if (std::fwrite(data, 1, count, m_writer) != count || std::fflush(m_writer) != 0) {
    return StreamError(zrerr::kWriteFailed);
  }
  return nullptr;
}

IPlavexError* CZrFileStream::Seek(int32_t offset, int32_t origin) {
  if (HasHandle()) {
    // 64 bits keep the sum of an unsigned position and a signed offset from wrapping.
    int64_t target;
    switch (origin) {
      case 0:
        if (offset < 0) return StreamError(zrerr::kSeekFailed);
        target = offset;  // past the end allowed; reads there fail
        break;
      case 1:
        target = static_cast<int64_t>(m_pos) + offset;
        // Unlike origin 0, a relative seek may reach the end but not pass it: with size 100 and
        // position 90, an offset of 10 works and 11 fails.
        if (target < 0 || target > m_size) return StreamError(zrerr::kSeekFailed);
        break;
      case 2:
        target = static_cast<int64_t>(m_size) + offset;
        if (offset > 0 || target < 0) return StreamError(zrerr::kSeekFailed);
        break;
      default:
        return nullptr;
    }
    m_pos = static_cast<uint32_t>(target);
    return nullptr;
  }
  FILE* f = m_reader ? m_reader : m_writer;
  if (!f) return StreamError(zrerr::kNotAvailable);
  return std::fseek(f, offset, origin) == 0 ? nullptr : StreamError(zrerr::kSeekFailed);
}

IPlavexError* CZrFileStream::Tell(int32_t* position) {
  if (!position) return StreamError(zrerr::kBadArgument);
  if (HasHandle()) {
    // Reading works beyond 2 GiB, but such a position does not fit the signed result.
    if (m_pos > 0x7FFFFFFFu) return StreamError(zrerr::kNoPosition);
    *position = static_cast<int32_t>(m_pos);
    return nullptr;
  }
  FILE* f = m_reader ? m_reader : m_writer;
  if (!f) return StreamError(zrerr::kNotAvailable);
  long pos = std::ftell(f);
  if (pos == -1) return StreamError(zrerr::kNoPosition);
  *position = static_cast<int32_t>(pos);
  return nullptr;
}

IPlavexError* CZrFileStream::GetFileTime(struct tm* out) {
  if (!out) return StreamError(zrerr::kBadArgument);
  // Asks by path, so it needs a file name but no open stream.
  struct zrwin::_stat st;
  if (zrwin::_stat(m_path.GetPath(), &st) != 0) return StreamError(zrerr::kNoFileInfo);
  time_t created = st.st_ctime;
  struct tm local;
  if (!localtime_r(&created, &local)) return StreamError(zrerr::kNotAvailable);
  *out = local;
  return nullptr;
}

IPlavexError* CZrFileStream::GetFileName(PlavexFile* out) {
  if (!out) return StreamError(zrerr::kBadArgument);
  *out = m_path;
  return nullptr;
}

IPlavexError* CZrFileStream::GetSize(uint32_t* size) {
  if (!size) return StreamError(zrerr::kBadArgument);
  // An open handle answers with the size taken at open; otherwise the path is queried now, so a
  // file being written shows its current size.
  if (HasHandle()) {
    *size = m_size;
    return nullptr;
  }
  struct zrwin::_stat st;
  if (zrwin::_stat(m_path.GetPath(), &st) != 0 || st.st_size < 0) {
    return StreamError(zrerr::kNoFileInfo);
  }
  *size = static_cast<uint32_t>(st.st_size);
  return nullptr;
}
