// JPEG reader: the metadata segments APP0 (JFIF, JFXX), APP1 (Exif), APP2
// (ICC profile chunks), APP13 (Photoshop image resources) and APP10 (the
// image-information block).
#include <cstring>
#include <memory>
#include <new>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrSubStream.h"
#include "filelib/core/ZrImageInfoBlock.h"
#include "filelib/core/ZrInfoTypes.h"
#include "readers/CZrJpegReader.h"
#include "readers/CZrTiffReader.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

// Parses the payload of JPEG application segments and, at the end, writes one of them back. The
// segment readers start with m_stream on the two-byte length field, just past the marker, and
// count down what is left of the segment, so that on success the stream stands on the next marker.
// Results go to two places: the metadata store m_store, which may be absent, and m_thumb, which
// describes an embedded thumbnail by offset and size without loading its pixels. Photoshop data
// fills m_thumb only while no thumbnail is known, so the order of segments in the file matters.
// The image-information block may span several segments, and its partial state lives in members
// between calls.
#define JERR(code) PLAVEX_NEW(m_source, 0, (code))
#define JADD(err) PLAVEX_ADD(m_source, (err))

IPlavexError* CZrJpegReader::ReadJfifSegment() {
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  // The length counts its own two bytes, so anything below 2 is impossible and would wrap the
  // subtraction that follows.
  if (length < 2) return JERR(zrerr::kBadAppSegment);
  uint32_t remaining = length - 2u;
  if (remaining < 5) return JERR(zrerr::kBadAppSegment);
  uint8_t id[5];
  if ((err = m_stream->Read(id, 5))) return JADD(err);
  remaining -= 5;
  if (std::memcmp(id, "JFIF\0", 5) == 0) {
    if (remaining < 7) return JERR(zrerr::kBadAppSegment);
    uint8_t h[7];
    if ((err = m_stream->Read(h, 7))) return JADD(err);
    remaining -= 7;
    const uint32_t unit = h[2];
    const uint32_t density = ReadU16BE(h + 3);
    // Unit 1 is dots per inch and is stored directly; other units except 2 leave m_resolution as
    // it was.
    if (unit == 1) {
      m_resolution = density;
    } else if (unit == 2) {
      // Dots per centimetre become dots per inch in integer arithmetic. Adding 19680, half the
      // divisor, rounds to nearest: 118 gives 11819680 / 39361 = 300.
      m_resolution = static_cast<double>((static_cast<uint64_t>(density) * 100000 + 19680) / 39361);
    }
    if (remaining < 2) return JERR(zrerr::kBadAppSegment);
    uint8_t wh[2];
    if ((err = m_stream->Read(wh, 2))) return JADD(err);
    remaining -= 2;
    m_thumb.width = wh[0];
    m_thumb.height = wh[1];
    m_thumb.resolution = m_resolution;
    // Both sides zero is the normal way to say there is no thumbnail; a single zero side is
    // rejected below as malformed.
    if (wh[0] == 0 && wh[1] == 0) {
      m_thumb.kind = kThumbNone;
      return Skip(remaining);
    }
    if (wh[0] == 0 || wh[1] == 0) return JERR(zrerr::kBadAppSegment);
    // The uncompressed pixels must fill the rest of the segment exactly. A 100 x 80 thumbnail
    // needs 24000 bytes, and one byte more or less is an error.
    if (remaining != 3u * wh[0] * wh[1]) return JERR(zrerr::kBadAppSegment);
    // Only the position is recorded here. The pixels are stepped over, and whoever wants them
    // later seeks to dataOffset.
    int32_t pos = 0;
    if ((err = m_stream->Tell(&pos))) return JADD(err);
    m_thumb.dataOffset = static_cast<uint32_t>(pos);
    m_thumb.kind = kThumbRgb;
    m_thumb.pixelFormat = plavex::kCsRgb8;
    m_thumb.dataSize = remaining;
    return Skip(remaining);
  }
  if (std::memcmp(id, "JFXX\0", 5) != 0) return JERR(zrerr::kBadAppSegment);
  // Set as soon as the identifier matches, so it stays set even if the extension turns out to be
  // malformed and an error is returned.
  m_jfxxSegment = true;
  if (remaining < 1) return JERR(zrerr::kBadAppSegment);
  uint8_t code = 0;
  if ((err = ReadU8(&code))) return err;
  remaining -= 1;
  int32_t pos = 0;
  if (code == 0x10) {
    if ((err = m_stream->Tell(&pos))) return JADD(err);
    m_thumb.dataOffset = static_cast<uint32_t>(pos);
    m_thumb.kind = kThumbJpeg;
    // Measure the thumbnail with a reader of its own on a window.
    CZrImageInfo* temp = nullptr;
    if ((err = CZrImageInfo::Create(&temp))) return JADD(err);
    std::unique_ptr<CZrSubStream> window(new (std::nothrow) CZrSubStream(m_stream, m_thumb.dataOffset));
    // The nested reader gets its own store, temp, so the thumbnail's size and format do not
    // overwrite the values of the main image.
    std::unique_ptr<CZrJpegReader> sub(window ? new (std::nothrow) CZrJpegReader(window.get(), temp) : nullptr);
    if (!sub) {
      temp->Release();
      return JERR(zrerr::kOutOfMemory);
    }
    IPlavexError* e = sub->Open();
    uint32_t v = 0;
    // Each lookup runs only if the steps before it succeeded. A failure is released and not
    // returned: the thumbnail keeps its offset and kind, and only the values not yet fetched stay
    // unset.
    if (!e && !(e = temp->GetValue(0x10000, 3, 4, &v, 0))) m_thumb.width = v;
    if (!e && !(e = temp->GetValue(0x10001, 3, 4, &v, 0))) m_thumb.height = v;
    if (!e && !(e = temp->GetValue(0x10002, 3, 4, &v, 0))) m_thumb.pixelFormat = v;
    if (e) e->Release();
    // The reader was built on the window and on temp, so it has to go before either of them.
    sub.reset();
    window.reset();
    temp->Release();
    // The nested reader moved the shared stream. Without going back to pos, the final Skip would
    // count from the wrong place.
    if ((err = m_stream->Seek(pos, 0))) return JADD(err);
  } else if (code == 0x11 || code == 0x13) {
    if (remaining < 2) return JERR(zrerr::kBadAppSegment);
    uint8_t wh[2];
    if ((err = m_stream->Read(wh, 2))) return JADD(err);
    remaining -= 2;
    const uint32_t pixels = static_cast<uint32_t>(wh[0]) * wh[1];
    // Code 0x11 carries a 768-byte palette and one index per pixel, code 0x13 three bytes per
    // pixel. For 40 x 30 that is 768 + 1200 = 1968 against 3600 bytes.
    if (remaining != (code == 0x11 ? 768 + pixels : 3 * pixels)) return JERR(zrerr::kBadAppSegment);
    if ((err = m_stream->Tell(&pos))) return JADD(err);
    m_thumb.width = wh[0];
    m_thumb.height = wh[1];
    m_thumb.pixelFormat = plavex::kCsRgb8;
    m_thumb.dataOffset = static_cast<uint32_t>(pos);
    m_thumb.kind = code == 0x11 ? kThumbPalette : kThumbRgb;
  } else {
    return JERR(zrerr::kBadAppSegment);
  }
  // For the JPEG form this is everything after the code byte; for the other two it is what follows
  // the width and height bytes, palette included.
  m_thumb.dataSize = remaining;
  return Skip(remaining);
}

