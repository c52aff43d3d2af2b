// Operation 10010 of the PICTools stand-in over libjpeg's compressor: rows
// come from the caller's input queue, compressed bytes go to the caller's
// output queue. libjpeg writes into a buffer of this state; the bytes are
// handed on as the queue has room, so the compressor itself never suspends.
// libjpeg's fatal errors return here by longjmp; nothing is thrown through
// its frames.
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

#include "pictools/Pegasus.h"

namespace pictools {
namespace {

uint32_t Word(const uint8_t* b, uint32_t off) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b[off + i];
  return v;
}

void SetWord(uint8_t* b, uint32_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint8_t* Pointer(uint32_t word) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(word)); }

// Largest side the compressor accepts (libjpeg's JPEG_MAX_DIMENSION).
constexpr uint32_t kMaxSide = 65500;
// libjpeg's buffer; full buffers go on to the pending bytes.
constexpr size_t kChunk = 16384;

struct ErrorExitManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

struct EncodeState;

struct Destination {
  jpeg_destination_mgr pub;
  EncodeState* state;
};

struct EncodeState {
  jpeg_compress_struct cinfo;
  ErrorExitManager err;
  Destination destination;
  jpeg_destination_mgr& dest = destination.pub;
  bool created = false;
  bool finished = false;
  uint32_t width = 0, height = 0, stride = 0;
  std::vector<uint8_t> chunk;
  // Compressed bytes not yet in the caller's output queue, from front on.
  std::vector<uint8_t> pending;
  size_t pendingFront = 0;
  bool failed = false;  // memory ran out while keeping bytes
};

EncodeState* StateOf(const uint8_t* b) {
  return reinterpret_cast<EncodeState*>(static_cast<uintptr_t>(Word(b, kOffPrivate)));
}

void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorExitManager*>(cinfo->err)->jump, 1); }
void OutputMessage(j_common_ptr) {}

EncodeState* FromDest(j_compress_ptr cinfo) { return reinterpret_cast<Destination*>(cinfo->dest)->state; }

// Moves what libjpeg wrote into its buffer to the pending bytes.
void KeepWritten(EncodeState* st) {
  const size_t n = kChunk - st->dest.free_in_buffer;
  if (n) {
    try {
      st->pending.insert(st->pending.end(), st->chunk.data(), st->chunk.data() + n);
    } catch (const std::bad_alloc&) {
      st->failed = true;
    }
  }
  st->dest.next_output_byte = st->chunk.data();
  st->dest.free_in_buffer = kChunk;
}

void InitDestination(j_compress_ptr) {}

boolean EmptyOutput(j_compress_ptr cinfo) {
  EncodeState* st = FromDest(cinfo);
  st->dest.free_in_buffer = 0;
  KeepWritten(st);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) { KeepWritten(FromDest(cinfo)); }

// Quality value 0 (finest) to 255 as libjpeg's quality 100 down to 5: the
// scale is monotonic, so a larger value never makes a larger file.
int LibjpegQuality(uint32_t value) { return 100 - static_cast<int>((value * 95 + 127) / 255); }

int SafeCreate(EncodeState* st) {
  st->cinfo.err = jpeg_std_error(&st->err.pub);
  st->err.pub.error_exit = ErrorExit;
  st->err.pub.output_message = OutputMessage;
  if (setjmp(st->err.jump)) return -1;
  jpeg_create_compress(&st->cinfo);
  st->created = true;
  return 0;
}

