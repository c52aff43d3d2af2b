/*
 * Compresses an 8-bit grey or 24-bit RGB source to JPEG with the Pegasus library, which is steered
 * through a parameter block and returns a code whenever it wants something. Begin fills the block
 * and runs the init phase; the caller then repeats EncodeStep, which handles at most one response
 * per call. OnPictoolsResponse serves these responses: input requests fetch the next band of rows
 * through FillBand, output requests send the queue to the stream through FlushOutput. The queue
 * pointers live in the block, so block, buffers and row counters have to change together.
 */
#include "readers/base/CZrJpegEncoder.h"

#include <cstdlib>
#include <cstring>

#include "framework/base/ZrErrorCodes.h"
#include "pictools/Pegasus.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/base/ZrReadSourceRect.h"
#include "zrwin/zrabi.h"
#include "framework/base/ZrSourceIds.h"

namespace {
// The thumbnail encoder's errors carry source 0.
constexpr long kSrc = zrsrc::kThumbnailEncoder;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return PLAVEX_ADD(kSrc, err); }

// Status words the response handler leaves in the block.
constexpr int32_t kStatusNoRows = -1006;
constexpr int32_t kStatusNoOutput = -1014;
constexpr int32_t kStatusUnexpected = -1505;

// Block fields that carry constants of the compression request.
constexpr uint32_t kOffFlags = 1152;
constexpr uint32_t kOffOptionFlags = 1844;
constexpr uint32_t kOffConstant4 = 1872;
constexpr uint32_t kOffConstant3 = 1920;

struct QualityRow {
  uint32_t luminance, chrominance, subsampling;
};
// Quality codes 1 to 15: lower codes compress harder.
constexpr QualityRow kQuality[16] = {
    {0, 0, 0},     {255, 255, 2}, {240, 240, 2}, {220, 220, 2}, {200, 200, 2}, {180, 180, 2},
    {160, 160, 2}, {140, 140, 2}, {120, 120, 2}, {100, 100, 2}, {85, 85, 2},   {70, 70, 2},
    {24, 30, 2},   {15, 15, 1},   {7, 7, 0},     {0, 0, 0},
};
}  // namespace

bool CZrJpegEncoder::QualityValues(uint32_t code, uint32_t* luminance, uint32_t* chrominance,
                                   uint32_t* subsampling) {
  // Only the low four bits count: code 18 is taken as 2 and gives 240, 240, 2, while 16 becomes 0
  // and is refused.
  code &= 15;
  if (code == 0) return false;
  *luminance = kQuality[code].luminance;
  *chrominance = kQuality[code].chrominance;
  *subsampling = kQuality[code].subsampling;
  return true;
}

CZrJpegEncoder::CZrJpegEncoder() { std::memset(m_block, 0, sizeof m_block); }

CZrJpegEncoder::~CZrJpegEncoder() {
  // The library is ended before the buffers go, because the block still points into them.
  Terminate();
  if (m_responseError) m_responseError->Release();
  std::free(m_input);
  std::free(m_outputBuffer);
}

void DeleteJpegEncoder(CZrJpegEncoder** holder) {
  if (holder && *holder) delete *holder;
}

// Rounds up to the next multiple of kAlignment, which has to be a power of two for the mask to
// work. The result can lie up to kAlignment - 1 bytes further on, which is why the buffers are
// allocated kAlignment bytes larger.
uint8_t* CZrJpegEncoder::Aligned(uint8_t* p) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + kAlignment - 1) &
                                    ~static_cast<uintptr_t>(kAlignment - 1));
}