IPlavexError* CZrJpegReader::ReadExifSegment() {
  // The position of the length field is taken first because both the end of the segment and the
  // TIFF origin are computed from it.
  int32_t p = 0;
  IPlavexError* err = m_stream->Tell(&p);
  if (err) return JADD(err);
  uint16_t length = 0;
  if ((err = ReadMarker(&length))) return err;
  const int64_t end = static_cast<int64_t>(p) + length;
  if (length < 2 + 6) return JERR(zrerr::kBadAppSegment);
  uint8_t id[6];
  if ((err = m_stream->Read(id, 6))) return JADD(err);
  // Five bytes are compared and the sixth, a filler, is ignored. An APP1 with another identifier
  // is not an error and is passed over by the seek below.
  if (std::memcmp(id, "Exif\0", 5) == 0) {
    // Skips the two length bytes and the six identifier bytes. With p = 4 and length = 200, the
    // block starts at 12, holds 192 bytes and ends at 204, which is also p + length.
    const uint32_t base = static_cast<uint32_t>(p) + 8;
    if ((err = ParseExifBlock(base, length - 8u))) return err;
  }
  // An absolute seek is needed because parsing the block moves m_stream to places that depend on
  // its directories.
  if ((err = m_stream->Seek(static_cast<int32_t>(end), 0))) return JADD(err);
  return nullptr;
}

