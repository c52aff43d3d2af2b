/*
 * Encodes, edits, decodes and compares JPEG images in memory. Encode and DecodeReference run
 * libjpeg behind setjmp, so a library error comes back as an empty vector or a false ok flag
 * instead of ending the test process. The segment helpers work on the finished bytes and find
 * their way by marker and length fields, without libjpeg. The zrtest functions at the end
 * translate their own options and results to the same encoder and decoder.
 */
#include "support/jpeg/JpegFixture.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

extern "C" {
#include <jpeglib.h>
}

namespace jpegfix {

namespace {
// pub has to stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and ErrorExit
// casts it back to reach jump.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
// libjpeg requires that error_exit does not return, and its default handler exits the process. The
// jump returns control to the setjmp of the running encode or decode.
void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void Quiet(j_common_ptr) {}

// Runs the encoder behind setjmp; the caller owns nothing libjpeg allocates.
bool EncodeInto(const EncodeOptions& o, const uint8_t* pixels, unsigned char** out,
                unsigned long* size) {
  jpeg_compress_struct c;
  ErrorManager err;
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = Quiet;
  // Errors raised by the libjpeg calls below land here. The function holds no C++ object with a
  // destructor, so the jump skips no cleanup but libjpeg's own, done here.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    return false;
  }
  jpeg_create_compress(&c);
  // As *out is null, libjpeg allocates the buffer with malloc, and it sets out and size when
  // compression finishes. Encode copies the result and releases it with std::free.
  jpeg_mem_dest(&c, out, size);
  c.image_width = static_cast<JDIMENSION>(o.width);
  c.image_height = static_cast<JDIMENSION>(o.height);
  c.input_components = o.components;
  c.in_color_space = o.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space and overwrite the other settings, so the colour space is
  // set before this call and every option after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, o.quality, TRUE);
  c.dct_method = JDCT_ISLOW;
  c.write_JFIF_header = o.jfif ? TRUE : FALSE;
  c.optimize_coding = o.optimize ? TRUE : FALSE;
  c.restart_interval = static_cast<unsigned>(o.restartInterval);
  // At the start of compression a positive restart_in_rows replaces restart_interval. With 4 MCUs
  // in a row, 2 rows give an interval of 8.
  if (o.restartRows > 0) c.restart_in_rows = o.restartRows;
  // For RGB input the defaults subsample chroma (luminance 2x2), so the factors are written even
  // when the options ask for 1x1.
  for (int i = 0; i < o.components; ++i) {
    c.comp_info[i].h_samp_factor = o.hSamp[i];
    c.comp_info[i].v_samp_factor = o.vSamp[i];
    c.comp_info[i].component_id = o.componentIds[i];
  }
  // Scans of a progressive file whose first scan holds one component.
  static const jpeg_scan_info kSeparate[6] = {
      {1, {0}, 0, 0, 0, 0}, {1, {1}, 0, 0, 0, 0}, {1, {2}, 0, 0, 0, 0},
      {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0}};
  if (o.progressive && o.separateDcScans && o.components == 3) {
    // Three DC scans, one for each component, then three AC scans over coefficients 1 to 63: a
    // component's DC scan has to precede its AC scans. The table names components 0 to 2, so grey
    // images take the simple progression instead.
    c.scan_info = kSeparate;
    c.num_scans = 6;
  } else if (o.progressive) {
    jpeg_simple_progression(&c);
  }
  jpeg_start_compress(&c, TRUE);
  const size_t stride = static_cast<size_t>(o.width) * o.components;
  while (c.next_scanline < c.image_height) {
    // The row type of libjpeg is not const, though the encoder only reads from it.
    JSAMPROW row = const_cast<JSAMPROW>(pixels + stride * c.next_scanline);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return true;
}

// Fills d as it goes: the size is set before the rows are read, so after an error in the image
// data d can hold dimensions and partly filled pixels.
bool DecodeInto(const std::vector<uint8_t>& jpeg, int scale, Decoded* d) {
  jpeg_decompress_struct c;
  ErrorManager err;
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = Quiet;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&c);
    return false;
  }
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&c, TRUE);
  // libjpeg rounds scaled sizes up: a width of 100 at 1/8 gives 13. The output size is therefore
  // read back after the start call, and the buffer is made from it.
  c.scale_num = 1;
  c.scale_denom = static_cast<unsigned>(scale);
  c.dct_method = JDCT_ISLOW;
  c.do_fancy_upsampling = FALSE;
  c.do_block_smoothing = FALSE;
  // Only three-component files are converted to RGB; a grey file keeps its single channel.
  if (c.num_components == 3) c.out_color_space = JCS_RGB;
  jpeg_start_decompress(&c);
  d->width = static_cast<int>(c.output_width);
  d->height = static_cast<int>(c.output_height);
  d->components = c.output_components;
  const size_t stride = static_cast<size_t>(d->width) * d->components;
  d->pixels.assign(stride * d->height, 0);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = d->pixels.data() + stride * c.output_scanline;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return true;
}
}  // namespace

