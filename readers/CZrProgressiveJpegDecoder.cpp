// libjpeg's fatal-error exit returns here with longjmp into the function
// that made the libjpeg call; those functions hold no C++ objects, so
// nothing is unwound through libjpeg's C frames.
#include "readers/CZrProgressiveJpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include "plavex/Plavex.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

#define PERR(code) PLAVEX_NEW(zrsrc::kProgressiveJpeg, 0, (code))
#define PADD(err) PLAVEX_ADD(zrsrc::kProgressiveJpeg, (err))

namespace {
const JOCTET kEoi[2] = {0xFF, JPEG_EOI};
}  // namespace

// Holds what libjpeg needs for one decode. ErrorManager and Source each begin with libjpeg's own
// struct, so a callback can cast the pointer it is given back to the wrapper and reach the jump
// buffer or the state; pub must stay the first member of both. The Source and the chunk buffer
// come from libjpeg's permanent pool and go with jpeg_destroy, while band and rows live until the
// state is deleted.
struct ZrProgressiveJpegState {
  struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
  };
  struct Source {
    jpeg_source_mgr pub;
    ZrProgressiveJpegState* owner;
  };
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Source* src = nullptr;
  // True only from a successful jpeg_CreateDecompress until SafeDestroy; DecodeRows reads it as
  // the sign that a decode is open.
  bool created = false;
  IZrByteStream* stream = nullptr;
  const uint8_t* direct = nullptr;  // the stream's content when it is in memory
  JOCTET* buffer = nullptr;          // chunks of chunkBytes otherwise
  uint32_t chunkBytes = 0;
  uint32_t size = 0;
  // Bytes not yet handed to libjpeg, so size - bytesLeft is the position of the next input.
  uint32_t bytesLeft = 0;
  bool ended = false;
  // One band of output rows, contiguous so that a band is one SetData.
  std::vector<JSAMPLE> band;
  std::vector<JSAMPROW> rows;
  uint32_t rowBytes = 0;
};

namespace {

typedef ZrProgressiveJpegState State;

void ErrorExit(j_common_ptr cinfo) {
  State::ErrorManager* e = reinterpret_cast<State::ErrorManager*>(cinfo->err);
  // libjpeg requires that error_exit does not return. The jump buffer is valid only while the
  // function that called setjmp is still running, so each Safe function arms it again before its
  // own libjpeg call.
  longjmp(e->jump, 1);
}

// Replaces libjpeg's default, which prints to stderr.
void OutputMessage(j_common_ptr) {}

State* Owner(j_decompress_ptr cinfo) { return reinterpret_cast<State::Source*>(cinfo->src)->owner; }

void InitSource(j_decompress_ptr cinfo) {
  State* st = Owner(cinfo);
  IPlavexError* err = st->stream->Seek(0, 0);
  // The stream's error object cannot travel through libjpeg, so it is released here and the
  // failure goes on as a libjpeg error, which Start returns as kNotAvailable.
  if (err) {
    err->Release();
    ERREXIT(cinfo, JERR_INPUT_EMPTY);
  }
  // Without this the first FillInput would find 0 bytes left and supply the EOI marker at once.
  st->bytesLeft = st->size;
  st->ended = false;
}

// Hands libjpeg the whole content at once when the stream is in memory, else
// the next chunk. Past the end an EOI marker is supplied once and then the
// data counts as exhausted; a stream error is fatal (a suspension would
// leave the caller reading forever).
boolean FillInput(j_decompress_ptr cinfo) {
  State* st = Owner(cinfo);
  // An empty stream gets here on the first call: libjpeg sees FF D9 where the start-of-image
  // marker belongs, and reading the header fails.
  if (st->bytesLeft == 0) {
    if (st->ended) ERREXIT(cinfo, JERR_INPUT_EOF);
    st->ended = true;
    st->src->pub.next_input_byte = kEoi;
    st->src->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  if (st->direct) {
    st->src->pub.next_input_byte = st->direct + (st->size - st->bytesLeft);
    st->src->pub.bytes_in_buffer = st->bytesLeft;
    st->bytesLeft = 0;
    return TRUE;
  }
  // The last chunk may be short: 2,500,000 bytes in chunks of 1,048,576 are read as 1,048,576,
  // 1,048,576 and 402,848.
  const uint32_t n = st->bytesLeft < st->chunkBytes ? st->bytesLeft : st->chunkBytes;
  IPlavexError* err = st->stream->Read(st->buffer, n);
  if (err) {
    err->Release();
    ERREXIT(cinfo, JERR_INPUT_EMPTY);
  }
  st->bytesLeft -= n;
  st->src->pub.next_input_byte = st->buffer;
  st->src->pub.bytes_in_buffer = n;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long n) {
  State* st = Owner(cinfo);
  if (n <= 0) return;
  // The bytes are read and dropped rather than seeked over, which keeps bytesLeft in step with the
  // stream. With 100 bytes buffered and n = 250, the first round leaves n = 150 to take from the
  // next chunk. A skip that goes more than two bytes past the end uses up the EOI and ends in
  // FillInput's fatal error.
  while (n > static_cast<long>(st->src->pub.bytes_in_buffer)) {
    n -= static_cast<long>(st->src->pub.bytes_in_buffer);
    FillInput(cinfo);
  }
  st->src->pub.next_input_byte += n;
  st->src->pub.bytes_in_buffer -= static_cast<size_t>(n);
}

void TermSource(j_decompress_ptr) {}

int SafeCreate(State* st) {
  // The error manager has to be in place first, because jpeg_CreateDecompress can already fail. In
  // that case created stays false and SafeDestroy does not touch the struct.
  st->cinfo.err = jpeg_std_error(&st->err.pub);
  st->err.pub.error_exit = ErrorExit;
  st->err.pub.output_message = OutputMessage;
  if (setjmp(st->err.jump)) return -1;
  jpeg_CreateDecompress(&st->cinfo, JPEG_LIB_VERSION, sizeof(struct jpeg_decompress_struct));
  st->created = true;
  return 0;
}

int SafeInstallSource(State* st) {
  if (setjmp(st->err.jump)) return -1;
  st->src = static_cast<State::Source*>((*st->cinfo.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&st->cinfo), JPOOL_PERMANENT, sizeof(State::Source)));
  st->src->owner = st;
  st->src->pub.init_source = InitSource;
  st->src->pub.fill_input_buffer = FillInput;
  st->src->pub.skip_input_data = SkipInput;
  st->src->pub.resync_to_restart = jpeg_resync_to_restart;
  st->src->pub.term_source = TermSource;
  st->src->pub.next_input_byte = nullptr;
  // An empty buffer makes libjpeg call FillInput for its very first byte.
  st->src->pub.bytes_in_buffer = 0;
  st->cinfo.src = &st->src->pub;
  if (!st->direct) {
    st->buffer = static_cast<JOCTET*>((*st->cinfo.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&st->cinfo), JPOOL_PERMANENT, st->chunkBytes));
  }
  return 0;
}