// Parameters from the block, then the headers into the pending bytes.
int SafeStart(EncodeState* st, const uint8_t* b, int components) {
  if (setjmp(st->err.jump)) return -1;
  jpeg_compress_struct& c = st->cinfo;
  c.dest = &st->dest;
  c.image_width = st->width;
  c.image_height = st->height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  c.dct_method = JDCT_ISLOW;
  c.optimize_coding = FALSE;
  // Luminance and chrominance tables at their own qualities: the second
  // call rebuilds both tables, so the luminance table made first is kept.
  JQUANT_TBL lum;
  jpeg_set_quality(&c, LibjpegQuality(Word(b, kOffLumQuality)), TRUE);
  lum = *c.quant_tbl_ptrs[0];
  jpeg_set_quality(&c, LibjpegQuality(Word(b, kOffChromQuality)), TRUE);
  std::memcpy(c.quant_tbl_ptrs[0]->quantval, lum.quantval, sizeof lum.quantval);
  if (components == 3) {
    const uint32_t sub = Word(b, kOffSubsampling);
    c.comp_info[0].h_samp_factor = sub == 0 ? 1 : 2;
    c.comp_info[0].v_samp_factor = sub == 2 ? 2 : 1;
    for (int i = 1; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&c, TRUE);
  return 0;
}

int SafeWriteRow(EncodeState* st, const uint8_t* row) {
  if (setjmp(st->err.jump)) return -1;
  JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
  return static_cast<int>(jpeg_write_scanlines(&st->cinfo, rows, 1));
}

int SafeFinish(EncodeState* st) {
  if (setjmp(st->err.jump)) return -1;
  jpeg_finish_compress(&st->cinfo);
  return 0;
}

void Destroy(EncodeState* st) {
  if (st->created && !setjmp(st->err.jump)) jpeg_destroy_compress(&st->cinfo);
  st->created = false;
  delete st;
}

int32_t Fail(uint8_t* b, EncodeState* st) {
  if (st) Destroy(st);
  SetWord(b, kOffPrivate, 0);
  return kResultFailed;
}

int32_t Init(uint8_t* b) {
  if (EncodeState* old = StateOf(b)) Destroy(old);
  SetWord(b, kOffPrivate, 0);
  if (Word(b, kOffSize) != kBlockSize) return kResultFailed;
  const uint32_t bits = static_cast<uint32_t>(b[kOffBitCount]) | static_cast<uint32_t>(b[kOffBitCount + 1]) << 8;
  const int32_t width = static_cast<int32_t>(Word(b, kOffWidth));
  int32_t height = static_cast<int32_t>(Word(b, kOffHeight));
  if (height < 0) height = -height;  // negative: rows top down, as supplied
  if ((bits != 8 && bits != 24) || width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kMaxSide ||
      static_cast<uint32_t>(height) > kMaxSide || Word(b, kOffLumQuality) > 255 ||
      Word(b, kOffChromQuality) > 255 || Word(b, kOffSubsampling) > 2) {
    return kResultFailed;
  }
  EncodeState* st = new (std::nothrow) EncodeState();
  if (!st) return kResultFailed;
  const int components = bits == 8 ? 1 : 3;
  st->width = static_cast<uint32_t>(width);
  st->height = static_cast<uint32_t>(height);
  st->stride = st->width * static_cast<uint32_t>(components);
  try {
    st->chunk.resize(kChunk);
  } catch (const std::bad_alloc&) {
    return Fail(b, st);
  }
  st->destination.state = st;
  st->dest.init_destination = InitDestination;
  st->dest.empty_output_buffer = EmptyOutput;
  st->dest.term_destination = TermDestination;
  st->dest.next_output_byte = st->chunk.data();
  st->dest.free_in_buffer = kChunk;
  if (SafeCreate(st) < 0 || SafeStart(st, b, components) < 0) return Fail(b, st);
  KeepWritten(st);
  if (st->failed) return Fail(b, st);
  SetWord(b, kOffPrivate, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(st)));
  return kResultDone;
}

// Copies pending bytes into the output queue; false when the queue fields
// are not a queue.
bool Drain(uint8_t* b, EncodeState* st) {
  const uint32_t start = Word(b, kOffOutStart), front = Word(b, kOffOutFront);
  const uint32_t rear = Word(b, kOffOutRear), end = Word(b, kOffOutEnd);
  if (start == 0 || front < start || rear < front || end < rear) return false;
  const size_t room = end - rear;
  const size_t n = std::min(room, st->pending.size() - st->pendingFront);
  if (n) std::memcpy(Pointer(rear), st->pending.data() + st->pendingFront, n);
  st->pendingFront += n;
  SetWord(b, kOffOutRear, rear + static_cast<uint32_t>(n));
  if (st->pendingFront == st->pending.size()) {
    st->pending.clear();
    st->pendingFront = 0;
  }
  return true;
}

int32_t Run(uint8_t* b, EncodeState* st) {
  for (;;) {
    if (!Drain(b, st)) return Fail(b, st);
    if (!st->pending.empty()) return kResponseOutput;
    if (st->finished) {
      // The last bytes stay in the queue; the caller takes them on result 1.
      Destroy(st);
      SetWord(b, kOffPrivate, 0);
      return kResultDone;
    }
    if (st->cinfo.next_scanline >= st->height) {
      if (SafeFinish(st) < 0) return Fail(b, st);
      st->finished = true;
      if (st->failed) return Fail(b, st);
      continue;
    }
    const uint32_t start = Word(b, kOffInStart), front = Word(b, kOffInFront);
    const uint32_t rear = Word(b, kOffInRear), end = Word(b, kOffInEnd);
    if (start == 0 || front < start || rear < front || end < rear) return Fail(b, st);
    if (rear - front < st->stride) {
      // No whole row left: more input, unless the caller has none.
      if (Word(b, kOffInFlags) & 1) return Fail(b, st);
      return kResponseInput;
    }
    // Whole rows until the pending bytes would overfill a chunk or two.
    uint32_t at = front;
    while (rear - at >= st->stride && st->cinfo.next_scanline < st->height &&
           st->pending.size() < 2 * kChunk) {
      if (SafeWriteRow(st, Pointer(at)) != 1) return Fail(b, st);
      at += st->stride;
      KeepWritten(st);
      if (st->failed) return Fail(b, st);
    }
    SetWord(b, kOffInFront, at);
  }
}

}  // namespace

int32_t EncodeRequest(uint8_t* b, int32_t request) {
  EncodeState* st = StateOf(b);
  switch (request) {
    case kRequestInit:
      return Init(b);
    case kRequestExecute:
    case kRequestContinue:
      if (!st) return kResultFailed;
      // The caller could not answer its last response.
      if (Word(b, kOffStatus) != 0) return Fail(b, st);
      return Run(b, st);
    case kRequestTerminate:
      if (st) Destroy(st);
      SetWord(b, kOffPrivate, 0);
      return kResultDone;
    default:
      return kResultFailed;
  }
}

}  // namespace pictools
