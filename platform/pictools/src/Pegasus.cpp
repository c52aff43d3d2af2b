// PICTools stand-in over libjpeg: decodes a JPEG stream fed through the
// caller's input queue into the caller's output buffer, asking for input
// (response 8) and for the output buffer (response 7) as it goes. libjpeg's
// fatal errors return here by longjmp; nothing is thrown through its frames.
#include "pictools/Pegasus.h"
#include "pictools/PegasusRows.h"

#include "PegasusEncode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

using namespace pictools;

uint32_t GetWord(const uint8_t* b, uint32_t off) {
  return static_cast<uint32_t>(b[off]) | static_cast<uint32_t>(b[off + 1]) << 8 |
         static_cast<uint32_t>(b[off + 2]) << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
}

void PutWord(uint8_t* b, uint32_t off, uint32_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
  b[off + 2] = static_cast<uint8_t>(v >> 16);
  b[off + 3] = static_cast<uint8_t>(v >> 24);
}

enum Phase { kHeader, kStart, kOutput, kScanlines, kFinish };

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

struct State;

struct Source {
  jpeg_source_mgr pub;
  State* state;
};

// How decoded rows reach the output buffer: libjpeg writes them there
// itself (grey, RGB), writes YCbCr there that is converted in place, or
// hands the component planes, which are upsampled and converted into it in
// one pass.
enum Output { kDirect, kConvertRows, kPlanes };

struct Plane {
  std::vector<uint8_t> bytes;
  std::vector<JSAMPROW> rows;
  uint32_t xStep = 1, yStep = 1;  // output pixels per sample
};

struct State {
  Phase phase = kHeader;
  bool created = false;
  bool noMoreInput = false;
  Output output = kDirect;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Source src;
  // What the caller has supplied and libjpeg may still read: libjpeg
  // resumes from its source position after a suspension, so the bytes
  // before it are dropped between calls.
  std::vector<uint8_t> data;
  size_t handedEnd = 0;
  // What is left of a skip that ran past the data supplied so far.
  size_t skipPending = 0;
  uint32_t stride = 0, rows = 0, bpp = 24;
  Plane planes[3];
  uint32_t planeLines = 0;  // output rows per call of the raw decoder
};

const JOCTET kEoi[2] = {0xFF, JPEG_EOI};

void ErrorExit(j_common_ptr cinfo) {
  ErrorManager* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  longjmp(e->jump, 1);
}

void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

// Hands libjpeg what the caller supplied since the last fill, after the
// rest of a pending skip; suspends when there is nothing new, and ends the
// data with an EOI marker once the caller has no more. (libjpeg calls this
// with a stale position, so the position handed out so far is kept here.)
boolean FillInput(j_decompress_ptr cinfo) {
  Source* s = reinterpret_cast<Source*>(cinfo->src);
  State* st = s->state;
  if (st->skipPending > 0) {
    const size_t n = std::min(st->skipPending, st->data.size() - st->handedEnd);
    st->handedEnd += n;
    st->skipPending -= n;
    s->pub.next_input_byte = st->data.data() + st->handedEnd;
    s->pub.bytes_in_buffer = 0;
  }
  if (st->skipPending == 0 && st->handedEnd < st->data.size()) {
    s->pub.next_input_byte = st->data.data() + st->handedEnd;
    s->pub.bytes_in_buffer = st->data.size() - st->handedEnd;
    st->handedEnd = st->data.size();
    return TRUE;
  }
  if (!st->noMoreInput) return FALSE;
  s->pub.next_input_byte = kEoi;
  s->pub.bytes_in_buffer = 2;
  return TRUE;
}

// A skip may not suspend: what it passes beyond the data supplied so far is
// remembered and skipped as more arrives (a segment can straddle the end of
// a chunk, and resuming inside it would read its bytes as markers).
void SkipInput(j_decompress_ptr cinfo, long n) {
  Source* s = reinterpret_cast<Source*>(cinfo->src);
  while (n > static_cast<long>(s->pub.bytes_in_buffer)) {
    n -= static_cast<long>(s->pub.bytes_in_buffer);
    s->pub.next_input_byte += s->pub.bytes_in_buffer;
    s->pub.bytes_in_buffer = 0;
    if (!FillInput(cinfo)) {
      s->state->skipPending += static_cast<size_t>(n);
      return;
    }
    if (s->pub.next_input_byte == kEoi) return;
  }
  s->pub.next_input_byte += n;
  s->pub.bytes_in_buffer -= static_cast<size_t>(n);
}