int SafeStart(State* st, uint32_t scale) {
  if (setjmp(st->err.jump)) return -1;
  // Reading the header fills in libjpeg's default parameters, so the settings below must come
  // after it, and before jpeg_start_decompress, which works out the output size from them.
  jpeg_read_header(&st->cinfo, TRUE);
  st->cinfo.scale_num = 1;
  st->cinfo.scale_denom = scale;
  st->cinfo.dct_method = JDCT_ISLOW;
  // Chroma is replicated, never smoothed, wherever the library decodes.
  st->cinfo.do_fancy_upsampling = FALSE;
  st->cinfo.do_block_smoothing = FALSE;
  // Other component counts keep the colour space libjpeg chose, so output_components is not always
  // 3.
  if (st->cinfo.num_components == 3) st->cinfo.out_color_space = JCS_RGB;
  // For a file with several scans this call reads all of them before the first row is available,
  // so most of the input is consumed during Start.
  jpeg_start_decompress(&st->cinfo);
  return 0;
}

bool AllocRows(State* st, uint32_t rows) {
  // Valid only after jpeg_start_decompress. The width is libjpeg's rounded-up one: 1001 pixels at
  // scale 8 make 126 columns, 378 bytes in RGB, of which 125 columns are delivered.
  st->rowBytes = st->cinfo.output_width * static_cast<uint32_t>(st->cinfo.output_components);
  try {
    st->band.assign(static_cast<size_t>(st->rowBytes) * rows, 0);
    st->rows.resize(rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t i = 0; i < rows; ++i) st->rows[i] = st->band.data() + static_cast<size_t>(i) * st->rowBytes;
  return true;
}

int SafeRead(State* st, uint32_t first, uint32_t count) {
  if (setjmp(st->err.jump)) return -1;
  // libjpeg may return fewer rows than asked for, so the caller loops and passes the rows already
  // filled as first.
  return static_cast<int>(jpeg_read_scanlines(&st->cinfo, st->rows.data() + first, count));
}

int SafeFinish(State* st) {
  if (setjmp(st->err.jump)) return -1;
  // libjpeg raises an error here if output rows are still unread.
  jpeg_finish_decompress(&st->cinfo);
  return 0;
}

void SafeDestroy(State* st) {
  // Makes a repeated Close harmless.
  if (!st->created) return;
  if (!setjmp(st->err.jump)) jpeg_destroy(reinterpret_cast<j_common_ptr>(&st->cinfo));
  st->created = false;
  st->src = nullptr;
  st->buffer = nullptr;
}

}  // namespace

CZrProgressiveJpegDecoder::CZrProgressiveJpegDecoder() = default;

CZrProgressiveJpegDecoder::~CZrProgressiveJpegDecoder() {
  Close();
  delete m_state;
}

