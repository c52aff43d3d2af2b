// JPEG reader: the metadata segments written from the store on a rewrite:
// ICC chunks (APP2), a new IPTC-only APP13, and the rebuild of an APP13 with
// the store's IPTC block and a new thumbnail resource.
#include <cstring>
#include <new>
#include <vector>

#include "filelib/core/CZrByteBuffer.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "filelib/core/CZrSubStream.h"
#include "filelib/core/ZrStoreBlocks.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"
#include "readers/CZrJpegReader.h"
#include "readers/base/CZrJpegEncoder.h"

// Writes ICC and Photoshop segments into an output stream from the values in the store. ICC data
// and a fresh IPTC-only APP13 are produced from the store alone, while the rebuild reads an
// existing APP13 from m_stream, copies its resources and swaps in the store's IPTC block and, on
// request, a new thumbnail. What can be sized beforehand is checked against the segment limit
// before writing. A new thumbnail is streamed with blank size fields that are patched afterwards,
// so the output must support seeking back.
#define JERR(code) PLAVEX_NEW(m_source, 0, (code))
#define JADD(err) PLAVEX_ADD(m_source, (err))

namespace {
// A full chunk gives a length field of 16 + 65517 = 65533, which stays within kMaxSegmentLength.
constexpr uint32_t kChunkBytes = 65517;
constexpr uint32_t kMaxSegmentLength = 65535;
const char kPhotoshopId[] = "Photoshop 3.0";  // and its NUL: 14 bytes
constexpr uint16_t kIptcResource = 0x0404;
constexpr uint16_t kThumbnailResource = 0x040C;

// Only the low 16 bits are stored. Be32 relies on this when it passes the whole value for its
// lower half.
void Be16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Be32(uint8_t* p, uint32_t v) {
  Be16(p, v >> 16);
  Be16(p + 2, v);
}
uint32_t GetBe16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t GetBe32(const uint8_t* p) { return GetBe16(p) << 16 | GetBe16(p + 2); }

// Appends bytes to a buffer; false when it cannot grow.
bool Put(CZrByteBuffer* b, const void* bytes, uint32_t n) {
  // Returning early keeps a null source pointer, as an empty vector may give, away from memcpy,
  // and lets a null from Append mean failure.
  if (n == 0) return true;
  uint8_t* p = b->Append(n);
  if (!p) return false;
  std::memcpy(p, bytes, n);
  return true;
}

// The IPTC resource: header, the block and a pad byte for an odd size.
bool PutIptcResource(CZrByteBuffer* b, const std::vector<uint8_t>& iptc) {
  // The two zeros after the id are an empty name with its filler. The size field takes the
  // unpadded size, since the pad byte is not part of the data.
  uint8_t head[12] = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};
  Be32(head + 8, static_cast<uint32_t>(iptc.size()));
  const uint8_t pad = 0;
  return Put(b, head, 12) && Put(b, iptc.data(), static_cast<uint32_t>(iptc.size())) &&
         ((iptc.size() & 1) == 0 || Put(b, &pad, 1));
}

// Patches bytes already written and returns to where the stream stood, so that later writes
// continue at the end.
IPlavexError* WriteAt(IZrByteStream* out, uint32_t position, const uint8_t* bytes, uint32_t n, long source) {
  int32_t here = 0;
  IPlavexError* err = out->Tell(&here);
  if (!err) err = out->Seek(static_cast<int32_t>(position), 0);
  if (!err) err = out->Write(bytes, n);
  if (!err) err = out->Seek(here, 0);
  return PLAVEX_ADD(source, err);
}
}  // namespace

IPlavexError* CZrJpegReader::WriteIccSegments(IZrByteStream* output) {
  if (!output) return JERR(zrerr::kBadArgument);
  std::vector<uint8_t> profile;
  IPlavexError* err = ZrGetIccProfile(m_store, &profile, m_source);
  // A store without a profile is not an error: err is null then and nothing is written.
  if (err || profile.empty()) return err;
  // Rounds up: 100000 bytes give 165516 / 65517 = 2 chunks, of 65517 and 34483 bytes.
  const uint64_t count = (profile.size() + kChunkBytes - 1) / kChunkBytes;
  // The chunk count is one byte.
  if (count > 255) return JERR(zrerr::kSegmentTooLong);
  size_t done = 0;
  for (uint32_t sequence = 1; done < profile.size(); ++sequence) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(profile.size() - done, kChunkBytes));
    uint8_t head[18] = {0xFF, 0xE2, 0, 0, 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    // 16 is the length field itself (2), the identifier with its NUL (12), and the sequence and
    // count bytes (2).
    Be16(head + 2, 16 + chunk);
    // Numbering starts at 1 and the segments are written back to back, which ReadIccSegment needs
    // to join them again.
    head[16] = static_cast<uint8_t>(sequence);
    head[17] = static_cast<uint8_t>(count);
    if ((err = output->Write(head, 18)) || (err = output->Write(profile.data() + done, chunk))) return JADD(err);
    done += chunk;
  }
  return nullptr;
}