// The Exif block is kept as bytes and its position remembered; the TIFF
// container reader then reads it on a window whose origin is the block's TIFF
// header, filling the store with its directories and offering the Exif
// thumbnails. A block it cannot read costs only its own metadata. The first
// block read is the file's: a later Exif APP1 leaves it in place (a rewrite
// copies that segment and writes the store's block where the first stood).
IPlavexError* CZrJpegReader::ParseExifBlock(uint32_t base, uint32_t length) {
  // m_exifReader is set only after a block was opened successfully, so a block that could not be
  // read does not stop a later one from being tried.
  if (m_exifReader) return nullptr;
  try {
    m_exifBlock.assign(length, 0);
  } catch (const std::bad_alloc&) {
    return JERR(zrerr::kOutOfMemory);
  }
  IPlavexError* err = length ? m_stream->Read(m_exifBlock.data(), length) : nullptr;
  if (err) return JADD(err);
  m_exifOffset = base;
  // Without a store there is nowhere to put directories, but the raw bytes and their offset are
  // already kept.
  if (!m_store) return nullptr;

  CZrSubStream* window = new (std::nothrow) CZrSubStream(m_stream, base);
  if (!window) return JERR(zrerr::kOutOfMemory);
  CZrTiffReader* exif = new (std::nothrow) CZrTiffReader(window, m_store);
  if (!exif) {
    delete window;
    return JERR(zrerr::kOutOfMemory);
  }
  // The error is swallowed on purpose so that the image itself still opens. The reader is deleted
  // before the window it was built on.
  if (IPlavexError* exifErr = exif->OpenExifBlock()) {
    exifErr->Release();
    delete exif;
    delete window;
    return nullptr;
  }
  // Both objects stay alive together: the reader keeps working through the window, so they must be
  // released in the order used above.
  m_exifWindow = window;
  m_exifReader = exif;
  return WriteExifResolution();
}

IPlavexError* CZrJpegReader::ReadIccSegment() {
  if (!m_store) return SkipSegment();
  uint32_t expected = 1;
  std::vector<uint8_t> collected;
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  // One call gathers a whole run of adjacent APP2 segments. The profile reaches the store only
  // when the last chunk arrives; leaving the loop earlier discards what was collected.
  for (;;) {
    if (length < 2) return JERR(zrerr::kBadAppSegment);
    uint32_t remaining = length - 2u;
    // A segment too short for the chunk header is not a chunk.
    if (remaining < 14) return Skip(remaining);
    uint8_t h[14];
    if ((err = m_stream->Read(h, 14))) return JADD(err);
    remaining -= 14;
    const uint32_t seq = h[12], count = h[13];
    // Chunks must come as 1, 2, 3 up to count. A foreign identifier, a gap, a repeat or a number
    // above count skips this segment and abandons the profile.
    if (std::memcmp(h, "ICC_PROFILE\0", 12) != 0 || seq != expected || expected > count) {
      return Skip(remaining);
    }
    const size_t at = collected.size();
    try {
      collected.resize(at + remaining);
    } catch (const std::bad_alloc&) {
      return JERR(zrerr::kOutOfMemory);
    }
    if (remaining && (err = m_stream->Read(collected.data() + at, remaining))) return JADD(err);
    if (seq == count) {
      if ((err = m_store->DeclareKey(34675))) return JADD(err);
      if ((err = m_store->SetValue(34675, 1, static_cast<uint32_t>(collected.size()),
                                   collected.data(), 0))) {
        return JADD(err);
      }
      return nullptr;
    }
    uint16_t marker = 0;
    // ReadMarker fetches any two-byte big-endian value, so it serves here for the next marker and
    // elsewhere for lengths.
    if ((err = ReadMarker(&marker))) return err;
    if (marker != 0xFFE2) {
      // The marker belongs to some other segment, so it is handed back for the caller to read. The
      // profile was incomplete and is dropped without an error.
      if ((err = m_stream->Seek(-2, 1))) return JADD(err);
      return nullptr;
    }
    ++expected;
    if ((err = ReadMarker(&length))) return err;
  }
}