// "444" has no branch, since the 1x1 defaults already describe it; an unknown name gives the same
// layout. In "221212" chroma is 1x2 against a luminance of 2x2, so it is halved across but not
// down.
EncodeOptions Layout(const std::string& name, int width, int height) {
  EncodeOptions o;
  o.width = width;
  o.height = height;
  if (name == "grey") {
    o.components = 1;
  } else if (name == "422") {
    o.hSamp[0] = 2;
  } else if (name == "420") {
    o.hSamp[0] = 2;
    o.vSamp[0] = 2;
  } else if (name == "440") {
    o.vSamp[0] = 2;
  } else if (name == "221212") {
    o.hSamp[0] = 2;
    o.vSamp[0] = 2;
    o.vSamp[1] = 2;
    o.vSamp[2] = 2;
  }
  return o;
}

// The result depends only on the arguments, so a test can rebuild the same picture from its seed.
// The unsigned generator wraps by definition.
std::vector<uint8_t> MakePixels(int width, int height, int components, uint32_t seed) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height * components);
  uint32_t r = seed * 2654435761u + 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      r = r * 1103515245u + 12345;
      // Takes bits 16 to 19, as the low bits of such a generator repeat quickly. The noise lies in
      // -8..7 and is shared by the channels of a pixel.
      const int noise = static_cast<int>((r >> 16) & 15) - 8;
      for (int c = 0; c < components; ++c) {
        const double v = 128 + 80 * std::sin((x + 7 * c) * 0.09 + y * 0.05 * (c + 1)) +
                         30 * std::cos(y * 0.21 - x * 0.03 * c);
        // The waves swing by at most 80 + 30 around 128, so with noise the value stays within
        // 10..245. The clamp only matters if these amplitudes grow.
        int iv = static_cast<int>(v) + noise;
        p[(static_cast<size_t>(y) * width + x) * components + c] =
            static_cast<uint8_t>(iv < 0 ? 0 : (iv > 255 ? 255 : iv));
      }
    }
  }
  return p;
}

// pixels must hold width * height * components bytes without row padding, as the encoder computes
// row addresses from the options alone.
std::vector<uint8_t> Encode(const EncodeOptions& options, const std::vector<uint8_t>& pixels) {
  unsigned char* out = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> result;
  if (EncodeInto(options, pixels.data(), &out, &size)) result.assign(out, out + size);
  std::free(out);
  return result;
}

std::vector<uint8_t> Encode(const EncodeOptions& options) {
  return Encode(options, MakePixels(options.width, options.height, options.components));
}

Decoded DecodeReference(const std::vector<uint8_t>& jpeg, int scale) {
  Decoded d;
  d.ok = DecodeInto(jpeg, scale, &d);
  return d;
}

// JPEG stores numbers high byte first; bits above the low 16 are dropped.
void PutU16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(static_cast<uint8_t>(x >> 8));
  v->push_back(static_cast<uint8_t>(x));
}

void PutU32(std::vector<uint8_t>* v, uint32_t x) {
  PutU16(v, x >> 16);
  PutU16(v, x & 0xFFFF);
}

// Segment identifiers such as "JFIF" end in a NUL, so that text gives 5 bytes by default.
std::vector<uint8_t> Bytes(const std::string& text, bool withNul) {
  std::vector<uint8_t> v(text.begin(), text.end());
  if (withNul) v.push_back(0);
  return v;
}

std::vector<uint8_t> Segment(uint16_t marker, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> s;
  PutU16(&s, marker);
  // The length field counts its own two bytes but not the marker: a payload of 14 bytes stores 16.
  // The field has 16 bits, so a payload may have at most 65533.
  PutU16(&s, static_cast<uint32_t>(payload.size() + 2));
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

std::vector<uint8_t> InsertAfterSoi(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& bytes,
                                    bool afterApp0) {
  size_t at = 2;
  if (afterApp0 && jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
    // The length at offset 4 counts from that offset, so the segment ends at 4 + length: 20 for
    // the usual JFIF length of 16.
    at = 4 + (static_cast<size_t>(jpeg[4]) << 8 | jpeg[5]);
  }
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + at);
  out.insert(out.end(), bytes.begin(), bytes.end());
  out.insert(out.end(), jpeg.begin() + at, jpeg.end());
  return out;
}

// Starts after SOI and jumps from header to header. A byte other than 0xFF where a marker is due
// ends the walk with -1.
long FindMarker(const std::vector<uint8_t>& jpeg, uint8_t marker) {
  size_t p = 2;
  while (p + 4 <= jpeg.size()) {
    if (jpeg[p] != 0xFF) return -1;
    if (jpeg[p + 1] == marker) return static_cast<long>(p);
    // Entropy-coded data without a length follows SOS, so the walk can't go further. The
    // comparison above comes first, which lets a search for 0xDA itself succeed.
    if (jpeg[p + 1] == 0xDA) return -1;
    p += 2 + (static_cast<size_t>(jpeg[p + 2]) << 8 | jpeg[p + 3]);
  }
  return -1;
}