// Stores the low byte first and needs no alignment of off: 0x01000204 becomes 04 02 00 01.
void CZrJpegEncoder::PutWord(uint32_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) m_block[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t CZrJpegEncoder::GetWord(uint32_t off) const {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | m_block[off + i];
  return v;
}

void CZrJpegEncoder::Terminate() {
  // Makes repeated calls do nothing, so Begin, EncodeStep and the destructor can call this without
  // knowing the state.
  if (!m_running) return;
  Pegasus(m_block, pictools::kRequestTerminate);
  m_running = 0;
}

void CZrJpegEncoder::SetUpOutputQueue() {
  uint8_t* start = Aligned(m_outputBuffer);
  // Front equal to rear means an empty queue; FlushOutput returns to this same state after a
  // write.
  PutPointer(pictools::kOffOutStart, start);
  PutPointer(pictools::kOffOutFront, start);
  PutPointer(pictools::kOffOutRear, start);
  PutPointer(pictools::kOffOutEnd, start + m_outputSize);
}

IPlavexError* CZrJpegEncoder::Begin(IZrByteStream* output, IPlavexDataSource* source, uint32_t kind,
                                    uint32_t quality, uint8_t subsampling) {
  if (!output || !source || (kind != 16 && kind != 32)) return Fail(zrerr::kBadArgument);
  // A second Begin ends the encoding before it.
  Terminate();
  if (m_responseError) {
    m_responseError->Release();
    m_responseError = nullptr;
  }
  m_output = output;
  m_source = source;
  std::memset(m_block, 0, sizeof m_block);
  // Stays 1 until the init phase has succeeded, so EncodeStep returns at once after a Begin that
  // fails from here on.
  m_done = 1;
  m_strip = 1;
  long width = 0, height = 0, colorSpace = 0;
  IPlavexError* err = source->GetSize(&width, &height);
  if (!err) err = source->GetColorSpace(&colorSpace);
  if (err) return Add(err);
  // An empty source would leave the band loop nothing to supply.
  if (width <= 0 || height <= 0) return Fail(zrerr::kBadArgument);
  uint32_t bits;
  switch (static_cast<uint32_t>(colorSpace)) {
    case plavex::kCsGrey8: m_bytesPerPixel = 1; bits = 8; break;
    case plavex::kCsRgb8: m_bytesPerPixel = 3; bits = 24; break;
    default: return Fail(zrerr::kBadArgument);
  }
  m_width = static_cast<uint32_t>(width);
  m_height = static_cast<uint32_t>(height);
  // Multiplied in 64 bits so that the product cannot wrap. An RGB width of 715827882 gives
  // 2147483646 and passes; one pixel more is refused.
  if (static_cast<uint64_t>(m_width) * m_bytesPerPixel > 0x7FFFFFFFu) return Fail(zrerr::kBadArgument);
  m_rowBytes = m_width * m_bytesPerPixel;
  uint32_t lum, chrom, sub;
  if (!QualityValues(quality, &lum, &chrom, &sub)) return Fail(zrerr::kBadArgument);
  // The argument replaces the table's code, turning the 2 of quality 2 or the 0 of quality 14 into
  // 1. The grey test has to follow it, because a grey image takes 0 in either case.
  if (subsampling) sub = 1;
  if (bits == 8) sub = 0;
  PutWord(pictools::kOffSize, kBlockSize);
  m_block[8] = 20;
  m_block[9] = 2;
  PutWord(pictools::kOffOperation, pictools::kOpCompressJpeg);
  PutWord(pictools::kOffWidth, m_width);
  // Negated, as Windows bitmaps mark rows stored top first; FillBand delivers them in that order.
  PutWord(pictools::kOffHeight, static_cast<uint32_t>(-static_cast<int32_t>(m_height)));
  m_block[32] = 1;
  m_block[pictools::kOffBitCount] = static_cast<uint8_t>(bits);
  PutWord(pictools::kOffCompression, 4);
  PutWord(kOffFlags, 0);
  // Grey sets the lowest bit, giving 0x01000205.
  PutWord(kOffOptionFlags, 0x01000204u + (bits == 8 ? 1 : 0));
  PutWord(pictools::kOffLumQuality, lum);
  PutWord(pictools::kOffChromQuality, chrom);
  PutWord(pictools::kOffSubsampling, sub);
  PutWord(kOffConstant4, 4);
  PutWord(kOffConstant3, 3);
  // The output buffer is kept across Begin calls; a failed allocation is
  // reported before any queue is built on it.
  if (!m_outputBuffer) {
    m_outputBuffer = static_cast<uint8_t*>(std::malloc(kOutputSize + kAlignment));
    if (!m_outputBuffer) return Fail(zrerr::kOutOfMemory);
    m_outputSize = kOutputSize;
  }
  SetUpOutputQueue();
  PutPointer(pictools::kOffContext, reinterpret_cast<const uint8_t*>(this));
  // The input buffer is sized from this source's tile rows on the first step.
  std::free(m_input);
  // A null m_input is also what makes the next EncodeStep do its first-step setup.
  m_input = nullptr;
  m_inputSize = 0;
  int32_t result = Pegasus(m_block, pictools::kRequestInit);
  // Set whatever the result was, so that Terminate below really sends its request after a failed
  // init too.
  m_running = 1;
  while (result != pictools::kResultDone && result != pictools::kResultFailed) {
    if (OnPictoolsResponse(result)) {
      Terminate();
      return FailedEncoding();
    }
    result = Pegasus(m_block, pictools::kRequestContinue);
  }
  if (result == pictools::kResultFailed) {
    Terminate();
    return Fail(zrerr::kNotAvailable);
  }
  m_done = 0;
  return nullptr;
}

IPlavexError* CZrJpegEncoder::WriteStartOfImage() {
  // m_output is set by Begin, so Begin has to come first.
  if (!m_output) return Fail(zrerr::kNotReady);
  const uint8_t ff = 0xFF, soi = 0xD8;
  IPlavexError* err = m_output->Write(&ff, 1);
  if (!err) err = m_output->Write(&soi, 1);
  return Add(err);
}

IPlavexError* CZrJpegEncoder::EncodeStep() {
  // Further calls after the end return null and do nothing.
  if (m_done) return nullptr;
  if (!m_input) {
    long tile = 0;
    IPlavexError* err = m_source->GetTileSize(&tile);
    if (err) return Add(err);
    // A tile size of 0 would give bands of no rows and a loop without end.
    if (tile <= 0) return Fail(zrerr::kBadArgument);
    m_tileRows = static_cast<uint32_t>(tile);
    // The 16 extra rows leave room for bytes the library has not consumed when a full band is
    // added behind them. With 64 tile rows of 300 bytes the buffer holds 80 × 300 = 24000 bytes.
    const uint64_t size = (static_cast<uint64_t>(m_tileRows) + 16) * m_rowBytes;
    if (size > 0x7FFFFFFFu - kAlignment) return Fail(zrerr::kOutOfMemory);
    m_inputSize = static_cast<uint32_t>(size);
    m_input = static_cast<uint8_t*>(std::malloc(m_inputSize + kAlignment));
    if (!m_input) return Fail(zrerr::kOutOfMemory);
    uint8_t* start = Aligned(m_input);
    PutPointer(pictools::kOffInStart, start);
    PutPointer(pictools::kOffInFront, start);
    PutPointer(pictools::kOffInRear, start);
    PutPointer(pictools::kOffInEnd, start + m_inputSize);
    m_nextRow = 0;
    m_bandRows = m_tileRows;
    // Starts the compression; the code it returns is already handled below, in this same call.
    m_state = Pegasus(m_block, pictools::kRequestExecute);
  }
  if (m_state != pictools::kResultDone && m_state != pictools::kResultFailed) {
    // A refused response becomes a failure without another Pegasus call; otherwise the new code
    // waits for the next EncodeStep.
    m_state = OnPictoolsResponse(m_state) ? pictools::kResultFailed : Pegasus(m_block, pictools::kRequestContinue);
  }
  if (m_state != pictools::kResultDone && m_state != pictools::kResultFailed) return nullptr;
  // PICTools has finished: its last bytes are still in the output queue.
  IPlavexError* err = m_state == pictools::kResultDone ? FlushOutput() : nullptr;
  Terminate();
  m_done = 1;
  if (m_state == pictools::kResultFailed) return FailedEncoding();
  return Add(err);
}

IPlavexError* CZrJpegEncoder::FailedEncoding() {
  IPlavexError* failed = Fail(zrerr::kNotAvailable);
  if (m_responseError) failed = IPlavexError::Add(failed, kSrc, __LINE__, m_responseError);
  // The chained error now owns the response error, so the member is cleared without a Release;
  // otherwise the destructor would release it a second time.
  m_responseError = nullptr;
  return failed;
}

// Returns true when the encoding must stop. The reason is left as a status word in the block and,
// where a call failed, as an error in m_responseError.
bool CZrJpegEncoder::OnPictoolsResponse(int32_t response) {
  int32_t status = 0;
  IPlavexError* err = nullptr;
  switch (response) {
    case 4: case 5: case 6: case 16:
      break;
    case pictools::kResponseOutput:
      if (GetWord(pictools::kOffOutStart) == 0) {
        SetUpOutputQueue();
      } else if ((err = FlushOutput())) {
        status = kStatusNoOutput;
      }
      break;
    case pictools::kResponseInput: {
      uint8_t* start = GetPointer(pictools::kOffInStart);
      uint8_t* front = GetPointer(pictools::kOffInFront);
      uint8_t* rear = GetPointer(pictools::kOffInRear);
      const uint8_t* end = start + m_inputSize;
      // The pointers come back from the block, so their order and limits are checked before memory
      // is moved. A request during Begin is refused here too, since m_input is still null.
      if (!m_input || front < start || rear < front || rear > end) {
        status = kStatusNoRows;
        break;
      }
      const uint32_t carried = static_cast<uint32_t>(rear - front);
      // Shortens the last band: with 100 rows and bands of 64, the second has 36. A request after
      // that gets a band of 0 rows and is refused.
      if (m_nextRow + m_bandRows > m_height) m_bandRows = m_height - m_nextRow;
      // Carried bytes and the next band must fit the buffer.
      if (static_cast<uint64_t>(carried) + static_cast<uint64_t>(m_bandRows) * m_rowBytes > m_inputSize ||
          m_bandRows == 0) {
        status = kStatusNoRows;
        break;
      }
      // Unconsumed bytes move to the start before the band is written behind them; memmove is
      // needed because the two ranges may overlap.
      if (carried) std::memmove(start, front, carried);
      if ((err = FillBand(start + carried))) {
        status = kStatusNoRows;
        break;
      }
      PutPointer(pictools::kOffInFront, start);
      PutPointer(pictools::kOffInRear, start + carried + static_cast<size_t>(m_bandRows) * m_rowBytes);
      // Bit 0 is set once the source's last row is in the queue; the other flag bits are kept.
      if (m_nextRow >= m_height) PutWord(pictools::kOffInFlags, GetWord(pictools::kOffInFlags) | 1u);
      break;
    }
    default:
      status = kStatusUnexpected;
      break;
  }
  PutWord(pictools::kOffStatus, static_cast<uint32_t>(status));
  if (err) {
    // The first error is kept, as the one nearest the cause; a later one is released so that it
    // does not leak.
    if (m_responseError) {
      err->Release();
    } else {
      m_responseError = err;
    }
  }
  return status != 0;
}

IPlavexError* CZrJpegEncoder::FillBand(uint8_t* destination) {
  if (m_nextRow + m_bandRows > m_height) m_bandRows = m_height - m_nextRow;
  const PlavexRect rect = {0, static_cast<long>(m_nextRow), static_cast<long>(m_width),
                           static_cast<long>(m_nextRow + m_bandRows)};
  IPlavexError* err = ZrReadSourceRect(m_source, m_bytesPerPixel, rect, destination, kSrc);
  if (err) return err;
  // Advances only after a successful read. The rectangle's bottom is exclusive, so the next band
  // starts at the row where this one ended.
  m_nextRow += m_bandRows;
  return nullptr;
}

IPlavexError* CZrJpegEncoder::FlushOutput() {
  uint8_t* start = GetPointer(pictools::kOffOutStart);
  if (!start) {
    SetUpOutputQueue();
    return nullptr;
  }
  uint8_t* front = GetPointer(pictools::kOffOutFront);
  uint8_t* rear = GetPointer(pictools::kOffOutRear);
  // Taken from the encoder's own buffer and not from the block, so a wrong rear pointer cannot
  // make Write read past the allocation.
  const uint8_t* end = Aligned(m_outputBuffer) + m_outputSize;
  if (front < start || rear < front || rear > end) return Fail(zrerr::kBadArgument);
  // The library's SOI and any APPn segments before the first table or frame
  // segment are dropped: the callers write their own.
  if (m_strip && front < rear && front[0] == 0xFF) {
    // Example: FF D8 moves p by 2; FF E0 00 10 has length 16 and moves it by 18, to offset 20. If
    // FF DB stands there, writing starts at offset 20.
    uint8_t* p = front;
    while (p + 2 < rear) {
      if (p[0] != 0xFF) break;
      const uint8_t m = p[1];
      if (m == 0xD8) {
        p += 2;
        continue;
      }
      if (m == 0xDB || m == 0xC0) {
        front = p;
        // Later flushes are written whole, since they hold the continuation of the stream.
        m_strip = 0;
        break;
      }
      if (m == 0xDA || p + 4 > rear) break;
      const uint32_t length = static_cast<uint32_t>(p[2]) << 8 | p[3];
      // The length includes its own two bytes, so less than 2 is malformed. A segment reaching the
      // last bytes of the queue also ends the search, as no marker could be read behind it.
      if (length < 2 || p + 2 + length >= rear - 2) break;
      p += 2 + length;
    }
  }
  IPlavexError* err = front < rear ? m_output->Write(front, static_cast<uint32_t>(rear - front)) : nullptr;
  if (err) return Add(err);
  // Emptied only after a successful write; resetting both pointers to the start gives the library
  // the full buffer again.
  PutPointer(pictools::kOffOutFront, start);
  PutPointer(pictools::kOffOutRear, start);
  return nullptr;
}