IPlavexError* CZrJpegReader::ReadPhotoshopSegment() {
  if (!m_store) return SkipSegment();
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  if (length < 2) return JERR(zrerr::kBadAppSegment);
  uint32_t remaining = length - 2u;
  // 26 is the 14-byte identifier plus the smallest resource: signature 4, id 2, empty name 2, size
  // 4.
  if (remaining < 26) return Skip(remaining);
  uint8_t id[14];
  if ((err = m_stream->Read(id, 14))) return JADD(err);
  remaining -= 14;
  if (std::memcmp(id, "Photoshop 3.0\0", 14) != 0) return Skip(remaining);
  // Becomes true after the first useful resource, IPTC or thumbnail; the second one ends the walk
  // early.
  bool handled = false;
  // Every length inside the resource list is checked against what is left of
  // the segment; a resource that runs past it ends the walk.
  while (remaining >= 6) {
    uint8_t h[6];
    if ((err = m_stream->Read(h, 6))) return JADD(err);
    remaining -= 6;
    // A resource with another signature gets id 0, which matches no case below, so it is stepped
    // over by its size.
    const uint32_t rid = std::memcmp(h, "8BIM", 4) == 0 ? ReadU16BE(h + 4) : 0;
    if (remaining < 1) break;
    uint8_t n = 0;
    if ((err = ReadU8(&n))) return err;
    remaining -= 1;
    // The length byte and the name together take an even number of bytes. A name of 4 is followed
    // by a filler, so 5 bytes are skipped; a name of 3 needs none; an empty name still has 1.
    const uint32_t nameSkip = (n % 2 == 0) ? n + 1u : n;
    if (remaining < nameSkip + 4u) break;
    if ((err = Skip(nameSkip))) return err;
    remaining -= nameSkip;
    uint32_t s = 0;
    if ((err = ReadU32BE(&s))) return err;
    remaining -= 4;
    if (s > remaining) break;
    // A whole thumbnail resource, which a rewrite with new images replaces.
    if (rid == 0x040C) m_photoshopThumbnail = true;
    // Odd data is followed by a pad byte, so s grows to cover it: 5 becomes 6, and the reads and
    // counts below use 6. If the segment ends before the pad, the walk stops and the final Skip
    // passes the data.
    if (s & 1) {
      if (s == remaining) break;
      ++s;
    }
    if (rid == 0x0404) {
      // Photoshop writes an empty IPTC resource beside its digest: there is
      // no block to keep, and the key stays undeclared.
      if (s == 0) continue;
      std::vector<uint8_t> bytes;
      try {
        bytes.resize(s);
      } catch (const std::bad_alloc&) {
        return JERR(zrerr::kOutOfMemory);
      }
      if ((err = m_stream->Read(bytes.data(), s))) return JADD(err);
      ZrInfoBlockRequest req = {1, s, bytes.data()};
      if ((err = m_store->DeclareKey(33723))) return JADD(err);
      if ((err = m_store->SetValue(33723, 263, sizeof req, &req, 0))) return JADD(err);
      remaining -= s;
      if (handled) break;
      handled = true;
    } else if (rid == 0x040C && m_thumb.kind == kThumbNone && s >= 28) {
      uint8_t t[28];
      if ((err = m_stream->Read(t, 28))) return JADD(err);
      const uint32_t format = ReadU32BE(t);
      const uint32_t w = ReadU32BE(t + 4);
      const uint32_t hgt = ReadU32BE(t + 8);
      int32_t pos = 0;
      if ((err = m_stream->Tell(&pos))) return JADD(err);
      const uint32_t dataSize = s - 28;
      // An RGB thumbnail must hold its pixels; the product is taken in 64
      // bits so a lying size cannot wrap.
      const bool fits = format == 1 ? dataSize > 0
                                    : (w > 0 && hgt > 0 &&
                                       static_cast<uint64_t>(w) * hgt * 3 <= dataSize);
      if (fits) {
        m_thumb.kind = format == 1 ? kThumbJpeg : kThumbRgb;
        m_thumb.width = w;
        m_thumb.height = hgt;
        m_thumb.pixelFormat = plavex::kCsRgb8;
        m_thumb.dataOffset = static_cast<uint32_t>(pos);
        m_thumb.dataSize = dataSize;
      }
      if ((err = Skip(dataSize))) return err;
      remaining -= s;
      if (fits) {
        if (handled) break;
        handled = true;
      }
    } else {
      if ((err = Skip(s))) return err;
      remaining -= s;
    }
  }
  // remaining was reduced with each read, so whichever break ended the loop, this lands exactly on
  // the end of the segment.
  return Skip(remaining);
}

