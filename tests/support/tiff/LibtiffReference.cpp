/*
 * Decodes TIFF files with libtiff and libjpeg to give reference pixels. Each public function opens
 * the file through the Tiff guard, takes the directory's values with Fields, appends data strip by
 * strip and sets ok as its last step. An early return can therefore carry fields and some pixels,
 * and callers must look at ok first. LibtiffDecode and LibtiffRgba leave decompression to libtiff,
 * while LibjpegStrips fetches the raw strips and decodes them with libjpeg, which allows reduced
 * scales.
 */
#include "support/tiff/LibtiffReference.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <tiffio.h>

extern "C" {
#include <jpeglib.h>
}

namespace tifftest {

namespace {

// Swallows libtiff's messages, so a failure shows only in return values.
void Quiet(const char*, const char*, va_list) {}

// Owns the handle and closes it on every return path. The handlers are global to libtiff and stay
// silent after the object is gone; they are set before opening so that messages from TIFFOpen are
// dropped too.
struct Tiff {
  explicit Tiff(const std::string& path) {
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(Quiet);
    t = TIFFOpen(path.c_str(), "r");
  }
  ~Tiff() {
    if (t) TIFFClose(t);
  }
  TIFF* t = nullptr;
};

void Fields(TIFF* t, LibtiffImage* img) {
  // libtiff writes through untyped variable arguments, so each local must have the exact width of
  // its tag; the values are copied to the image afterwards. A tag that is missing and has no
  // default leaves the initial value.
  uint16_t spp = 1, bps = 1, photo = 0, comp = 1;
  uint32_t rps = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &img->width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &img->height);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &comp);
  img->samples = spp;
  img->bits = bps;
  img->photometric = photo;
  img->rowsPerStrip = rps;
  img->compression = comp;
}

// pub must stay the first member, because JpegExit casts libjpeg's pointer to it back to the whole
// struct.
struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
// libjpeg does not expect error_exit to return, and its default ends the process. The jump leads
// back to the setjmp in DecodeStrip, which then returns false.
void JpegExit(j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void JpegQuiet(j_common_ptr) {}

// Decodes tables then one strip; appends its rows to out.
bool DecodeStrip(const uint8_t* tables, uint32_t tablesLength, const std::vector<uint8_t>& strip,
                 uint32_t photometric, uint32_t scale, std::vector<uint8_t>* out, uint32_t* width) {
  jpeg_decompress_struct c;
  JpegError e;
  c.err = jpeg_std_error(&e.pub);
  e.pub.error_exit = JpegExit;
  e.pub.output_message = JpegQuiet;
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&c);
    return false;
  }
  jpeg_create_decompress(&c);
  if (tables && tablesLength) {
    jpeg_mem_src(&c, const_cast<uint8_t*>(tables), tablesLength);
    // FALSE accepts a stream with tables and no image. The tables stay in the decompressor for the
    // strip read next, which may lack its own.
    jpeg_read_header(&c, FALSE);
  }
  jpeg_mem_src(&c, const_cast<uint8_t*>(strip.data()), static_cast<unsigned long>(strip.size()));
  jpeg_read_header(&c, TRUE);
  if (c.num_components == 3) {
    // The TIFF's photometric value decides (6 is YCbCr) in place of libjpeg's guess from the
    // strip's markers. This has to come after the header is read, which sets the guess, and before
    // decompression starts.
    c.jpeg_color_space = photometric == 6 ? JCS_YCbCr : JCS_RGB;
    c.out_color_space = JCS_RGB;
  }
  // Upsampling and DCT method both change sample values, so they are fixed here; exact comparison
  // needs the same choices on the other side.
  c.do_fancy_upsampling = FALSE;
  c.dct_method = JDCT_ISLOW;
  c.scale_num = 1;
  c.scale_denom = scale;
  jpeg_start_decompress(&c);
  *width = c.output_width;
  std::vector<uint8_t> row(static_cast<size_t>(c.output_width) * c.output_components);
  while (c.output_scanline < c.output_height) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&c, &p, 1);
    out->insert(out->end(), row.begin(), row.end());
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return true;
}

}  // namespace