IPlavexError* CZrJpegReader::WritePhotoshopSegment(IZrByteStream* output) {
  if (!output) return JERR(zrerr::kBadArgument);
  std::vector<uint8_t> iptc;
  IPlavexError* err = ZrGetIptcBlock(m_store, &iptc, m_source);
  if (err || iptc.empty()) return err;
  const uint64_t size = iptc.size();
  // 28 is the length field 2, the identifier 14 and the resource header 12. A block of 101 bytes
  // gets a length of 130, with the pad counted, while its own size field says 101.
  const uint64_t length = size + 28 + (size & 1);
  if (length > kMaxSegmentLength) return JERR(zrerr::kSegmentTooLong);
  uint8_t head[30] = {0xFF, 0xED};
  Be16(head + 2, static_cast<uint32_t>(length));
  std::memcpy(head + 4, kPhotoshopId, 14);
  std::memcpy(head + 18, "8BIM\x04\x04\0\0", 8);
  Be32(head + 26, static_cast<uint32_t>(size));
  const uint8_t pad = 0;
  if ((err = output->Write(head, 30)) || (err = output->Write(iptc.data(), static_cast<uint32_t>(size))) ||
      ((size & 1) && (err = output->Write(&pad, 1)))) {
    return JADD(err);
  }
  return nullptr;
}

// With a null thumbnail, an existing thumbnail resource is copied unchanged and only the IPTC
// block is renewed.
IPlavexError* CZrJpegReader::RewritePhotoshopSegment(IZrByteStream* output, IPlavexDataSource* thumbnail) {
  return RebuildPhotoshopSegment(output, thumbnail, nullptr, 0);
}

IPlavexError* CZrJpegReader::RewritePhotoshopSegmentWithData(IZrByteStream* output, const uint8_t* jpeg,
                                                             uint32_t size) {
  return RebuildPhotoshopSegment(output, nullptr, jpeg, size);
}