// Cuts the marker and the length bytes after it: with a length of 16, offsets 2 to 19 go. A file
// that doesn't start with APP0 comes back unchanged.
std::vector<uint8_t> StripApp0(const std::vector<uint8_t>& jpeg) {
  if (jpeg.size() < 6 || jpeg[2] != 0xFF || jpeg[3] != 0xE0) return jpeg;
  const size_t len = static_cast<size_t>(jpeg[4]) << 8 | jpeg[5];
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), jpeg.begin() + 4 + len, jpeg.end());
  return out;
}

std::vector<uint8_t> WithJfifDensity(std::vector<uint8_t> jpeg, int unit, uint16_t x, uint16_t y) {
  // SOI, APP0 marker and length, "JFIF" NUL, version; then unit and densities.
  if (jpeg.size() < 18 || jpeg[2] != 0xFF || jpeg[3] != 0xE0 || std::memcmp(&jpeg[6], "JFIF", 5) != 0) return jpeg;
  // Offset 13 follows SOI (2), marker (2), length (2), identifier (5) and version (2). The
  // densities are big-endian: 300 is stored as 1, 44.
  jpeg[13] = static_cast<uint8_t>(unit);
  jpeg[14] = static_cast<uint8_t>(x >> 8);
  jpeg[15] = static_cast<uint8_t>(x);
  jpeg[16] = static_cast<uint8_t>(y >> 8);
  jpeg[17] = static_cast<uint8_t>(y);
  return jpeg;
}

// aRow and bRow are distances in bytes, so the images may have different padding, which is not
// compared. An empty area gives 0.
int MaxDiff(const uint8_t* a, long aRow, const uint8_t* b, long bRow, int w, int h, int channels) {
  int m = 0;
  for (int y = 0; y < h; ++y) {
    for (int i = 0; i < w * channels; ++i) {
      const int d = std::abs(static_cast<int>(a[y * aRow + i]) - b[y * bRow + i]);
      if (d > m) m = d;
    }
  }
  return m;
}

double Psnr(const uint8_t* a, long aRow, const uint8_t* b, long bRow, int w, int h, int channels) {
  double se = 0;
  for (int y = 0; y < h; ++y) {
    for (int i = 0; i < w * channels; ++i) {
      const double d = static_cast<double>(a[y * aRow + i]) - b[y * bRow + i];
      se += d * d;
    }
  }
  const double mse = se / (static_cast<double>(w) * h * channels);
  // Equal images would divide by zero, so they get 99. A mean squared error of 1 gives about 48.1
  // dB. The area must not be empty.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace jpegfix

namespace zrtest {

std::vector<uint8_t> MakeTestPicture(int width, int height, int components) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &out[(static_cast<size_t>(y) * width + x) * components];
      int band = ((x / 8) + (y / 8)) & 1;
      // The ramp reaches 255 * 3 / 4 = 191 and the 8-pixel checkerboard adds 60, so the sum of at
      // most 251 fits a byte. The divisor of 1 covers a picture one pixel wide.
      p[0] = static_cast<uint8_t>((x * 255) / (width > 1 ? width - 1 : 1) * 3 / 4 + band * 60);
      if (components == 3) {
        p[1] = static_cast<uint8_t>((y * 255) / (height > 1 ? height - 1 : 1));
        // Climbs by 4 a pixel and drops from 252 to 0 every 64, which puts sharp diagonal edges
        // into the picture.
        p[2] = static_cast<uint8_t>(((x + y) * 4) & 0xFF);
      }
    }
  }
  return out;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, const JpegOptions& o) {
  jpegfix::EncodeOptions e;
  e.width = o.width;
  e.height = o.height;
  e.components = o.components;
  // The sampling options default to 2x2, so they are applied to colour only; grey keeps 1x1.
  if (o.components == 3) {
    e.hSamp[0] = o.hSamp;
    e.vSamp[0] = o.vSamp;
  }
  e.quality = o.quality;
  e.restartRows = o.restartRows;
  e.progressive = o.progressive;
  return jpegfix::Encode(e, pixels);
}

bool DecodeJpegReference(const std::vector<uint8_t>& file, int scale, std::vector<uint8_t>* pixels,
                         int* width, int* height, int* components) {
  jpegfix::Decoded d = jpegfix::DecodeReference(file, scale);
  // On failure the caller's outputs stay untouched.
  if (!d.ok) return false;
  *width = d.width;
  *height = d.height;
  *components = d.components;
  *pixels = std::move(d.pixels);
  return true;
}

}  // namespace zrtest
