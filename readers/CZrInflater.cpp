#include "readers/CZrInflater.h"

#include <cstring>

#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"
#include "readers/ZrAdler32.h"
#include "zrwin/windows.h"

namespace {
const long kSrc = zrsrc::kInflate;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
}  // namespace

IPlavexError* MapZlibError(int result) {
  switch (result) {
    case Z_OK:
    case Z_STREAM_END: return nullptr;
    case Z_BUF_ERROR: return Fail(zrerr::kBadArgument);
    case Z_MEM_ERROR: return Fail(zrerr::kOutOfMemory);
    case Z_NEED_DICT: return Fail(zrerr::kUnsupported);
    default: return Fail(zrerr::kNotAvailable);
  }
}

CZrInflater::CZrInflater() {
  std::memset(&m_zlib, 0, sizeof m_zlib);
}

CZrInflater::~CZrInflater() { Reset(); }

void CZrInflater::Reset() {
  if (m_open) inflateEnd(&m_zlib);
  m_open = false;
  std::memset(&m_zlib, 0, sizeof m_zlib);
  m_state = kNoStream;
  m_input = nullptr;
  m_inputLength = 0;
}

void CZrInflater::Restart() {
  if (!m_open || inflateReset(&m_zlib) != Z_OK) {
    Reset();
    return;
  }
  TakeOverCheck();
  m_state = kNeedInput;
  m_input = nullptr;
  m_inputLength = 0;
}

void CZrInflater::SetInput(const uint8_t* data, uint32_t length) {
  m_input = data;
  m_inputLength = data ? length : 0;
}

IPlavexError* CZrInflater::Inflate(uint8_t* output, uint32_t* length) {
  if (!output || !length) return Fail(zrerr::kBadArgument);
  if (m_state == kStreamEnd) {
    *length = 0;
    return nullptr;
  }
  // A new stream or one waiting for input needs input; a stream whose
  // output was full may still hold output without any.
  if (m_state != kInflating && (!m_input || m_inputLength == 0)) return Fail(zrerr::kBadArgument);
  if (*length == 0) return Fail(zrerr::kBadArgument);
  if (m_state == kNoStream) {
    // Any zlib of major version 1 takes this version text.
    int result = inflateInit_(&m_zlib, "1.1.4", static_cast<int>(sizeof(z_stream)));
    if (result != Z_OK) {
      Reset();
      return MapZlibError(result);
    }
    m_open = true;
    TakeOverCheck();
    m_state = kNeedInput;
  }
  m_zlib.next_in = const_cast<Bytef*>(m_input);
  m_zlib.avail_in = m_inputLength;
  m_state = kInflating;
  m_zlib.next_out = output;
  m_zlib.avail_out = *length;
  const uint8_t* from = m_input;
  int result = inflate(&m_zlib, Z_NO_FLUSH);
  const uint32_t produced = *length - m_zlib.avail_out;
  m_input = m_zlib.next_in;
  m_inputLength = m_zlib.avail_in;
  if (m_ownCheck && (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR) &&
      !CheckOutput(from, output, produced, result == Z_STREAM_END)) {
    result = Z_DATA_ERROR;  // zlib's answer to a wrong check value
  }
  if (result == Z_STREAM_END) {
    *length = produced;
    m_state = kStreamEnd;
    inflateEnd(&m_zlib);
    m_open = false;
    return nullptr;
  }
  // No progress for want of input is not an error of the stream: zlib
  // answers Z_BUF_ERROR when the input was used up just as the output
  // filled.
  if (result == Z_OK || (result == Z_BUF_ERROR && m_inputLength == 0 && m_zlib.avail_out != 0)) {
    *length = produced;
    // Output left over means zlib stopped for want of input; a full output
    // may have more behind it.
    m_state = m_zlib.avail_out == 0 ? kInflating : kNeedInput;
    return nullptr;
  }
  Reset();
  *length = produced;
  return MapZlibError(result);
}

void CZrInflater::TakeOverCheck() {
  m_adler = 1;
  std::memset(m_last, 0, sizeof m_last);
#if ZLIB_VERNUM >= 0x1290
  // The plain form (no SSE2 reported) leaves the check to zlib, turned
  // back on since a restarted stream keeps the setting.
  const bool own = zrwin::CpuHasSSE2();
  m_ownCheck = inflateValidate(&m_zlib, own ? 0 : 1) == Z_OK && own;
#else
  m_ownCheck = false;
#endif
}

bool CZrInflater::CheckOutput(const uint8_t* from, const uint8_t* output, uint32_t produced, bool end) {
  if (produced) m_adler = ZrAdler32(m_adler, output, produced);
  const size_t consumed = static_cast<size_t>(m_input - from);
  if (consumed >= 4) {
    std::memcpy(m_last, m_input - 4, 4);
  } else if (consumed > 0) {
    std::memmove(m_last, m_last + consumed, 4 - consumed);
    std::memcpy(m_last + 4 - consumed, from, consumed);
  }
  if (!end) return true;
  // The stream ends with the check value, most significant byte first.
  const uint32_t stored = static_cast<uint32_t>(m_last[0]) << 24 | static_cast<uint32_t>(m_last[1]) << 16 |
                          static_cast<uint32_t>(m_last[2]) << 8 | m_last[3];
  return stored == m_adler;
}

bool CZrInflater::IsStreamEnd(uint32_t* state) const {
  if (state) *state = m_state;
  return m_state == kStreamEnd;
}
