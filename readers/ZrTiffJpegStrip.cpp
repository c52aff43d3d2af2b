// libjpeg's fatal-error exit returns here with longjmp into the function
// that made the libjpeg call; it holds no C++ objects, so nothing is unwound
// through libjpeg's C frames.
#include "readers/ZrTiffJpegStrip.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace {

// pub must stay the first member: libjpeg keeps only a pointer to it, and ErrorExit casts that
// pointer back to the whole struct to find jump.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

const JOCTET kEoi[2] = {0xFF, JPEG_EOI};

// libjpeg does not expect error_exit to return, so control leaves by the jump.
void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void OutputMessage(j_common_ptr) {}
void InitSource(j_decompress_ptr) {}
// Past the end of the data an EOI marker ends the stream.
boolean FillInput(j_decompress_ptr cinfo) {
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = kEoi;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}
void SkipInput(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  // A skip beyond the data ends at the substitute EOI instead of moving the pointer out of the
  // buffer.
  if (static_cast<size_t>(n) > cinfo->src->bytes_in_buffer) {
    FillInput(cinfo);
    return;
  }
  cinfo->src->next_input_byte += n;
  cinfo->src->bytes_in_buffer -= static_cast<size_t>(n);
}
void TermSource(j_decompress_ptr) {}

void SetSource(jpeg_source_mgr* src, const uint8_t* data, uint32_t length) {
  src->next_input_byte = data;
  src->bytes_in_buffer = length;
}

}  // namespace

// Rounds up, as libjpeg does for reduced output: 100 pixels at scale 8 give 107 / 8 = 13.
uint32_t ZrTiffJpegScaledSize(uint32_t size, uint32_t scale) { return (size + scale - 1) / scale; }

ZrTiffJpegResult DecodeTiffJpegStrip(ZrTiffJpegStrip* s) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_source_mgr src;
  std::memset(&src, 0, sizeof src);
  src.init_source = InitSource;
  src.fill_input_buffer = FillInput;
  src.skip_input_data = SkipInput;
  src.resync_to_restart = jpeg_resync_to_restart;
  src.term_source = TermSource;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = OutputMessage;
  s->rows = 0;
  // Armed before the first libjpeg call that can fail. s->rows lives in the caller's struct, so
  // after a jump it still tells how many rows were written.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return kZrJpegStripBadData;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.src = &src;
  if (s->tables) {
    SetSource(&src, s->tables, s->tablesLength);
    if (jpeg_read_header(&cinfo, FALSE) != JPEG_HEADER_TABLES_ONLY) {
      jpeg_destroy_decompress(&cinfo);
      return kZrJpegStripBadData;
    }
  }
  // Only the source is switched; the tables read above stay in cinfo and serve the strip's own
  // scan.
  SetSource(&src, s->data, s->length);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width != s->width ||
      cinfo.image_height != s->height || static_cast<uint32_t>(cinfo.num_components) != s->components ||
      (s->components != 1 && s->components != 3)) {
    jpeg_destroy_decompress(&cinfo);
    return kZrJpegStripBadData;
  }
  if (s->components == 1) {
    cinfo.jpeg_color_space = JCS_GRAYSCALE;
    cinfo.out_color_space = JCS_GRAYSCALE;
  } else {
    // Set after jpeg_read_header, which stores its own guess in this field.
    cinfo.jpeg_color_space = s->photometric == 6 ? JCS_YCbCr : JCS_RGB;
    cinfo.out_color_space = JCS_RGB;
  }
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.scale_num = 1;
  cinfo.scale_denom = s->scale;
  jpeg_start_decompress(&cinfo);
  // The output size is known only after jpeg_start_decompress, and must be checked before a row is
  // written, since libjpeg writes output_width pixels whatever rowBytes says.
  if (cinfo.output_width * static_cast<uint32_t>(cinfo.output_components) > s->rowBytes ||
      cinfo.output_width != ZrTiffJpegScaledSize(s->width, s->scale)) {
    jpeg_destroy_decompress(&cinfo);
    return kZrJpegStripBadData;
  }
  while (cinfo.output_scanline < cinfo.output_height && s->rows < s->maxRows) {
    JSAMPROW row = s->out + static_cast<size_t>(s->rows) * s->rowBytes;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    ++s->rows;
  }
  // Destroyed without jpeg_finish_decompress, which raises an error when rows are left unread, as
  // happens when maxRows stops the loop.
  jpeg_destroy_decompress(&cinfo);
  return kZrJpegStripOk;
}