LibtiffImage LibtiffDecode(const std::string& path) {
  LibtiffImage img;
  Tiff f(path);
  if (!f.t) return img;
  Fields(f.t, &img);
  const tmsize_t stripSize = TIFFStripSize(f.t);
  const uint32_t strips = TIFFNumberOfStrips(f.t);
  const size_t rowBytes = static_cast<size_t>(img.width) * img.samples * img.bits / 8;
  std::vector<uint8_t> buf(static_cast<size_t>(stripSize));
  for (uint32_t s = 0; s < strips; ++s) {
    // The last strip may hold fewer rows, so the n bytes returned are appended and not the whole
    // buffer.
    const tmsize_t n = TIFFReadEncodedStrip(f.t, s, buf.data(), stripSize);
    if (n < 0) return img;
    img.pixels.insert(img.pixels.end(), buf.begin(), buf.begin() + n);
  }
  // Brings the data to exactly height rows, cutting a surplus or filling with zeros. At 10 pixels,
  // 3 samples and 16 bits a row has 60 bytes.
  img.pixels.resize(rowBytes * img.height);
  img.ok = true;
  return img;
}

LibtiffImage LibtiffRgba(const std::string& path) {
  LibtiffImage img;
  Tiff f(path);
  if (!f.t) return img;
  Fields(f.t, &img);
  char message[1024] = {0};
  if (!TIFFRGBAImageOK(f.t, message)) return img;
  std::vector<uint32_t> raster(static_cast<size_t>(img.width) * img.height);
  // The orientation is named because libtiff's plain RGBA call puts the bottom row first. The
  // final 0 lets reading go on after a decoding error.
  if (!TIFFReadRGBAImageOriented(f.t, img.width, img.height, raster.data(), ORIENTATION_TOPLEFT, 0)) return img;
  img.samples = 4;
  img.bits = 8;
  for (uint32_t p : raster) {
    // libtiff packs red into the lowest byte and alpha into the highest, so 0xFF0000C8 becomes
    // 200, 0, 0, 255 on a host of either byte order.
    for (uint32_t c = 0; c < 4; ++c) img.pixels.push_back(static_cast<uint8_t>(p >> (8 * c)));
  }
  img.ok = true;
  return img;
}

LibtiffImage LibtiffSubDirectoryRawStrips(const std::string& path) {
  LibtiffImage img;
  Tiff f(path);
  if (!f.t) return img;
  uint16_t count = 0;
  uint64_t* offsets = nullptr;
  // Only the first sub-directory is used. The switch must come before Fields, which reads whatever
  // directory is current.
  if (!TIFFGetField(f.t, TIFFTAG_SUBIFD, &count, &offsets) || count == 0 || !TIFFSetSubDirectory(f.t, offsets[0])) {
    return img;
  }
  Fields(f.t, &img);
  for (uint32_t s = 0; s < TIFFNumberOfStrips(f.t); ++s) {
    std::vector<uint8_t> raw(static_cast<size_t>(TIFFRawStripSize(f.t, s)));
    if (TIFFReadRawStrip(f.t, s, raw.data(), static_cast<tmsize_t>(raw.size())) < 0) return img;
    // The strips are appended as stored, still compressed, with no boundaries kept between them.
    img.pixels.insert(img.pixels.end(), raw.begin(), raw.end());
  }
  img.ok = true;
  return img;
}

LibtiffImage LibjpegStrips(const std::string& path, uint32_t scale) {
  LibtiffImage img;
  Tiff f(path);
  if (!f.t) return img;
  Fields(f.t, &img);
  uint32_t tablesLength = 0;
  void* tables = nullptr;
  // Missing tables are no error: with length 0 DecodeStrip skips them and relies on those in the
  // strip.
  if (!TIFFGetField(f.t, TIFFTAG_JPEGTABLES, &tablesLength, &tables)) tablesLength = 0;
  const uint32_t strips = TIFFNumberOfStrips(f.t);
  for (uint32_t s = 0; s < strips; ++s) {
    std::vector<uint8_t> raw(static_cast<size_t>(TIFFRawStripSize(f.t, s)));
    if (TIFFReadRawStrip(f.t, s, raw.data(), static_cast<tmsize_t>(raw.size())) < 0) return img;
    uint32_t w = 0;
    if (!DecodeStrip(static_cast<const uint8_t*>(tables), tablesLength, raw, img.photometric, scale,
                     &img.pixels, &w)) {
      return img;
    }
    img.width = w;
  }
  // The height is worked out from the decoded bytes, since scaling changes the row count: 96 bytes
  // at width 4 with 3 samples make 8 rows.
  img.height = static_cast<uint32_t>(img.pixels.size() / (static_cast<size_t>(img.width) * img.samples));
  img.ok = true;
  return img;
}

}  // namespace tifftest
