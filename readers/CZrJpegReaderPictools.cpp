// JPEG reader: in-order decoding of sequential files through PICTools. The
// file is fed through a circular input queue of at most 1 MB (an embedded
// image's is about its stored length); the library decodes the whole image
// into one output buffer, from which one band per request is copied into
// the destination. The buffer's pages go back to the system as their rows
// are copied, so that it and the destination never both hold the whole
// image.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pictools/Pegasus.h"
#include "plavex/Plavex.h"
#include "readers/CZrJpegReader.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

// Decodes a whole JPEG through the Pegasus call and hands it out band by band. Both sides share
// m_block, a parameter block whose 32-bit words hold sizes, status and the pointers of the input
// and output queues. The first DecodeBandPictools call starts the library and runs it to the end,
// with OnPictoolsResponse refilling the input and allocating the output whenever the library
// returns with a request. Later calls only copy rows and decommit the pages behind them. After the
// last band or a failed decode the buffers are freed and m_firstRequest is set again, so the next
// call starts afresh.
#define JERR(code) PLAVEX_NEW(m_source, 0, (code))
#define JADD(err) PLAVEX_ADD(m_source, (err))

namespace {
constexpr uint32_t kQueueBytes = 1048576;
// An embedded image's queue: a few pages at least, so that a stored length
// that lies short costs a few more rounds, not one per byte; without a
// stored length, half a block of the file stream.
constexpr uint32_t kEmbeddedQueueMin = 4096, kEmbeddedQueueUnknown = 32768;

// Rounds up to a multiple of 32: 0x1001 becomes 0x1020, and an aligned address stays. The 32 extra
// bytes in both allocations cover the shift.
uint8_t* Align32(uint8_t* p) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 31) & ~static_cast<uintptr_t>(31));
}
uint8_t* WordPtr(uint32_t w) { return ZrWordToPtr<uint8_t>(w); }
}  // namespace

// Stores the low byte first, at any offset: 0x1000602 becomes 02 06 00 01. GetBlockWord reads the
// same order.
void CZrJpegReader::PutBlockWord(uint32_t off, uint32_t v) {
  m_block[off] = static_cast<uint8_t>(v);
  m_block[off + 1] = static_cast<uint8_t>(v >> 8);
  m_block[off + 2] = static_cast<uint8_t>(v >> 16);
  m_block[off + 3] = static_cast<uint8_t>(v >> 24);
}

uint32_t CZrJpegReader::GetBlockWord(uint32_t off) const {
  return static_cast<uint32_t>(m_block[off]) | static_cast<uint32_t>(m_block[off + 1]) << 8 |
         static_cast<uint32_t>(m_block[off + 2]) << 16 | static_cast<uint32_t>(m_block[off + 3]) << 24;
}

void CZrJpegReader::SetEmbeddedLength(uint32_t storedLength) {
  // The old queue must go before m_inputChunk changes, because StartPictoolsDecode reuses an
  // existing m_input without checking its size.
  FreePictoolsBuffers();
  // A stored length of 1000 gives 4096 bytes, 200000 is taken as it is, and 5000000 is cut to
  // 1048576.
  m_inputChunk = storedLength == 0 ? kEmbeddedQueueUnknown
                                   : std::min(std::max(storedLength, kEmbeddedQueueMin), kQueueBytes);
}

void CZrJpegReader::FreePictoolsBuffers() {
  // MEM_RELEASE wants the exact address VirtualAlloc returned and size 0, which is why m_output
  // and m_input keep the unaligned pointers. It also covers pages already decommitted.
  if (m_output) VirtualFree(m_output, 0, MEM_RELEASE);
  m_output = nullptr;
  m_outputReleased = 0;
  if (m_input) VirtualFree(m_input, 0, MEM_RELEASE);
  m_input = nullptr;
  // The block holds pointers into the buffers just freed.
  std::memset(m_block, 0, sizeof m_block);
}

