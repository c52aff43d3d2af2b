// PICTools stand-in over libjpeg: decodes a JPEG stream fed through the
// caller's input queue into the caller's output buffer, asking for input
// (response 8) and for the output buffer (response 7) as it goes. libjpeg's
// fatal errors return here by longjmp; nothing is thrown through its frames.
#include "pictools/Pegasus.h"
#include "pictools/PegasusYcc.h"

#include "PegasusEncode.h"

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

struct State {
  Phase phase = kHeader;
  bool created = false;
  bool noMoreInput = false;
  bool convertYcc = false;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Source src;
  // Everything the caller has supplied; libjpeg may back up to any point
  // after the last one it finished, so nothing is dropped.
  std::vector<uint8_t> data;
  size_t handedEnd = 0;
  uint32_t stride = 0, rows = 0, bpp = 24;
  std::vector<uint8_t> row;
};

const JOCTET kEoi[2] = {0xFF, JPEG_EOI};

void ErrorExit(j_common_ptr cinfo) {
  ErrorManager* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  longjmp(e->jump, 1);
}

void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

// Hands libjpeg what the caller supplied since the last fill; suspends
// when there is nothing new, and ends the data with an EOI marker once the
// caller has no more. (libjpeg calls this with a stale position, so the
// position handed out so far is kept here.)
boolean FillInput(j_decompress_ptr cinfo) {
  Source* s = reinterpret_cast<Source*>(cinfo->src);
  State* st = s->state;
  if (st->handedEnd < st->data.size()) {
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

void SkipInput(j_decompress_ptr cinfo, long n) {
  Source* s = reinterpret_cast<Source*>(cinfo->src);
  while (n > static_cast<long>(s->pub.bytes_in_buffer)) {
    n -= static_cast<long>(s->pub.bytes_in_buffer);
    s->pub.next_input_byte += s->pub.bytes_in_buffer;
    s->pub.bytes_in_buffer = 0;
    // Skipping over data not yet supplied is not worth suspending for:
    // libjpeg only skips unknown segments, which end well before the scan.
    if (!FillInput(cinfo)) return;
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

int SafeReadRows(State* st, JSAMPROW row) {
  if (setjmp(st->err.jump)) return -1;
  JSAMPROW rows[1] = {row};
  return static_cast<int>(jpeg_read_scanlines(&st->cinfo, rows, 1));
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

inline uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

int32_t Run(uint8_t* b, State* st) {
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
        st->convertYcc = false;
        if (st->bpp == 8) {
          st->cinfo.out_color_space = JCS_GRAYSCALE;
        } else if (st->cinfo.jpeg_color_space == JCS_YCbCr) {
          // Colour conversion is done here, in 8-bit fixed point.
          st->cinfo.out_color_space = JCS_YCbCr;
          st->convertYcc = true;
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
        try {
          st->row.assign(static_cast<size_t>(st->cinfo.output_width) *
                             static_cast<size_t>(st->cinfo.output_components),
                         0);
        } catch (const std::bad_alloc&) {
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
          if ((r = SafeReadRows(st, st->row.data())) < 0) return Fail(b, st);
          if (r == 0) return kResponseInput;
          const uint32_t rear = GetWord(b, kOffOutRear);
          uint8_t* dst = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(rear));
          const uint8_t* src = st->row.data();
          if (st->convertYcc) {
            for (uint32_t x = 0; x < st->cinfo.output_width; ++x, src += 3, dst += 3) {
              const int y = src[0] << kYccFracBits, cb = src[1] - 128, cr = src[2] - 128;
              dst[0] = Clamp((y + kCrToR * cr + kYccHalf) >> kYccFracBits);
              dst[1] = Clamp((y - kCbToG * cb - kCrToG * cr + kYccHalf) >> kYccFracBits);
              dst[2] = Clamp((y + kCbToB * cb + kYccHalf) >> kYccFracBits);
            }
          } else {
            std::memcpy(dst, src, st->stride);
          }
          PutWord(b, kOffOutRear, rear + st->stride);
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