void TermSource(j_decompress_ptr) {}

// Each libjpeg call runs behind its own setjmp; -1 reports a fatal error.
int SafeCreate(State* st) {
  st->cinfo.err = jpeg_std_error(&st->err.pub);
  st->err.pub.error_exit = ErrorExit;
  st->err.pub.output_message = OutputMessage;
  if (setjmp(st->err.jump)) return -1;
  jpeg_create_decompress(&st->cinfo);
  st->created = true;
  st->src.pub.init_source = InitSource;
  st->src.pub.fill_input_buffer = FillInput;
  st->src.pub.skip_input_data = SkipInput;
  st->src.pub.resync_to_restart = jpeg_resync_to_restart;
  st->src.pub.term_source = TermSource;
  st->src.pub.next_input_byte = nullptr;
  st->src.pub.bytes_in_buffer = 0;
  st->src.state = st;
  st->cinfo.src = &st->src.pub;
  return 0;
}

int SafeReadHeader(State* st) {
  if (setjmp(st->err.jump)) return -1;
  return jpeg_read_header(&st->cinfo, TRUE) == JPEG_SUSPENDED ? 0 : 1;
}

int SafeStart(State* st) {
  if (setjmp(st->err.jump)) return -1;
  return jpeg_start_decompress(&st->cinfo) ? 1 : 0;
}

int SafeReadRows(State* st, JSAMPROW* rows, JDIMENSION count) {
  if (setjmp(st->err.jump)) return -1;
  return static_cast<int>(jpeg_read_scanlines(&st->cinfo, rows, count));
}

int SafeReadPlanes(State* st) {
  if (setjmp(st->err.jump)) return -1;
  JSAMPARRAY planes[3] = {st->planes[0].rows.data(), st->planes[1].rows.data(), st->planes[2].rows.data()};
  return static_cast<int>(jpeg_read_raw_data(&st->cinfo, planes, st->planeLines));
}

int SafeCalcOutput(State* st) {
  if (setjmp(st->err.jump)) return -1;
  jpeg_calc_output_dimensions(&st->cinfo);
  return 1;
}

// Planes serve when every component's samples cover whole numbers of output
// pixels and the two chroma components are sampled alike.
bool PlanesFit(State* st) {
  jpeg_decompress_struct& c = st->cinfo;
  if (c.num_components != 3) return false;
  const int h = c.max_h_samp_factor * c.min_DCT_scaled_size, v = c.max_v_samp_factor * c.min_DCT_scaled_size;
  for (int i = 0; i < 3; ++i) {
    const jpeg_component_info& comp = c.comp_info[i];
    const int ch = comp.h_samp_factor * comp.DCT_scaled_size, cv = comp.v_samp_factor * comp.DCT_scaled_size;
    if (ch <= 0 || cv <= 0 || h % ch != 0 || v % cv != 0) return false;
    st->planes[i].xStep = static_cast<uint32_t>(h / ch);
    st->planes[i].yStep = static_cast<uint32_t>(v / cv);
  }
  return st->planes[1].xStep == st->planes[2].xStep && st->planes[1].yStep == st->planes[2].yStep;
}