void CZrProgressiveJpegDecoder::Close() {
  // The state object and the counters stay, so IsDone and the output size can still be asked for
  // after the last band.
  if (m_state) SafeDestroy(m_state);
}

void CZrProgressiveJpegDecoder::GetProgress(uint32_t* done, uint32_t* total) const {
  const bool finished = IsDone();
  if (done) *done = finished ? 0 : m_rowsDelivered;
  if (total) *total = finished ? 0 : m_outputHeight;
}

IPlavexError* CZrProgressiveJpegDecoder::Start(IZrByteStream* stream, uint32_t rowsPerBand,
                                               uint32_t scale, uint32_t chunkBytes) {
  if (!stream || rowsPerBand == 0 || chunkBytes == 0) return PERR(zrerr::kBadArgument);
  if (scale != 1 && scale != 2 && scale != 4 && scale != 8) return PERR(zrerr::kBadArgument);
  // Close has to come before delete: the state has no destructor that would give back libjpeg's
  // memory.
  Close();
  delete m_state;
  m_state = new (std::nothrow) State();
  if (!m_state) return PERR(zrerr::kOutOfMemory);
  m_stream = stream;
  m_rowsPerBand = rowsPerBand;
  m_scale = scale;
  m_rowsDelivered = 0;
  m_outputWidth = m_outputHeight = 0;
  State* st = m_state;
  // Kept as a plain pointer, so the stream must stay alive until the decode has ended.
  st->stream = stream;
  st->chunkBytes = chunkBytes;
  IPlavexError* err = stream->GetSize(&st->size);
  if (err) return PADD(err);
  // The direct pointer points at the current position: ask for it at 0.
  if ((err = stream->Seek(0, 0))) return PADD(err);
  st->direct = stream->GetDirectPointer();
  if (SafeCreate(st) < 0 || SafeInstallSource(st) < 0 || SafeStart(st, scale) < 0) {
    Close();
    return PERR(zrerr::kNotAvailable);
  }
  uint32_t w = 0, h = 0;
  // Rounded down, where libjpeg rounds up: 667 rows at scale 8 give 83 here and 84 in
  // output_height.
  w = st->cinfo.image_width / scale;
  h = st->cinfo.image_height / scale;
  m_outputWidth = w;
  m_outputHeight = h;
  if (!AllocRows(st, rowsPerBand)) {
    Close();
    return PERR(zrerr::kOutOfMemory);
  }
  return nullptr;
}

IPlavexError* CZrProgressiveJpegDecoder::DecodeRows(IPlavexImage* destination) {
  if (!destination) return PERR(zrerr::kBadArgument);
  State* st = m_state;
  // The last band closes the decompressor, so a further call ends here with success; after an
  // error with rows still undelivered it gives kNotAvailable.
  if (!st || !st->created) {
    return IsDone() ? nullptr : PERR(zrerr::kNotAvailable);
  }
  jpeg_decompress_struct& ci = st->cinfo;
  uint32_t n = std::min<uint32_t>(m_rowsPerBand, ci.output_height - ci.output_scanline);
  while (ci.output_scanline < ci.output_height) {
    const uint32_t top = ci.output_scanline;
    uint32_t filled = 0;
    while (filled < n) {
      const int got = SafeRead(st, filled, n - filled);
      // The source never suspends, so no row means a broken decoder state.
      if (got <= 0) {
        Close();
        return PERR(zrerr::kNotAvailable);
      }
      filled += static_cast<uint32_t>(got);
    }
    // Cuts the band at the delivered height. With 83 rows to deliver out of 84 and bands of 16,
    // the last call reads rows 80 to 83 and delivers 80 to 82.
    const uint32_t bottom = std::min<uint32_t>(ci.output_scanline, m_outputHeight);
    if (bottom > top) {
      const PlavexRect rect = {0, static_cast<long>(top), static_cast<long>(m_outputWidth),
                               static_cast<long>(bottom)};
      IPlavexError* err = destination->SetData(st->rows[0], static_cast<long>(st->rowBytes), rect);
      if (err) {
        Close();
        return PADD(err);
      }
    }
    m_rowsDelivered = bottom;
    // libjpeg's output size is rounded up, the delivered size down: read the
    // rows past the delivered height without delivering them.
    if (m_rowsDelivered >= m_outputHeight && ci.output_scanline < ci.output_height) {
      // With a band of 83 rows in the same image, the first pass delivers them all and this one
      // reads the single row left; bottom is then not above top and nothing is sent.
      n = std::min<uint32_t>(m_rowsPerBand, ci.output_height - ci.output_scanline);
      continue;
    }
    break;
  }
  if (ci.output_scanline >= ci.output_height) {
    // The result is kept across Close, which must run whether or not finishing worked.
    const int r = SafeFinish(st);
    Close();
    if (r < 0) return PERR(zrerr::kNotAvailable);
  }
  return nullptr;
}
