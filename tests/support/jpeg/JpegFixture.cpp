#include "support/jpeg/JpegFixture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

namespace zrtest {
namespace {

struct ErrorExit {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
  ErrorExit* e = reinterpret_cast<ErrorExit*>(cinfo->err);
  longjmp(e->jump, 1);
}

void Silent(j_common_ptr) {}

}  // namespace

std::vector<uint8_t> MakeTestPicture(int width, int height, int components) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &out[(static_cast<size_t>(y) * width + x) * components];
      int band = ((x / 8) + (y / 8)) & 1;
      p[0] = static_cast<uint8_t>((x * 255) / (width > 1 ? width - 1 : 1) * 3 / 4 + band * 60);
      if (components == 3) {
        p[1] = static_cast<uint8_t>((y * 255) / (height > 1 ? height - 1 : 1));
        p[2] = static_cast<uint8_t>(((x + y) * 4) & 0xFF);
      }
    }
  }
  return out;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, const JpegOptions& o) {
  jpeg_compress_struct cinfo;
  ErrorExit err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  err.mgr.output_message = Silent;
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  std::vector<uint8_t> result;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return {};
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = o.width;
  cinfo.image_height = o.height;
  cinfo.input_components = o.components;
  cinfo.in_color_space = o.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, o.quality, TRUE);
  if (o.components == 3) {
    cinfo.comp_info[0].h_samp_factor = o.hSamp;
    cinfo.comp_info[0].v_samp_factor = o.vSamp;
    cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
    cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
  }
  cinfo.restart_in_rows = o.restartRows;
  if (o.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(o.width) * o.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&pixels[cinfo.next_scanline * stride]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  result.assign(mem, mem + memSize);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return result;
}

bool DecodeJpegReference(const std::vector<uint8_t>& file, int scale, std::vector<uint8_t>* pixels,
                         int* width, int* height, int* components) {
  jpeg_decompress_struct cinfo;
  ErrorExit err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  err.mgr.output_message = Silent;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(file.data()), file.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = scale;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.do_block_smoothing = FALSE;
  jpeg_start_decompress(&cinfo);
  *width = cinfo.output_width;
  *height = cinfo.output_height;
  *components = cinfo.output_components;
  const size_t stride = static_cast<size_t>(*width) * *components;
  pixels->assign(stride * *height, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &(*pixels)[cinfo.output_scanline * stride];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace zrtest