bool MakePlanes(State* st) {
  jpeg_decompress_struct& c = st->cinfo;
  st->planeLines = static_cast<uint32_t>(c.max_v_samp_factor * c.min_DCT_scaled_size);
  try {
    for (int i = 0; i < 3; ++i) {
      const jpeg_component_info& comp = c.comp_info[i];
      // Whole blocks, and room for the row routine's 16-byte loads.
      const size_t width = static_cast<size_t>(comp.width_in_blocks) * comp.DCT_scaled_size + 16;
      const size_t rows = static_cast<size_t>(comp.v_samp_factor) * comp.DCT_scaled_size;
      Plane& p = st->planes[i];
      p.bytes.assign(width * rows, 0);
      p.rows.resize(rows);
      for (size_t r = 0; r < rows; ++r) p.rows[r] = p.bytes.data() + r * width;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int SafeFinish(State* st) {
  if (setjmp(st->err.jump)) return -1;
  return jpeg_finish_decompress(&st->cinfo) ? 1 : 0;
}

void Destroy(State* st) {
  if (st->created) {
    if (!setjmp(st->err.jump)) jpeg_destroy_decompress(&st->cinfo);
    st->created = false;
  }
  delete st;
}

State* GetState(uint8_t* b) {
  return reinterpret_cast<State*>(static_cast<uintptr_t>(GetWord(b, kOffPrivate)));
}

int32_t Fail(uint8_t* b, State* st) {
  if (st) Destroy(st);
  PutWord(b, kOffPrivate, 0);
  return kResultFailed;
}

// Takes whatever the caller has put into the circular input queue.
bool AbsorbInput(uint8_t* b, State* st) {
  const uint32_t start = GetWord(b, kOffInStart), end = GetWord(b, kOffInEnd);
  const uint32_t front = GetWord(b, kOffInFront), rear = GetWord(b, kOffInRear);
  st->noMoreInput = (GetWord(b, kOffInFlags) & 1) != 0;
  if (start == 0 || end < start || front < start || front > end || rear < start || rear > end) {
    return false;
  }
  // libjpeg's position is kept as an offset across a reallocation.
  const JOCTET* pos = st->src.pub.next_input_byte;
  const bool inside = pos && pos >= st->data.data() && pos <= st->data.data() + st->data.size();
  const size_t offset = inside ? static_cast<size_t>(pos - st->data.data()) : 0;
  // Room for what libjpeg has not read yet and a whole queue more, so that
  // the data is not moved to a new allocation (a queue beyond 16 MiB grows
  // the data as needed).
  try {
    const uint64_t room = std::min<uint64_t>(2 * static_cast<uint64_t>(end - start) + 65536, 16u << 20);
    if (st->data.capacity() < room) st->data.reserve(static_cast<size_t>(room));
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto take = [&](uint32_t from, uint32_t to) {
    if (to <= from) return;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(from));
    st->data.insert(st->data.end(), p, p + (to - from));
  };
  try {
    if (rear >= front) {
      take(front, rear);
    } else {
      take(front, end);
      take(start, rear);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (inside) st->src.pub.next_input_byte = st->data.data() + offset;
  PutWord(b, kOffInFront, rear);
  return true;
}

// Drops the bytes before libjpeg's source position, which it never reads
// again: the data held stays about one input queue long.
void DropConsumedInput(State* st) {
  const JOCTET* pos = st->src.pub.next_input_byte;
  const uint8_t* begin = st->data.data();
  if (!pos || pos < begin || pos > begin + st->handedEnd) return;
  const size_t consumed = static_cast<size_t>(pos - begin);
  if (consumed < 65536 || consumed < st->data.size() / 2) return;
  st->data.erase(st->data.begin(), st->data.begin() + static_cast<long>(consumed));
  st->handedEnd -= consumed;
  st->src.pub.next_input_byte = st->data.data();
}

int32_t Run(uint8_t* b, State* st) {
  DropConsumedInput(st);
  if (!AbsorbInput(b, st)) return Fail(b, st);
  for (;;) {
    int r = 0;
    switch (st->phase) {
      case kHeader: {
        if ((r = SafeReadHeader(st)) < 0) return Fail(b, st);
        if (r == 0) return kResponseInput;
        const uint32_t reduction = GetWord(b, kOffReduction);
        st->cinfo.scale_num = 1;
        st->cinfo.scale_denom = 1u << (reduction > 3 ? 3 : reduction);
        st->cinfo.dct_method = JDCT_ISLOW;
        st->cinfo.do_fancy_upsampling = FALSE;
        st->cinfo.do_block_smoothing = FALSE;
        st->bpp = GetWord(b, kOffBitsPerPixel) == 8 ? 8 : 24;
        st->output = kDirect;
        if (st->bpp == 8) {
          st->cinfo.out_color_space = JCS_GRAYSCALE;
        } else if (st->cinfo.jpeg_color_space == JCS_YCbCr) {
          // Colour conversion is done here, in 8-bit fixed point.
          st->cinfo.out_color_space = JCS_YCbCr;
          st->output = kConvertRows;
          if (SafeCalcOutput(st) < 0) return Fail(b, st);
          if (PlanesFit(st)) {
            st->cinfo.raw_data_out = TRUE;
            st->output = kPlanes;
          }
        } else {
          st->cinfo.out_color_space = JCS_RGB;
        }
        st->phase = kStart;
        break;
      }
      case kStart:
        if ((r = SafeStart(st)) < 0) return Fail(b, st);
        if (r == 0) return kResponseInput;
        st->rows = st->cinfo.output_height;
        st->stride = (st->bpp * st->cinfo.output_width + 7) / 8;
        PutWord(b, kOffWidth, st->cinfo.output_width);
        PutWord(b, kOffHeight, st->rows);
        if (st->output == kPlanes ? !MakePlanes(st)
                                  : static_cast<uint64_t>(st->cinfo.output_width) * st->cinfo.output_components !=
                                        st->stride) {
          return Fail(b, st);
        }
        st->phase = kOutput;
        return kResponseOutput;
      case kOutput: {
        const uint32_t start = GetWord(b, kOffOutStart);
        const uint32_t end = GetWord(b, kOffOutEnd);
        // The buffer must hold the whole image; an end before the start is
        // rejected first, so the size cannot wrap.
        if (start == 0 || end < start ||
            static_cast<uint64_t>(end) - start < static_cast<uint64_t>(st->stride) * st->rows) {
          return Fail(b, st);
        }
        PutWord(b, kOffOutFront, start);
        PutWord(b, kOffOutRear, start);
        st->phase = kScanlines;
        break;
      }
      case kScanlines:
        while (st->cinfo.output_scanline < st->cinfo.output_height) {
          const uint32_t first = st->cinfo.output_scanline;
          const uint32_t rear = GetWord(b, kOffOutRear);
          uint8_t* dst = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(rear));
          uint32_t done = 0;
          if (st->output == kPlanes) {
            if ((r = SafeReadPlanes(st)) < 0) return Fail(b, st);
            if (r == 0) return kResponseInput;
            done = std::min<uint32_t>(static_cast<uint32_t>(r), st->cinfo.output_height - first);
            const Plane* p = st->planes;
            for (uint32_t j = 0; j < done; ++j, dst += st->stride) {
              PlanesToRgbRow(p[0].rows[j / p[0].yStep], p[0].xStep, p[1].rows[j / p[1].yStep],
                             p[2].rows[j / p[2].yStep], p[1].xStep, dst, st->cinfo.output_width);
            }
          } else {
            // Rows straight into the output buffer, several per call.
            JSAMPROW rows[16];
            const uint32_t count = std::min<uint32_t>(16, st->cinfo.output_height - first);
            for (uint32_t j = 0; j < count; ++j) rows[j] = dst + static_cast<size_t>(j) * st->stride;
            if ((r = SafeReadRows(st, rows, count)) < 0) return Fail(b, st);
            if (r == 0) return kResponseInput;
            done = static_cast<uint32_t>(r);
            if (st->output == kConvertRows) {
              for (uint32_t j = 0; j < done; ++j) YccToRgbRow(rows[j], rows[j], st->cinfo.output_width);
            }
          }
          PutWord(b, kOffOutRear, rear + done * st->stride);
        }
        st->phase = kFinish;
        break;
      case kFinish:
        if ((r = SafeFinish(st)) < 0) return Fail(b, st);
        if (r == 0) return kResponseInput;
        Destroy(st);
        PutWord(b, kOffPrivate, 0);
        return kResultDone;
    }
  }
}

}  // namespace

extern "C" ZR_EXPORT int32_t ZR_STDCALL Pegasus(void* block, int32_t request) {
  if (!block) return kResultFailed;
  uint8_t* b = static_cast<uint8_t*>(block);
  if (GetWord(b, kOffOperation) == kOpCompressJpeg) return pictools::EncodeRequest(b, request);
  State* st = GetState(b);
  switch (request) {
    case kRequestInit:
      if (GetWord(b, kOffSize) != kBlockSize || GetWord(b, kOffOperation) != kOpDecodeJpeg) {
        return kResultFailed;
      }
      if (st) Destroy(st);
      st = new (std::nothrow) State();
      if (!st) return kResultFailed;
      if (SafeCreate(st) < 0) return Fail(b, st);
      PutWord(b, kOffPrivate, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(st)));
      return kResultDone;
    case kRequestExecute:
    case kRequestContinue:
      if (!st) return kResultFailed;
      if (GetWord(b, kOffStatus) != static_cast<uint32_t>(kStatusOk)) return Fail(b, st);
      return Run(b, st);
    case kRequestTerminate:
      if (st) Destroy(st);
      PutWord(b, kOffPrivate, 0);
      return kResultDone;
    default:
      return kResultFailed;
  }
}