IPlavexError* CZrJpegReader::StartPictoolsDecode() {
  if (m_output) return nullptr;
  m_outputRefused = false;
  m_inputCapacity = m_inputChunk;
  if (!m_input) {
    m_input = static_cast<uint8_t*>(VirtualAlloc(nullptr, m_inputChunk + 32, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!m_input) return JERR(zrerr::kOutOfMemory);
  }
  uint8_t* start = Align32(m_input);
  // The band height is fixed for the whole decode here, so a later change of m_bandRows does not
  // affect it.
  m_pictoolsBandRows = m_bandRows;
  std::memset(m_block, 0, sizeof m_block);
  PutBlockWord(pictools::kOffSize, kPictoolsBlockSize);
  m_block[8] = 20;
  m_block[9] = 1;
  PutBlockWord(pictools::kOffInStart, ZrPtrToWord(start));
  PutBlockWord(pictools::kOffInEnd, ZrPtrToWord(start + m_inputChunk));
  uint32_t size = 0;
  IPlavexError* err = m_stream->GetSize(&size);
  if (err) return JADD(err);
  m_bytesLeft = size;
  // A file smaller than the queue is read whole by the first read.
  if (size < m_inputCapacity) m_inputCapacity = size;
  if ((err = m_stream->Seek(0, 0))) return JADD(err);
  if ((err = m_stream->Read(start, m_inputCapacity))) return JADD(err);
  m_bytesLeft -= m_inputCapacity;
  // Only the copy in the queue is changed: these four bytes become the SOI marker and an APP1
  // marker, so that the library sees a JPEG start.
  if (m_inputCapacity >= 4 && std::memcmp(start, "DMQ0", 4) == 0) {
    start[0] = 0xFF;
    start[1] = 0xD8;
    start[2] = 0xFF;
    start[3] = 0xE1;
  }
  PutBlockWord(pictools::kOffInRear, ZrPtrToWord(start + m_inputCapacity));
  PutBlockWord(pictools::kOffInFront, ZrPtrToWord(start));
  PutBlockWord(pictools::kOffOperation, pictools::kOpDecodeJpeg);
  PutBlockWord(pictools::kOffOptions, 0x1000602);
  PutBlockWord(pictools::kOffBitsPerPixel, m_pixelFormat == plavex::kCsGrey8 ? 8 : 24);
  // The library takes the reduction as a power of two: scale 8 gives 3, and a scale other than 2,
  // 4 or 8 gives 0, full size.
  const uint32_t reduction = m_scale == 2 ? 1 : m_scale == 4 ? 2 : m_scale == 8 ? 3 : 0;
  PutBlockWord(pictools::kOffReduction, reduction);
  PutBlockWord(1872, 256);
  PutBlockWord(52, 0);
  PutBlockWord(56, 0);
  PutBlockWord(1884, 0);
  m_context[0] = ZrPtrToWord(this);
  m_context[1] = 0;
  PutBlockWord(pictools::kOffContext, ZrPtrToWord(m_context));
  int32_t r = Pegasus(m_block, pictools::kRequestInit);
  m_lastResult = r;
  while (r != pictools::kResultDone) {
    if (r == pictools::kResultFailed) return JERR(zrerr::kNotAvailable);
    if (OnPictoolsResponse(m_block, r)) {
      // Terminate after every failed decode (not only the first), so that
      // the library frees what it holds for this block.
      m_terminatePending = 0;
      Pegasus(m_block, pictools::kRequestTerminate);
      return JERR(zrerr::kNotAvailable);
    }
    r = m_lastResult = Pegasus(m_block, pictools::kRequestContinue);
  }
  return nullptr;
}

IPlavexError* CZrJpegReader::DecodeBandPictools() {
  IPlavexError* err = nullptr;
  const uint32_t outW = OutputWidth(), outH = OutputHeight();
  // The whole image is decoded within this one call; later bands skip the block.
  if (m_firstRequest) {
    if ((err = CheckScanCanHoldFrame(2)) || (err = StartPictoolsDecode())) return err;
    int32_t r = Pegasus(m_block, pictools::kRequestExecute);
    bool failed = false;
    while (r != pictools::kResultDone) {
      if (r == pictools::kResultFailed || OnPictoolsResponse(m_block, r)) {
        failed = true;
        break;
      }
      r = Pegasus(m_block, pictools::kRequestContinue);
    }
    m_lastResult = r;
    if (m_terminatePending || failed) {
      m_terminatePending = 0;
      Pegasus(m_block, pictools::kRequestTerminate);
    }
    if (failed || r != pictools::kResultDone) {
      FreePictoolsBuffers();
      // With the buffers gone, the next call has to start from the beginning again.
      m_firstRequest = 1;
      return JERR(m_outputRefused ? zrerr::kOutOfMemory : zrerr::kNotAvailable);
    }
    m_firstRequest = 0;
  }
  // The library's image must be at least the size the destination was given.
  const uint32_t libWidth = GetBlockWord(pictools::kOffWidth);
  // The stride is compared in bits: 100 colour pixels need 2400, so a stride of 299 bytes (2392
  // bits) is refused. Without this, SetData would be given rows that run past the library's data.
  if (!m_output || libWidth < outW || m_outputRows < outH ||
      static_cast<uint64_t>(m_outputStride) * 8 <
          static_cast<uint64_t>(outW) * (m_pixelFormat == plavex::kCsGrey8 ? 8 : 24)) {
    return JERR(zrerr::kNotAvailable);
  }
  const uint8_t* front = WordPtr(GetBlockWord(pictools::kOffOutFront));
  const uint8_t* rear = WordPtr(GetBlockWord(pictools::kOffOutRear));
  // Counts complete rows only. The stride cannot be 0 here, since an output of size 0 is never
  // allocated.
  const uint32_t available = rear > front ? static_cast<uint32_t>(rear - front) / m_outputStride : 0;
  const uint32_t bottom = std::min(m_rowPosition + static_cast<uint32_t>(m_pictoolsBandRows), outH);
  // Rows the library did not produce can never arrive: report it rather
  // than leave the caller asking again.
  if (bottom > available) return JERR(zrerr::kNotAvailable);
  const PlavexRect rect = {0, static_cast<long>(m_rowPosition), static_cast<long>(outW),
                           static_cast<long>(bottom)};
  // front stays at row 0, so the offset is counted from the top of the image, not from the last
  // band.
  err = m_destination->SetData(front + static_cast<size_t>(m_outputStride) * m_rowPosition,
                               static_cast<long>(m_outputStride), rect);
  if (err) return JADD(err);
  // Must be advanced before ReleaseDeliveredRows, which takes it as the end of the delivered rows,
  // and only after SetData has read them.
  m_rowPosition = bottom;
  ReleaseDeliveredRows(front);
  if (m_rowPosition == outH) {
    FreePictoolsBuffers();
    m_firstRequest = 1;
  }
  return nullptr;
}

// Decommits the pages of the output buffer that hold only rows already
// delivered, a large page at a time (the unit large buffers are made of).
void CZrJpegReader::ReleaseDeliveredRows(const uint8_t* front) {
  static const uintptr_t page = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uintptr_t small = info.dwPageSize ? info.dwPageSize : 4096;
    const uintptr_t large = GetLargePageMinimum();
    // GetLargePageMinimum returns 0 where large pages are not supported; the normal page size is
    // used then.
    return large >= small && large % small == 0 ? large : small;
  }();
  const uintptr_t base = reinterpret_cast<uintptr_t>(m_output);
  const uintptr_t delivered = reinterpret_cast<uintptr_t>(front) + static_cast<uintptr_t>(m_outputStride) * m_rowPosition;
  // Rounds down so that a page still holding undelivered rows stays. With 4096-byte pages and a
  // base of 0x10000, rows delivered up to 0x12800 free 0x2000 bytes.
  const uintptr_t end = delivered & ~(page - 1);
  // Nothing new to free; this also catches an end rounded down to below the base.
  if (end <= base + m_outputReleased) return;
  if (VirtualFree(m_output + m_outputReleased, end - base - m_outputReleased, MEM_DECOMMIT)) {
    // Moved only on success, so a failed decommit is tried again with the next band.
    m_outputReleased = static_cast<uint32_t>(end - base);
  }
}