IPlavexError* CZrJpegReader::ReadImageInfoSegment() {
  if (!m_store) return SkipSegment();
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  if (length < 2) return JERR(zrerr::kBadAppSegment);
  uint32_t remaining = length - 2u;
  // 17 identifier bytes and the two bytes after them are the least that can be examined.
  if (remaining < 19) return Skip(remaining);
  uint8_t id[17];
  if ((err = m_stream->Read(id, 17))) return JADD(err);
  remaining -= 17;
  if (std::memcmp(id, "Zerin Image Info\0", 17) != 0) return Skip(remaining);
  uint8_t vn[2];
  if ((err = m_stream->Read(vn, 2))) return JADD(err);
  remaining -= 2;
  const bool accepted = vn[0] == 1 || static_cast<int8_t>(vn[1]) == m_infoSegments + 1;
  if (!accepted) return Skip(remaining);
  // A first segment too short for the block header starts nothing.
  if (m_infoSegments == 0 && remaining < 15) return Skip(remaining);
  ++m_infoSegments;
  if (m_infoSegments == 1) {
    // The reader owns both the record and its data array, so a block left unfinished is freed
    // before a new one takes its place.
    if (m_pendingInfo) {
      delete[] m_pendingInfo->data;
      delete m_pendingInfo;
      m_pendingInfo = nullptr;
    }
    uint8_t h[15];
    if ((err = m_stream->Read(h, 15))) return JADD(err);
    remaining -= 15;
    ZrImageInfoBlock* rec = new (std::nothrow) ZrImageInfoBlock();
    if (!rec) return JERR(zrerr::kOutOfMemory);
    rec->dataLength = static_cast<uint32_t>(h[0]) << 24 | h[1] << 16 | h[2] << 8 | h[3];
    rec->firstWord = ReadU16BE(h + 4);
    std::memcpy(rec->fiveBytes, h + 6, 5);
    rec->secondWord = ReadU16BE(h + 11);
    rec->thirdWord = ReadU16BE(h + 13);
    // The block's bytes follow in this segment and the next ones: a length
    // of more than the rest of the file can never be met and is not
    // allocated.
    uint32_t fileSize = 0;
    int32_t position = 0;
    if ((err = m_stream->GetSize(&fileSize)) || (err = m_stream->Tell(&position))) {
      delete rec;
      // Resetting the count makes the next segment be judged as a first one again, instead of as a
      // continuation of a block that does not exist.
      m_infoSegments = 0;
      return JADD(err);
    }
    const uint32_t left = position >= 0 && static_cast<uint32_t>(position) < fileSize
                              ? fileSize - static_cast<uint32_t>(position)
                              : 0;
    if (rec->dataLength == 0 || rec->dataLength > left) {
      delete rec;
      m_infoSegments = 0;
      return Skip(remaining);
    }
    rec->data = new (std::nothrow) uint8_t[rec->dataLength];
    if (!rec->data) {
      delete rec;
      m_infoSegments = 0;
      return JERR(zrerr::kOutOfMemory);
    }
    m_pendingInfo = rec;
    // m_infoExpected counts the bytes still to come, across calls, and reaches 0 when the block is
    // complete.
    m_infoExpected = rec->dataLength;
  }
  // A continuation can arrive when no block is being collected; its bytes have no destination and
  // are passed over.
  if (!m_pendingInfo) return Skip(remaining);
  const uint32_t n = remaining < m_infoExpected ? remaining : m_infoExpected;
  // dataLength minus m_infoExpected is the number of bytes already received. For a 70000-byte
  // block whose first segment held 65498, the second one writes at offset 65498 and takes 4502.
  if (n && (err = m_stream->Read(m_pendingInfo->data + (m_pendingInfo->dataLength - m_infoExpected), n))) {
    return JADD(err);
  }
  m_infoExpected -= n;
  remaining -= n;
  // The store gets the finished record, then the count and the record are cleared whether or not
  // that worked, so a further block can start afresh. The error is reported only after the
  // release.
  if (m_infoExpected == 0) {
    IPlavexError* e = m_store->DeclareKey(0x80E0A);
    if (!e) e = m_store->SetValue(0x80E0A, 270, sizeof(ZrImageInfoBlock), m_pendingInfo, 0);
    m_infoSegments = 0;
    delete[] m_pendingInfo->data;
    delete m_pendingInfo;
    m_pendingInfo = nullptr;
    if (e) return JADD(e);
  }
  // Bytes beyond the block, such as the pad that WriteImageInfoSegments adds, are dropped here.
  return Skip(remaining);
}