// The whole input segment is read first; every name and data size is checked
// against it. A resource that runs past the segment ends the list: what was
// read before it, and the store's IPTC block, are written.
IPlavexError* CZrJpegReader::RebuildPhotoshopSegment(IZrByteStream* output, IPlavexDataSource* thumbnail,
                                                     const uint8_t* jpeg, uint32_t jpegSize) {
  if (!output) return JERR(zrerr::kBadArgument);
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  if (length < 2) return JERR(zrerr::kBadAppSegment);
  std::vector<uint8_t> in;
  try {
    in.resize(length - 2u);
  } catch (const std::bad_alloc&) {
    return JERR(zrerr::kOutOfMemory);
  }
  if (!in.empty() && (err = m_stream->Read(in.data(), static_cast<uint32_t>(in.size())))) return JADD(err);
  const uint32_t n = static_cast<uint32_t>(in.size());
  // Another kind of APP13 is kept as it is.
  if (n < 14 || std::memcmp(in.data(), kPhotoshopId, 14) != 0) {
    uint8_t head[4] = {0xFF, 0xED};
    Be16(head + 2, length);
    if ((err = output->Write(head, 4)) || (n && (err = output->Write(in.data(), n)))) return JADD(err);
    return nullptr;
  }
  const bool newThumbnail = thumbnail || jpeg;
  std::vector<uint8_t> iptc;
  if ((err = ZrGetIptcBlock(m_store, &iptc, m_source))) return err;
  CZrByteBuffer b;
  // The length bytes stay zero until the final size is known and are filled in on both ways out.
  const uint8_t start[4] = {0xFF, 0xED, 0, 0};
  if (!Put(&b, start, 4) || !Put(&b, kPhotoshopId, 14)) return JERR(zrerr::kOutOfMemory);
  bool iptcWritten = false, replaced = false;
  uint32_t pos = 14;
  // pos never exceeds n, thanks to the clamp at the end of the loop, so the unsigned difference
  // cannot wrap.
  while (n - pos >= 6) {
    const uint8_t* r = in.data() + pos;
    const bool bim = std::memcmp(r, "8BIM", 4) == 0;
    const uint32_t id = bim ? GetBe16(r + 4) : 0;
    if (n - pos < 7) break;
    const uint32_t nameLength = r[6];
    const uint32_t nameField = (nameLength & 1) ? nameLength : nameLength + 1;
    // Offsets are 64 bits wide because dataSize comes from the file: near 4 GB it would wrap a
    // 32-bit sum and pass the bounds test.
    const uint64_t sizeAt = static_cast<uint64_t>(pos) + 7 + nameField;
    if (sizeAt + 4 > n) break;
    const uint32_t dataSize = GetBe32(in.data() + sizeAt);
    const uint64_t dataAt = sizeAt + 4;
    if (dataAt + dataSize > n) break;
    const uint64_t padded = dataSize + (dataSize & 1);
    const uint32_t headBytes = 7 + nameField;
    if (id == kIptcResource && dataSize == 0 && iptc.empty()) {
      // An empty resource was not read into the store: without an IPTC
      // block of the store's own it is copied as it stands.
      if (!Put(&b, r, headBytes + 4)) return JERR(zrerr::kOutOfMemory);
    } else if (id == kIptcResource) {
      // The store's block takes its place; a store without one drops it.
      if (!iptc.empty() && !iptcWritten && !PutIptcResource(&b, iptc)) return JERR(zrerr::kOutOfMemory);
      // Set even when the store has no block. Further IPTC resources are then dropped, so the
      // result has at most one taken from the store.
      iptcWritten = true;
    } else if (id == kThumbnailResource && newThumbnail) {
      // The old thumbnail is left out here and the new one is placed after all other resources. If
      // the input had none, none is added.
      replaced = true;
    } else {
      uint8_t sizeField[4];
      Be32(sizeField, dataSize);
      const uint8_t pad = 0;
      // The pad is written afresh, so an odd last resource whose pad was missing from the input
      // gets one.
      if (!Put(&b, r, headBytes) || !Put(&b, sizeField, 4) || !Put(&b, in.data() + dataAt, dataSize) ||
          ((dataSize & 1) && !Put(&b, &pad, 1))) {
        return JERR(zrerr::kOutOfMemory);
      }
    }
    // Clamping covers that missing pad: data at 30 with size 5 in a 35-byte segment would
    // otherwise give 36.
    pos = static_cast<uint32_t>(std::min<uint64_t>(dataAt + padded, n));
  }
  // The input had no IPTC resource to replace, so the store's block is appended.
  if (!iptcWritten && !iptc.empty() && !PutIptcResource(&b, iptc)) return JERR(zrerr::kOutOfMemory);
  // The length field counts everything but the two marker bytes.
  uint32_t segment = b.GetUsed() - 2;
  // Without a new thumbnail the segment is complete in memory, so it is checked against the limit
  // first and then written in one piece.
  if (!replaced) {
    const uint8_t pad = 0;
    if ((segment & 1) && !Put(&b, &pad, 1)) return JERR(zrerr::kOutOfMemory);
    segment += segment & 1;
    if (segment > kMaxSegmentLength) return JERR(zrerr::kSegmentTooLong);
    Be16(b.GetData() + 2, segment);
    return JADD(output->Write(b.GetData(), b.GetUsed()));
  }
  // o is the start of the segment, q the start of the thumbnail resource and e its end; the size
  // patches are placed relative to these.
  int32_t o = 0;
  if ((err = output->Tell(&o)) || (err = output->Write(b.GetData(), b.GetUsed()))) return JADD(err);
  int32_t q = 0;
  if ((err = output->Tell(&q))) return JADD(err);
  if ((err = WriteThumbnailResource(output, thumbnail, jpeg, jpegSize))) return err;
  int32_t e = 0;
  if ((err = output->Tell(&e))) return JADD(err);
  const uint32_t added = static_cast<uint32_t>(e - q);
  uint8_t sizes[4];
  // The resource's data size leaves out its 12-byte header, and the JPEG size 28 bytes more. A
  // 5000-byte JPEG makes added 5040, so 5028 goes to q + 8 and 5000 to q + 32.
  Be32(sizes, added - 12);
  if ((err = WriteAt(output, static_cast<uint32_t>(q) + 8, sizes, 4, m_source))) return err;
  Be32(sizes, added - 40);
  if ((err = WriteAt(output, static_cast<uint32_t>(q) + 32, sizes, 4, m_source))) return err;
  uint64_t total = static_cast<uint64_t>(segment) + added;
  const bool pad = total & 1;
  total += pad ? 1 : 0;
  // The thumbnail's size is known only after it was written, so on this error the output already
  // holds the segment's bytes.
  if (total > kMaxSegmentLength) return JERR(zrerr::kSegmentTooLong);
  Be16(sizes, static_cast<uint32_t>(total));
  if ((err = WriteAt(output, static_cast<uint32_t>(o) + 2, sizes, 2, m_source))) return err;
  const uint8_t zero = 0;
  // WriteAt has returned the stream to the end, so the pad lands behind the thumbnail.
  return pad ? JADD(output->Write(&zero, 1)) : nullptr;
}