// Serves one request of the library. The outcome goes into the block's status word for the
// library, and true tells the caller to stop and terminate.
bool CZrJpegReader::OnPictoolsResponse(uint8_t* block, int32_t response) {
  int32_t status = pictools::kStatusOk;
  switch (response) {
    case 4:
    case 5:
    case 6:
      break;
    case pictools::kResponseOutput: {
      // A second buffer would overwrite the only pointer to the first.
      if (m_output) {
        status = pictools::kStatusOutputTwice;
        break;
      }
      const int32_t h = static_cast<int32_t>(GetBlockWord(pictools::kOffHeight));
      // The height may be negative; it is widened before the sign change because -INT_MIN does not
      // fit in 32 bits.
      const uint32_t rows = static_cast<uint32_t>(h < 0 ? -static_cast<int64_t>(h) : h);
      const uint32_t width = GetBlockWord(pictools::kOffWidth);
      // Rounds up to whole bytes, computed in 64 bits so that large dimensions do not wrap: 101
      // pixels of 24 bits give 303.
      const uint64_t stride = (static_cast<uint64_t>(GetBlockWord(pictools::kOffBitsPerPixel)) * width + 7) / 8;
      const uint64_t size = stride * rows;
      if (size == 0 || size > 0x7FFFFFFFu - 64) {
        m_outputRefused = true;
        status = pictools::kStatusNoMemory;
        break;
      }
      m_output = static_cast<uint8_t*>(VirtualAlloc(nullptr, static_cast<size_t>(size) + 32, MEM_RESERVE | MEM_COMMIT,
                                                    PAGE_READWRITE));
      m_outputReleased = 0;
      if (!m_output) {
        // Address space for the whole frame may be missing in a 32-bit
        // process.
        m_outputRefused = true;
        status = pictools::kStatusNoMemory;
        break;
      }
      m_outputRows = rows;
      m_outputStride = static_cast<uint32_t>(stride);
      uint8_t* start = Align32(m_output);
      PutBlockWord(pictools::kOffOutStart, ZrPtrToWord(start));
      // Front and rear both at the start mean an empty output queue; DecodeBandPictools later
      // takes rear - front as the bytes produced.
      PutBlockWord(pictools::kOffOutFront, ZrPtrToWord(start));
      PutBlockWord(pictools::kOffOutRear, ZrPtrToWord(start));
      PutBlockWord(pictools::kOffOutEnd, ZrPtrToWord(start + size));
      break;
    }
    case pictools::kResponseInput: {
      uint8_t* s = WordPtr(GetBlockWord(pictools::kOffInStart));
      uint8_t* f = WordPtr(GetBlockWord(pictools::kOffInFront));
      uint8_t* r = WordPtr(GetBlockWord(pictools::kOffInRear));
      uint8_t* e = WordPtr(GetBlockWord(pictools::kOffInEnd));
      // Equal pointers mean an empty queue, so it restarts at the beginning and gets the longest
      // free run.
      if (r == f) r = f = s;
      if (r >= f) {
        if (e - r < 1) {
          // The tail is full; the rear wraps only if the front has moved on and left room at the
          // start.
          if (f > s) r = s;
        } else {
          const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(e - r), m_bytesLeft);
          if (n < 1) {
            status = pictools::kStatusNoInput;
          } else {
            IPlavexError* err = m_stream->Read(r, n);
            if (err) {
              err->Release();
              status = pictools::kStatusReadFailed;
            } else {
              m_bytesLeft -= n;
              // End of file: the rear stays right behind the last byte, and the flag says that no
              // more input follows.
              if (m_bytesLeft == 0) {
                r += n;
                block[pictools::kOffInFlags] |= 1;
              } else if (f > s) {
                // Bytes are left in the file, so the read filled the tail completely; the rear
                // wraps and the block below fills the gap before the front.
                r = s;
              } else {
                r = e;
              }
            }
          }
        }
      }
      if (r < f && status == pictools::kStatusOk) {
        // One byte stays free, as a full queue with r == f would look empty. With f - r = 100, at
        // most 99 bytes are read.
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(f - r - 1), m_bytesLeft);
        IPlavexError* err = n ? m_stream->Read(r, n) : nullptr;
        if (err) {
          err->Release();
          status = pictools::kStatusReadFailed;
        } else {
          m_bytesLeft -= n;
          r += n;
          if (m_bytesLeft == 0) block[pictools::kOffInFlags] |= 1;
        }
      }
      PutBlockWord(pictools::kOffInFront, ZrPtrToWord(f));
      PutBlockWord(pictools::kOffInRear, ZrPtrToWord(r));
      break;
    }
    default:
      status = pictools::kStatusBadResponse;
      break;
  }
  PutBlockWord(pictools::kOffStatus, static_cast<uint32_t>(status));
  return status != pictools::kStatusOk;
}