IPlavexError* CZrJpegReader::WriteImageInfoSegments(IZrByteStream* output) {
  if (!output) return JERR(zrerr::kBadArgument);
  if (!m_store || !m_store->HasKey(0x80E0A, 0)) return nullptr;
  ZrImageInfoBlock rec = {};
  // This first request goes out with a null data pointer and serves to learn dataLength; the
  // second, after the buffer is sized, fetches the bytes.
  IPlavexError* err = m_store->GetValue(0x80E0A, 270, sizeof rec, &rec, 0);
  if (err) return JADD(err);
  if (rec.dataLength == 0) return nullptr;
  std::vector<uint8_t> data;
  try {
    data.resize(rec.dataLength);
  } catch (const std::bad_alloc&) {
    return JERR(zrerr::kOutOfMemory);
  }
  rec.data = data.data();
  if ((err = m_store->GetValue(0x80E0A, 270, sizeof rec, &rec, 0))) return JADD(err);
  uint32_t number = 0, remaining = rec.dataLength;
  while (remaining > 0) {
    ++number;
    // The length field covers 2 + 17 + 2 = 21 bytes before the data, and the first segment adds
    // the 15-byte block header, giving 36.
    const uint32_t overhead = number == 1 ? 36 : 21;
    // The limit is 65534, not 65535, because it is even: rounding an odd length up can then never
    // pass it. A first segment holds up to 65498 data bytes, a later one 65513.
    const uint32_t n = remaining < 65534 - overhead ? remaining : 65534 - overhead;
    uint32_t length = overhead + n;
    // The pad is included in the length field, so a parser that steps by length finds the next
    // marker. The reader ignores it because dataLength says where the data ends.
    const bool pad = (length & 1) != 0;
    if (pad) ++length;
    uint8_t h[23 + 15];
    h[0] = 0xFF;
    h[1] = 0xEA;
    h[2] = static_cast<uint8_t>(length >> 8);
    h[3] = static_cast<uint8_t>(length);
    std::memcpy(h + 4, "Zerin Image Info\0", 17);
    h[21] = 1;
    h[22] = static_cast<uint8_t>(number);
    // 23 bytes are the marker plus the 21 counted ones; the block header follows only in segment
    // 1, in the layout ReadImageInfoSegment expects.
    uint32_t headBytes = 23;
    if (number == 1) {
      const uint32_t L = rec.dataLength;
      h[23] = static_cast<uint8_t>(L >> 24);
      h[24] = static_cast<uint8_t>(L >> 16);
      h[25] = static_cast<uint8_t>(L >> 8);
      h[26] = static_cast<uint8_t>(L);
      h[27] = static_cast<uint8_t>(rec.firstWord >> 8);
      h[28] = static_cast<uint8_t>(rec.firstWord);
      std::memcpy(h + 29, rec.fiveBytes, 5);
      h[34] = static_cast<uint8_t>(rec.secondWord >> 8);
      h[35] = static_cast<uint8_t>(rec.secondWord);
      h[36] = static_cast<uint8_t>(rec.thirdWord >> 8);
      h[37] = static_cast<uint8_t>(rec.thirdWord);
      headBytes = 38;
    }
    if ((err = output->Write(h, headBytes))) return JADD(err);
    if ((err = output->Write(data.data() + (rec.dataLength - remaining), n))) return JADD(err);
    if (pad) {
      const uint8_t zero = 0;
      if ((err = output->Write(&zero, 1))) return JADD(err);
    }
    remaining -= n;
  }
  return nullptr;
}