// The thumbnail resource: its 12-byte header and 28-byte thumbnail header
// (sizes patched by the caller), then the JPEG.
IPlavexError* CZrJpegReader::WriteThumbnailResource(IZrByteStream* output, IPlavexDataSource* thumbnail,
                                                    const uint8_t* jpeg, uint32_t jpegSize) {
  uint32_t width = 0, height = 0, density = 72;
  IPlavexError* err = nullptr;
  if (thumbnail) {
    long w = 0, h = 0;
    double resolution = 0;
    if ((err = thumbnail->GetSize(&w, &h)) || (err = thumbnail->GetResolution(&resolution))) return JADD(err);
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    // The density has to fit the two-byte JFIF field; a resolution outside that range is written
    // as 0.
    density = resolution > 0 && resolution < 65536 ? static_cast<uint32_t>(resolution) : 0;
  } else {
    // The ready JPEG's size, from a parse with a store of its own.
    CZrImageInfo* store = nullptr;
    CZrMemoryStream* stream = nullptr;
    if ((err = CZrImageInfo::Create(&store))) return JADD(err);
    if ((err = CZrMemoryStream::Create(&stream))) {
      store->Release();
      return JADD(err);
    }
    stream->SetBuffer(const_cast<uint8_t*>(jpeg), jpegSize);
    stream->Open(IZrByteStream::kModeRead);
    CZrJpegReader* reader = new (std::nothrow) CZrJpegReader(stream, store);
    err = reader ? reader->Open() : JERR(zrerr::kOutOfMemory);
    int32_t wh[2] = {0, 0};
    if (!err) err = store->GetValue(kZrKeyWidth, kZrTypeInts, 4, &wh[0], 0);
    if (!err) err = store->GetValue(kZrKeyHeight, kZrTypeInts, 4, &wh[1], 0);
    // The reader goes before the stream and store it was built on, and err is looked at only after
    // the cleanup, so a failed parse leaks nothing.
    delete reader;
    stream->Release();
    store->Release();
    if (err) return JADD(err);
    width = static_cast<uint32_t>(wh[0]);
    height = static_cast<uint32_t>(wh[1]);
  }
  // Room for 12 bytes of resource header, 28 of thumbnail header and, when encoding from a source,
  // 20 of SOI and JFIF.
  uint8_t head[60] = {'8', 'B', 'I', 'M', 0x04, 0x0C, 0, 0};
  uint8_t* t = head + 12;
  Be32(t, 1);
  Be32(t + 4, width);
  Be32(t + 8, height);
  // Row size and total size describe the decoded 24-bit image: 160 x 120 gives 480 and 57600. The
  // JPEG size at t + 20 stays zero for the caller to patch.
  Be32(t + 12, 3 * width);
  Be32(t + 16, static_cast<uint32_t>(static_cast<uint64_t>(3) * width * height));
  Be16(t + 24, 24);
  Be16(t + 26, 1);
  if (!thumbnail) {
    if ((err = output->Write(head, 40)) || (jpegSize && (err = output->Write(jpeg, jpegSize)))) return JADD(err);
    return nullptr;
  }
  // From a source: SOI and a JFIF segment of its own, then the encoder's
  // output from its first table on.
  static const uint8_t kJfif[20] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 1};
  std::memcpy(head + 40, kJfif, 20);
  // Bytes 54 to 57 are the horizontal and vertical density of the copied JFIF header, whose unit
  // byte is 1, dots per inch.
  Be16(head + 54, density);
  Be16(head + 56, density);
  if ((err = output->Write(head, 60))) return JADD(err);
  int32_t j = 0;
  if ((err = output->Tell(&j))) return JADD(err);
  // The window puts the encoder's origin at the current end of the output, so its positions do not
  // depend on what was written before.
  CZrSubStream window(output, static_cast<uint32_t>(j));
  CZrJpegEncoder encoder;
  if ((err = encoder.Begin(&window, thumbnail, 32, 11, 0))) return JADD(err);
  while (!encoder.IsDone()) {
    if ((err = encoder.EncodeStep())) return JADD(err);
  }
  return nullptr;
}
