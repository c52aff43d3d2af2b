// QuickTime reader: the shooting-data block, the frame and the preview.
#include <cstring>
#include <memory>
#include <new>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrSubStream.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/CZrJpegReader.h"
#include "readers/CZrQuickTimeReader.h"
#include "readers/ZrReaderKeys.h"
#include "tiffmeta/ZrTiffValues.h"

namespace {

// The main image is the JPEG 8 bytes into the movie data atom.
constexpr uint32_t kFrameJpegAt = 8;

uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t LE32(const uint8_t* p) {
  // Each byte is widened before the shift, so a top byte of 0x80 or more does not run into the
  // sign bit of an int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Two unsigned numbers (numerator, denominator); 0.0 for a zero denominator.
double Rational(const uint8_t* p) {
  // The numerator comes first and the denominator 4 bytes later.
  const uint32_t d = LE32(p + 4);
  return d ? static_cast<double>(LE32(p)) / d : 0.0;
}

// Recorded settings to the maker-note value codes; -1 for a value outside
// the table.
int32_t Lookup(const int32_t* table, uint32_t count, uint32_t value) {
  // The tables hold no negative codes, so -1 cannot be mistaken for an entry, while 0 is a valid
  // result.
  return value < count ? table[value] : -1;
}
const int32_t kWhiteBalance[] = {0, 7, 3, 1, 2, 6, 4};    // auto, preset, sunny, incandescent, fluorescent, cloudy, flash
const int32_t kFocusMode[] = {16, 17, 0};                 // AF-S, AF-C, manual
const int32_t kAdjustment[] = {1, 257, 258, 260, 264, 2, 266};  // normal, contrast and brightness, auto, black and white
const int32_t kKey80006[] = {9, 3, 2, 1, 0};
// The last entry of kAdjustment; it is compared with the code after the lookup, not with the
// recorded number.
const int32_t kBlackAndWhite = 266;

int32_t LensAdapter(uint32_t v) {
  static const int32_t kCodes[] = {0, 0x1001, 0x1002, 0x2001, 0x3001, 0x3002};
  // Unlike Lookup, a value outside the table gives 0, the same as entry 0, so an unknown adapter
  // does not end the read.
  return v < 6 ? kCodes[v] : 0;
}

}  // namespace

// Offsets count from the start of the "udta" atom, while block begins at byte 103 of it:
// QT_FIELD(135) is block + 32. The last field, 2 bytes at 334, ends exactly at kShootingEnd. The
// macro needs a local named block.
#define QT_FIELD(offset) (block + ((offset) - kShootingFirst))

// The maker's fixed-layout block inside "udta" (numbers little-endian). The
// fields are stored in their order; a value outside its table ends the read
// with 1403, the keys before it set.
IPlavexError* CZrQuickTimeReader::ReadShootingData() {
  // The sum is taken in 64 bits so that it cannot wrap. The atom must hold the whole block, so one
  // shorter than 336 bytes is refused before anything is read.
  if (m_userDataStart + static_cast<uint64_t>(kShootingEnd) > m_userDataEnd) return Fail(zrerr::kFileFormat);
  uint8_t block[kShootingEnd - kShootingFirst];
  IPlavexError* err = ReadAt(m_userDataStart + kShootingFirst, block, sizeof block);
  // Without a store the block is still read, so a read error is reported either way, but its
  // values are not checked.
  if (err || !m_store) return err;
  CZrImageInfo* s = m_store;
// Leaves the function at the first key that cannot be stored; it relies on the local err.
#define QT_TRY(expr) \
  if ((err = (expr))) return Add(err)
  const uint8_t* description = QT_FIELD(103);
  QT_TRY(ZrSetTextKey(s, 0x010E, description, 24));
  // The text has 20 characters, so the 21st byte compared is its terminating zero: a longer
  // description that merely begins this way does not match. On a match its first 5 bytes become a
  // key of their own.
  if (std::memcmp(description, "ZERIN DIGITAL CAMERA", 21) == 0) {
    QT_TRY(ZrSetTextKey(s, 0x010F, description, 5));
  }
  QT_TRY(ZrSetTextKey(s, 0x0110, QT_FIELD(127), 8));
  uint8_t mirror = 0;
  double angle = 0.0;
  OrientationToTransform(LE16(QT_FIELD(135)), &mirror, &angle);
  QT_TRY(ZrSetIntKey(s, kZrKeyMirror, mirror));
  QT_TRY(ZrSetDoubleKey(s, kZrKeyRotation, angle));
  QT_TRY(ZrSetDoubleKey(s, 0x829A, Rational(QT_FIELD(137))));
  QT_TRY(ZrSetDoubleKey(s, 0x829D, Rational(QT_FIELD(145))));
  // The exposure bias as a {multiplier, numerator, denominator} record of
  // the two numbers' low 16 bits.
  int16_t bias[3] = {1, static_cast<int16_t>(LE32(QT_FIELD(153))), static_cast<int16_t>(LE32(QT_FIELD(157)))};
  // The test is on the shortened 16-bit denominator, so 65536 counts as zero too. The record then
  // becomes {1, 0, 1}, a bias of zero with a usable denominator.
  if (bias[2] == 0) bias[1] = 0, bias[2] = 1;
  QT_TRY(ZrSetInfoKey(s, 0x9204, kZrTypeSRationalAdj, sizeof bias, bias));
  QT_TRY(ZrSetDoubleKey(s, 0x9205, Rational(QT_FIELD(161))));
  QT_TRY(ZrSetIntKey(s, 0x9207, LE16(QT_FIELD(169))));
  // Recorded value 5 gives code 6; 7 or more gives -1 and ends the read.
  const int32_t balance = Lookup(kWhiteBalance, 7, LE16(QT_FIELD(171)));
  if (balance < 0) return Fail(zrerr::kBadValueCode);
  const int32_t balanceRecord[2] = {balance, 0};  // code, kelvin
  QT_TRY(ZrSetInfoKey(s, 0x80005, 266, sizeof balanceRecord, balanceRecord));
  QT_TRY(ZrSetIntKey(s, 0x9209, LE16(QT_FIELD(173))));
  QT_TRY(ZrSetDoubleKey(s, 0x920A, Rational(QT_FIELD(175))));
  QT_TRY(ZrSetTextKey(s, 0x0131, QT_FIELD(278), 16));
  QT_TRY(ZrSetIntKey(s, kZrKeyPixelFormat, LE16(QT_FIELD(294))));
  QT_TRY(ZrSetIntKey(s, 0x8822, LE16(QT_FIELD(296))));
  const uint16_t iso = LE16(QT_FIELD(298));
  // The first number depends on the second: 0 gives {0x8009, 0}, 400 gives {0, 400} and 3200 gives
  // {1, 3200}.
  const uint16_t isoRecord[2] = {static_cast<uint16_t>(iso == 0 ? 0x8009 : iso > 1600 ? 1 : 0), iso};
  QT_TRY(ZrSetInfoKey(s, 0x80002, 260, sizeof isoRecord, isoRecord));
  const int32_t focus = Lookup(kFocusMode, 3, LE16(QT_FIELD(300)));
  // Only a negative result is an error, because recorded value 2 maps to the valid code 0.
  if (focus < 0) return Fail(zrerr::kBadValueCode);
  QT_TRY(ZrSetIntKey(s, 0x80007, focus));
  QT_TRY(ZrSetDoubleKey(s, 0x8000A, Rational(QT_FIELD(302))));
  const int32_t adjustment = Lookup(kAdjustment, 7, LE16(QT_FIELD(310)));
  if (adjustment < 0) return Fail(zrerr::kBadValueCode);
  QT_TRY(ZrSetIntKey(s, 0x80080, adjustment));
  QT_TRY(ZrSetIntKey(s, 0x80082, LensAdapter(LE16(QT_FIELD(312)))));
  QT_TRY(ZrSetDoubleKey(s, 0x80085, Rational(QT_FIELD(314))));
  QT_TRY(ZrSetDoubleKey(s, 0x80086, Rational(QT_FIELD(322))));
  // Record 258: two words 0, the bit count 5, then bits 0 to 4 of the
  // field one per byte and three zero bytes.
  uint8_t bitsRecord[20] = {};
  const uint32_t five = 5;
  // The count is copied in the machine's own byte order, after the two zero words that the
  // initialiser left in bytes 0 to 7.
  std::memcpy(bitsRecord + 8, &five, 4);
  const uint16_t bits = LE16(QT_FIELD(330));
  // A field of 18 (binary 10010) puts 0, 1, 0, 0, 1 into bytes 12 to 16; bits above the fifth are
  // dropped.
  for (int i = 0; i < 5; ++i) bitsRecord[12 + i] = static_cast<uint8_t>(bits >> i & 1);
  QT_TRY(ZrSetInfoKey(s, 0x80088, 258, sizeof bitsRecord, bitsRecord));
  // Either the field itself or the adjustment read earlier is enough to set the key.
  const bool blackAndWhite = LE16(QT_FIELD(332)) == 1 || adjustment == kBlackAndWhite;
  QT_TRY(ZrSetIntKey(s, 0x80003, blackAndWhite ? 1 : 0));
  const int32_t key80006 = Lookup(kKey80006, 5, LE16(QT_FIELD(334)));
  if (key80006 < 0) return Fail(zrerr::kBadValueCode);
  QT_TRY(ZrSetIntKey(s, 0x80006, key80006));
#undef QT_TRY
  return nullptr;
}

#undef QT_FIELD

// Needs m_movieDataStart, which Open sets before calling this. The members change only after the
// JPEG headers were read, so a failure leaves m_frameKnown false and BeginDecode tries again.
IPlavexError* CZrQuickTimeReader::ReadFrameGeometry() {
  CZrSubStream window(m_stream, m_movieDataStart + kFrameJpegAt);
  // Declared after window, so it is destroyed first, while the window it was given still exists.
  std::unique_ptr<CZrJpegReader> jpeg(new (std::nothrow) CZrJpegReader(&window, nullptr));
  if (!jpeg) return Fail(zrerr::kOutOfMemory);
  IPlavexError* err = jpeg->Open();
  if (err) return Add(err);
  m_frameWidth = jpeg->GetWidth();
  m_frameHeight = jpeg->GetHeight();
  m_framePixelFormat = jpeg->GetPixelFormat();
  m_frameKnown = true;
  return nullptr;
}

// Runs a complete decode in one call: it begins on a window that starts at base, then asks for
// bands until the JPEG reader is done or reports an error. The window and the reader last only for
// this call.
IPlavexError* CZrQuickTimeReader::DecodeJpegAt(uint32_t base, IPlavexImage* destination, bool preview) {
  std::unique_ptr<CZrSubStream> window(new (std::nothrow) CZrSubStream(m_stream, base));
  if (!window) return Fail(zrerr::kOutOfMemory);
  std::unique_ptr<CZrJpegReader> jpeg(new (std::nothrow) CZrJpegReader(window.get(), nullptr));
  if (!jpeg) return Fail(zrerr::kOutOfMemory);
  // CheckPreview must have passed, or this unsigned subtraction would wrap. An atom of 10,236
  // bytes holds a JPEG of 10,236 - 230 - 6 = 10,000 bytes.
  if (preview) jpeg->SetEmbeddedLength(m_previewSize - kPreviewJpegAt - kPreviewTrailer);
  IPlavexError* err = jpeg->BeginDecode(destination, nullptr);
  while (!err && !jpeg->IsDecodeDone()) err = jpeg->DecodeBand();
  return err ? Add(err) : nullptr;
}

IPlavexError* CZrQuickTimeReader::CheckPreview() const {
  // Shorter preview atoms hold no JPEG.
  if (m_previewSize < kPreviewJpegAt + kPreviewTrailer) return Fail(zrerr::kNoEmbedded);
  return nullptr;
}

// Answers with a constant, without opening the file or looking at the preview's JPEG.
IPlavexError* CZrQuickTimeReader::GetEmbeddedImageFormat(uint32_t n, int32_t* colorSpace) {
  if (n != 1 || !colorSpace) return Fail(zrerr::kBadArgument);
  *colorSpace = static_cast<int32_t>(plavex::kCsRgb8);
  return nullptr;
}

IPlavexError* CZrQuickTimeReader::GetEmbeddedImageWidth(uint32_t n, int32_t* width) {
  if (n != 1 || !width) return Fail(zrerr::kBadArgument);
  // Open returns at once after its first success, so each query can call it and none depends on an
  // earlier one.
  IPlavexError* err = Open();
  if (!err) err = CheckPreview();
  if (err) return Add(err);
  uint8_t b[2];
  // The width comes from the atom's own big-endian field, not from the JPEG headers: bytes 00 A0
  // give 160.
  if ((err = ReadAt(m_previewStart + kPreviewWidthAt, b, 2))) return err;
  *width = static_cast<int16_t>(b[0] << 8 | b[1]);
  return nullptr;
}

IPlavexError* CZrQuickTimeReader::GetEmbeddedImageHeight(uint32_t n, int32_t* height) {
  if (n != 1 || !height) return Fail(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (!err) err = CheckPreview();
  if (err) return Add(err);
  uint8_t b[2];
  // The height is stored before the width, at byte 14 as against 16.
  if ((err = ReadAt(m_previewStart + kPreviewHeightAt, b, 2))) return err;
  *height = static_cast<int16_t>(b[0] << 8 | b[1]);
  return nullptr;
}

// Serves three kinds of call. With no block it only settles the request's kind; with a block but
// no data pointer it also fills in the size; with a data pointer it copies the JPEG as stored. A
// caller can thus ask for the size, allocate and call again.
IPlavexError* CZrQuickTimeReader::GetEmbeddedImageData(uint32_t n, ZrEmbeddedImageRequest* request) {
  if (n != 1) return Fail(zrerr::kNoEmbedded);
  if (!request) return Fail(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (err) return Add(err);
  if (request->kind == ZrEmbeddedImageRequest::kAsk) request->kind = ZrEmbeddedImageRequest::kStoredJpeg;
  if (request->kind != ZrEmbeddedImageRequest::kStoredJpeg) return Fail(zrerr::kBadArgument);
  ZrDataBlock* block = static_cast<ZrDataBlock*>(request->pointer);
  if (!block) return nullptr;
  if (block->tag != kZrDataBlockTag) return Fail(zrerr::kBadArgument);
  if ((err = CheckPreview())) {
    block->size = 0;
    return err;
  }
  // Saved before block->size is overwritten with the real length. That length is written even when
  // the buffer proves too small, so the caller learns what is needed.
  const uint32_t given = block->size;
  const uint32_t size = m_previewSize - kPreviewJpegAt - kPreviewTrailer;
  block->size = size;
  // An atom of exactly 236 bytes passes CheckPreview but leaves no bytes for a JPEG.
  if (size == 0) return Fail(zrerr::kNoEmbedded);
  if (!block->data) return nullptr;
  // A caller's buffer that says it is smaller than the preview gets nothing.
  if (given != 0 && given < size) return Fail(zrerr::kBadArgument);
  // A given size of 0 states no limit, so the buffer must then have room for the whole preview.
  return ReadAt(m_previewStart + kPreviewJpegAt, block->data, size);
}

// Leaves m_destination and m_done alone, so a preview can be decoded between BeginDecode and
// DecodeBand of the main image.
IPlavexError* CZrQuickTimeReader::DecodeEmbeddedImage(uint32_t n, IPlavexImage* destination) {
  if (n != 1) return Fail(zrerr::kNoEmbedded);
  if (!destination) return Fail(zrerr::kBadArgument);
  IPlavexError* err = Open();
  if (!err) err = CheckPreview();
  if (err) return Add(err);
  return DecodeJpegAt(m_previewStart + kPreviewJpegAt, destination, true);
}

IPlavexError* CZrQuickTimeReader::BeginDecodeScaled(IPlavexImage* destination, uint32_t,
                                                    ZrCompressedDataRequest* request) {
  // The frame is always delivered at full size.
  if (request) request->size = request->bits = 0;
  return BeginDecode(destination, nullptr);
}

// The destination takes the frame's size and colour space, which the JPEG
// reader gives it again when the frame is decoded.
IPlavexError* CZrQuickTimeReader::BeginDecode(IPlavexImage* destination, ZrCompressedDataRequest* request) {
  // Cleared before the argument checks, so the request reads as zero on failure as well.
  if (request) request->size = request->bits = 0;
  if (!destination) return Fail(zrerr::kBadArgument);
  m_destination = destination;
  IPlavexError* err = Open();
  if (err) return Add(err);
  // Lets the same reader deliver the frame again, into another destination if wanted.
  m_done = false;
  // Open accepts a frame whose headers cannot be read; here the second attempt returns that error
  // to the caller.
  if (!m_frameKnown && (err = ReadFrameGeometry())) return err;
  if ((err = destination->SetColorSpace(static_cast<long>(m_framePixelFormat))) ||
      (err = destination->SetSize(static_cast<long>(m_frameWidth), static_cast<long>(m_frameHeight)))) {
    return Add(err);
  }
  return nullptr;
}

// One call delivers the whole frame.
IPlavexError* CZrQuickTimeReader::DecodeBand() {
  if (!m_destination) return Fail(zrerr::kNoSource);
  IPlavexError* err = DecodeJpegAt(m_movieDataStart + kFrameJpegAt, m_destination, false);
  if (err) return err;
  // Set only after success, so a failed frame can be asked for again. DecodeBand itself does not
  // test the flag and decodes anew on each call.
  m_done = true;
  return nullptr;
}

// Any band asked for decodes the frame once.
IPlavexError* CZrQuickTimeReader::DecodeBandAt(int32_t) {
  if (!m_destination) return Fail(zrerr::kNoSource);
  // The band number is ignored; once the frame is there, further bands succeed without work.
  return m_done ? nullptr : DecodeBand();
}

// A movie cannot be written back.
IPlavexError* CZrQuickTimeReader::RewriteWithImageDescriptors(IZrByteStream*, ZrImageDescriptor*, uint32_t) {
  return Fail(zrerr::kUnsupported);
}

IPlavexError* CZrQuickTimeReader::RewriteWithImageSources(IZrByteStream*, IPlavexDataSource**, uint32_t) {
  return Fail(zrerr::kUnsupported);
}

// Like the two calls above, it fails without touching the output stream.
IPlavexError* CZrQuickTimeReader::Rewrite(IZrByteStream*) { return Fail(zrerr::kUnsupported); }
