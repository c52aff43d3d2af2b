// JPEG reader: object, sniffer, marker walk, table, frame and scan headers.
#include "readers/CZrJpegReader.h"
#include "readers/CZrTiffReader.h"

#include <cstring>
#include <new>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrSubStream.h"
#include "filelib/core/ZrImageInfoBlock.h"
#include "readers/CZrProgressiveJpegDecoder.h"
#include "readers/ZrJpegZigZag.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

// Both macros take the source from m_source, so they work only in member functions; the static
// Sniff names its source itself.
#define JERR(code) PLAVEX_NEW(m_source, 0, (code))
#define JADD(err) PLAVEX_ADD(m_source, (err))

namespace {

// Declares the key, then stores four bytes under type code 3. A failed declaration skips the
// store, and the error goes back bare for the caller to add its source.
IPlavexError* SetIntKey(CZrImageInfo* store, uint32_t key, uint32_t value) {
  IPlavexError* err = store->DeclareKey(key);
  if (!err) err = store->SetValue(key, 3, 4, &value, 0);
  return err;
}

// The eight-byte counterpart under type code 4, the same code and size with which ReadFrameHeader
// reads key 0x10003 back.
IPlavexError* SetDoubleKey(CZrImageInfo* store, uint32_t key, double value) {
  IPlavexError* err = store->DeclareKey(key);
  if (!err) err = store->SetValue(key, 4, 8, &value, 0);
  return err;
}

}  // namespace

CZrJpegReader::CZrJpegReader(IZrByteStream* stream, CZrImageInfo* store)
    : m_stream(stream), m_store(store) {
  // Cleared only here: Reset leaves this block alone.
  std::memset(m_block, 0, sizeof m_block);
  Reset();
}

// Frees what the reader made or took over during parsing and decoding. The stream and the store
// are not deleted here and stay with whoever passed them in.
CZrJpegReader::~CZrJpegReader() {
  FreePictoolsBuffers();
  delete m_progressiveDecoder;
  if (m_pendingInfo) {
    delete[] m_pendingInfo->data;
    delete m_pendingInfo;
  }
  delete m_exifReader;
  delete m_exifWindow;
  if (m_fillError) m_fillError->Release();
}

// Runs before each parse, because the segment readers append to their vectors: tables left from a
// failed attempt would count towards the table limits. Clearing m_quant and m_huffman also leaves
// the pointers in m_scan stale, so m_scanCount drops to 0 until the next scan header fills them
// again.
void CZrJpegReader::Reset() {
  m_parseState = 0;
  m_restartInterval = 0;
  m_restartCounter = 0;
  m_quant.clear();
  m_huffman.clear();
  m_frame.clear();
  m_scanCount = 0;
  m_blocks.clear();
  m_band.clear();
  delete m_exifReader;
  m_exifReader = nullptr;
  delete m_exifWindow;
  m_exifWindow = nullptr;
  m_exifBlock.clear();
  m_exifOffset = 0;
  m_comments.clear();
  m_scanStart = 0;
  m_rowPosition = 0;
  m_rowsTotal = 0;
  m_width = m_height = m_pixelFormat = 0;
  m_resolution = m_rotation = 0;
  m_mirror = 0;
  m_thumb = Thumbnail();
  m_jfxxSegment = m_photoshopThumbnail = false;
  if (m_pendingInfo) {
    delete[] m_pendingInfo->data;
    delete m_pendingInfo;
    m_pendingInfo = nullptr;
  }
  m_infoExpected = 0;
  m_infoSegments = 0;
  m_blocksPerMcu = 0;
  m_progressive = 0;
  m_samplingCode = 0;
  m_scale = 1;
  m_idctMode = 1;
}

// --- stream helpers ---------------------------------------------------------

IPlavexError* CZrJpegReader::ReadMarker(uint16_t* value) {
  // Serves for segment lengths and the restart interval too, as all of them are 16-bit values with
  // the high byte first.
  uint8_t b[2];
  IPlavexError* err = m_stream->Read(b, 2);
  if (err) return JADD(err);
  *value = ReadU16BE(b);
  return nullptr;
}

IPlavexError* CZrJpegReader::ReadU32BE(uint32_t* value) {
  uint8_t b[4];
  IPlavexError* err = m_stream->Read(b, 4);
  if (err) return JADD(err);
  *value = ReadU32BE(b);
  return nullptr;
}

IPlavexError* CZrJpegReader::ReadU8(uint8_t* value) {
  IPlavexError* err = m_stream->Read(value, 1);
  return err ? JADD(err) : nullptr;
}

IPlavexError* CZrJpegReader::Skip(uint32_t count) {
  if (count == 0) return nullptr;
  // Seek is given a signed 32-bit offset here, so a larger count would turn into a backward move.
  if (count > 0x7FFFFFFFu) return JERR(zrerr::kBadArgument);
  IPlavexError* err = m_stream->Seek(static_cast<int32_t>(count), 1);
  return err ? JADD(err) : nullptr;
}

// --- sniffer ----------------------------------------------------------------

IPlavexError* CZrJpegReader::Sniff(IZrByteStream* stream, uint32_t* kind) {
  // Walks the segments until one settles the kind. An APP1 met while the kind is unknown gives
  // Exif at once, even if a progressive frame follows; after an APP0 the walk goes on, and a later
  // 0xFFC2 still changes the answer to progressive.
  const long src = zrsrc::kJpeg;
  if (!stream || !kind) return PLAVEX_NEW(src, 0, zrerr::kBadArgument);
  IPlavexError* err = stream->Seek(0, 0);
  if (err) return PLAVEX_ADD(src, err);
  *kind = kZrFileUnknown;
  uint8_t b[2];
  // A stream shorter than two bytes is simply not a JPEG file.
  if ((err = stream->Read(b, 2))) {
    err->Release();
    return nullptr;
  }
  if (b[0] != 0xFF || b[1] != 0xD8) return nullptr;
  // At the top of each turn prev already holds the first byte of the next marker, and the loop
  // reads the second. Each path that continues must therefore read one byte ahead into prev.
  uint8_t prev = 0, cur = 0;
  if ((err = stream->Read(&prev, 1))) return PLAVEX_ADD(src, err);
  for (;;) {
    if ((err = stream->Read(&cur, 1))) return PLAVEX_ADD(src, err);
    const uint16_t marker = static_cast<uint16_t>(prev << 8 | cur);
    bool skip = false;
    switch (marker) {
      case 0xFFD8:
        // SOI has no length field, so only the next marker's first byte is read.
        if ((err = stream->Read(&prev, 1))) return PLAVEX_ADD(src, err);
        continue;
      case 0xFFC2:
        *kind = kZrFileJpegProgressive;
        return nullptr;
      case 0xFFD9:
      case 0xFFDA:
        *kind = kZrFileJpeg;
        return nullptr;
      case 0xFFE1:
        if (*kind == kZrFileUnknown) {
          *kind = kZrFileJpegExif;
          return nullptr;
        }
        skip = true;
        break;
      case 0xFFE0:
        *kind = kZrFileJpeg;
        skip = true;
        break;
      case 0xFFC0:
        // After an APP0 a baseline frame header confirms the kind already set. Without one the
        // walk goes on, so that a later APP1 can still give Exif, or the scan marker plain JPEG.
        if (*kind != kZrFileUnknown) return nullptr;
        skip = true;
        break;
      default:
        skip = true;
        break;
    }
    if (skip) {
      uint8_t l[2];
      if ((err = stream->Read(l, 2))) return PLAVEX_ADD(src, err);
      const uint16_t length = ReadU16BE(l);
      // The length counts its own two bytes: 16 means 14 more to pass over. Below 2 the seek would
      // run backwards.
      if (length < 2) return PLAVEX_NEW(src, 0, zrerr::kBadAppSegment);
      if (length > 2 && (err = stream->Seek(length - 2, 1))) return PLAVEX_ADD(src, err);
      if ((err = stream->Read(&prev, 1))) return PLAVEX_ADD(src, err);
    }
  }
}

// --- parse ------------------------------------------------------------------

IPlavexError* CZrJpegReader::Open() {
  // A nonzero state means the file is parsed already, so repeated calls cost nothing.
  if (m_parseState != 0) return nullptr;
  Reset();
  // Starts behind the SOI marker, whose value is not compared here; that is Sniff's part.
  IPlavexError* err = m_stream->Seek(2, 0);
  if (err) return JADD(err);
  m_parseState = 1;
  err = WalkMarkers();
  if (err) {
    // Clears the bits the segment readers set as well, so that the next Open starts from nothing.
    m_parseState = 0;
    return err;
  }
  if ((err = WriteMainImageKeys())) return err;
  // Without an Exif block the rewrite writes anew, the block the store
  // gives now is kept: a rewrite that would give another carries an edit.
  m_storedExifBlock.clear();
  if (m_store && !m_exifReader) {
    // The composed block serves only for comparison in a rewrite, so a failure to make it does not
    // fail the open.
    if (IPlavexError* composeErr = ComposeExifBlock(&m_storedExifBlock)) composeErr->Release();
  }
  return nullptr;
}

// Relies on each segment reader starting just after its marker and leaving the stream at the
// segment's end, where the next marker is read. Success comes only with a scan header; an end
// marker before it, an unlisted marker or a reader's error ends the walk with an error.
IPlavexError* CZrJpegReader::WalkMarkers() {
  IPlavexError* err = nullptr;
  for (;;) {
    uint16_t marker = 0;
    if ((err = ReadMarker(&marker))) return err;
    switch (marker) {
      case 0xFFD8: break;
      case 0xFFC0: err = ReadFrameHeader(); break;
      case 0xFFC2:
        // Must be set before the scan header is read, since ReadScanHeader relaxes several of its
        // checks for progressive files.
        m_progressive = 1;
        err = ReadFrameHeader();
        break;
      case 0xFFC4: err = ReadHuffmanTables(); break;
      case 0xFFDB: err = ReadQuantTables(); break;
      case 0xFFDD: err = ReadRestartInterval(); break;
      case 0xFFDA: {
        // Once the header is consumed, the stream stands on the first entropy-coded byte, which is
        // the position kept in m_scanStart. Later scans are not visited by this walk.
        if ((err = ReadScanHeader())) return err;
        int32_t pos = 0;
        if ((err = m_stream->Tell(&pos))) return JADD(err);
        m_scanStart = pos;
        return nullptr;
      }
      case 0xFFD9: return JERR(zrerr::kNoScan);
      case 0xFFE0: err = ReadJfifSegment(); break;
      case 0xFFE1: err = ReadExifSegment(); break;
      case 0xFFE2: err = ReadIccSegment(); break;
      case 0xFFEA: err = ReadImageInfoSegment(); break;
      case 0xFFED: err = ReadPhotoshopSegment(); break;
      case 0xFFFE: err = SkipComment(); break;
      default:
        // Catches the APPn segments without a case of their own. A marker outside this range, such
        // as 0xFFC1, ends the parse.
        if (marker >= 0xFFE3 && marker <= 0xFFEF) {
          err = SkipSegment();
          break;
        }
        return JERR(zrerr::kBadMarker);
    }
    if (err) return err;
  }
}

IPlavexError* CZrJpegReader::SkipSegment() {
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  if (length < 2) return JERR(zrerr::kBadAppSegment);
  return Skip(length - 2u);
}

IPlavexError* CZrJpegReader::SkipComment() {
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  if (length < 2) return JERR(zrerr::kBadComment);
  // The text is kept for the caller (the rewrite copies COM segments anyway).
  std::string text(length - 2u, '\0');
  if (length > 2 && (err = m_stream->Read(&text[0], length - 2u))) return JADD(err);
  // The text is cut at its first zero byte. An empty comment still adds an empty string, so the
  // list keeps one entry per COM segment.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  m_comments.push_back(text);
  return nullptr;
}

IPlavexError* CZrJpegReader::ReadQuantTables() {
  // Bits 2, 4 and 8 record that quantisation tables, Huffman tables and a frame header were met;
  // ReadScanHeader asks for all three.
  m_parseState |= 2;
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  if (length < 3) return JERR(zrerr::kBadQuantSegment);
  uint32_t remaining = length - 2u;
  // One table takes 65 bytes, an id and 64 values. A length of 67 thus holds one table and 132
  // holds two; a shorter remainder is skipped at the end.
  if (remaining < 65) return JERR(zrerr::kBadQuantSegment);
  while (remaining >= 65) {
    uint8_t b[65];
    if ((err = m_stream->Read(b, 65))) return JADD(err);
    // The limit counts the tables of the whole walk, not of one segment.
    if (m_quant.size() >= 4) return JERR(zrerr::kTooManyQuantTables);
    // A set precision bit announces two-byte values, which would not fit the 65-byte step of this
    // loop.
    if (b[0] & 0x10) return JERR(zrerr::kQuant16Bit);
    QuantTable t;
    t.id = b[0];
    // The file lists the values in zigzag order; they are stored in natural order, as QuantTable
    // promises.
    for (int k = 0; k < 64; ++k) t.values[kZrJpegZigZag[k]] = b[1 + k];
    m_quant.push_back(t);
    remaining -= 65;
  }
  return Skip(remaining);
}

namespace {
// Working state of one tree build. Inner nodes are numbered from 256 up, so a child value below
// 256 is a symbol and node n has its children at index n - 256. The counts are a copy that is used
// up as codes are given out.
struct TreeBuild {
  uint32_t nextNode;
  uint32_t limit;
  std::vector<uint16_t>* left;
  std::vector<uint16_t>* right;
  const uint8_t* symbols;
  uint32_t cursor;
  uint8_t counts[17];
};

// The canonical code tree: at each length the codes are given out in symbol
// order, the 0 branch before the 1 branch.
uint32_t BuildHuffmanTree(uint32_t depth, TreeBuild* b) {
  // A branch becomes a leaf as soon as codes of its length remain. With one code of length 1 and
  // two of length 2 for symbols A, B, C, the root's 0 branch takes A; its 1 branch finds no
  // length-1 code left and becomes node 257, whose branches take B and C. The codes are 0, 10 and
  // 11.
  if (depth >= 1 && depth <= 16 && b->counts[depth] > 0) {
    --b->counts[depth];
    return b->symbols[b->cursor++];
  }
  // With the nodes used up or 16 bits reached, the branch gets 1, the same value that fills the
  // unused child entries.
  if (b->nextNode >= b->limit || depth >= 16) return 1;
  // The node takes its number before its children are built, so the root is always 256.
  const uint32_t n = b->nextNode++;
  const uint32_t l = BuildHuffmanTree(depth + 1, b);
  (*b->left)[n - 256] = static_cast<uint16_t>(l);
  const uint32_t r = BuildHuffmanTree(depth + 1, b);
  (*b->right)[n - 256] = static_cast<uint16_t>(r);
  return n;
}
}  // namespace

IPlavexError* CZrJpegReader::ReadHuffmanTables() {
  m_parseState |= 4;
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  if (length < 3) return JERR(zrerr::kBadHuffmanSegment);
  uint32_t remaining = length - 2u;
  // A table has a 17-byte head, the id and 16 counts. The loop takes one only if at least one byte
  // follows that head; anything less is skipped.
  while (remaining > 17) {
    if (m_huffman.size() >= 6) return JERR(zrerr::kTooManyHuffmanTables);
    uint8_t head[17];
    if ((err = m_stream->Read(head, 17))) return JADD(err);
    uint32_t total = 0;
    // Code lengths that need more codes than the length allows (an
    // oversubscribed table) cannot form a prefix code: refuse them.
    uint64_t kraft = 0;
    for (int i = 1; i <= 16; ++i) {
      total += head[i];
      // A code of length i covers 2^(16 - i) of the 65536 possible 16-bit patterns. Two codes of
      // length 1 fill them exactly; a third would bring the sum to 98304 and be refused.
      kraft += static_cast<uint64_t>(head[i]) << (16 - i);
    }
    remaining -= 17;
    if (remaining < total || total > 256 || kraft > 65536) return JERR(zrerr::kBadHuffmanSegment);
    // The extra element keeps the buffer non-empty for a table without symbols.
    std::vector<uint8_t> symbols(total + 1);
    if (total && (err = m_stream->Read(symbols.data(), total))) return JADD(err);
    remaining -= total;
    HuffmanTable t;
    t.id = head[0];
    try {
      t.left.assign(total + 1, 1);
      t.right.assign(total + 1, 1);
    } catch (const std::bad_alloc&) {
      return JERR(zrerr::kOutOfMemory);
    }
    TreeBuild b;
    b.nextNode = 256;
    // A full tree with total leaves has total - 1 inner nodes. One unused code at the greatest
    // length, as JPEG tables leave the all-ones code free, raises that to total.
    b.limit = 256 + total;
    b.left = &t.left;
    b.right = &t.right;
    b.symbols = symbols.data();
    b.cursor = 0;
    std::memcpy(b.counts, head, 17);
    if (total > 0) BuildHuffmanTree(0, &b);
    // Comes after the tree is built, because the lookahead is derived from it.
    BuildLookahead(&t);
    // Growing the vector may move earlier tables. That does no harm here, as pointers to them are
    // taken only later, in ReadScanHeader.
    m_huffman.push_back(std::move(t));
  }
  return Skip(remaining);
}

IPlavexError* CZrJpegReader::ReadFrameHeader() {
  m_parseState |= 8;
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  // Eight bytes are the length field and the six fixed bytes; each component adds three, so a
  // colour frame needs 17.
  if (length < 8) return JERR(zrerr::kBadFrameHeader);
  uint8_t b[6];
  if ((err = m_stream->Read(b, 6))) return JADD(err);
  const uint8_t precision = b[0];
  m_height = ReadU16BE(b + 1);
  m_width = ReadU16BE(b + 3);
  const uint32_t count = b[5];
  uint32_t remaining = length - 8u;
  if (m_store) {
    // Written before the checks below, so the store receives the size even when the frame is then
    // refused.
    if ((err = SetIntKey(m_store, 0x10000, m_width))) return JADD(err);
    if ((err = SetIntKey(m_store, 0x10001, m_height))) return JADD(err);
  }
  if (precision != 8) return JERR(zrerr::kBadPrecision);
  if (count > 3) return JERR(zrerr::kTooManyComponents);
  if (remaining < 3 * count) return JERR(zrerr::kBadFrameHeader);
  // A further frame header replaces the components instead of adding to them.
  m_frame.clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t c[3];
    if ((err = m_stream->Read(c, 3))) return JADD(err);
    FrameComponent f;
    f.id = c[0];
    f.sampling = c[1];
    f.quantTable = c[2];
    m_frame.push_back(f);
  }
  remaining -= 3 * count;
  // Provisional: ReadScanHeader sets the format again once the scan is known.
  m_pixelFormat = count == 1 ? plavex::kCsGrey8 : plavex::kCsRgb8;
  if (m_store && (err = SetIntKey(m_store, 0x10002, m_pixelFormat))) return JADD(err);
  double stored = 0;
  // The key may already hold a resolution, for example from WriteExifResolution. One that cannot
  // be read counts as absent.
  if (m_store && m_store->HasKey(0x10003, 0)) {
    IPlavexError* e = m_store->GetValue(0x10003, 4, 8, &stored, 0);
    if (e) {
      e->Release();
      stored = 0;
    }
  }
  // A resolution this reader already has wins over the stored one. Otherwise the stored value is
  // taken, or 72 if there is none: with m_resolution 0 and 300 in the store, m_resolution becomes
  // 300.
  if (m_resolution != 0 && m_resolution != stored) {
    if (m_store && (err = SetDoubleKey(m_store, 0x10003, m_resolution))) return JADD(err);
  } else if (m_resolution == 0) {
    m_resolution = stored != 0 ? stored : 72.0;
  }
  return Skip(remaining);
}

IPlavexError* CZrJpegReader::ReadRestartInterval() {
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  if (length < 4) return JERR(zrerr::kBadRestartSegment);
  uint16_t interval = 0;
  if ((err = ReadMarker(&interval))) return err;
  m_restartInterval = interval;
  return Skip(length - 4u);
}

// The result points into m_frame and holds only while that vector is unchanged; the two table
// lookups below work alike on theirs. Null means no match.
const CZrJpegReader::FrameComponent* CZrJpegReader::FindFrameComponent(uint32_t id) const {
  for (const FrameComponent& f : m_frame) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

const CZrJpegReader::QuantTable* CZrJpegReader::FindQuantTable(uint32_t id) const {
  for (const QuantTable& q : m_quant) {
    if (q.id == id) return &q;
  }
  return nullptr;
}

const CZrJpegReader::HuffmanTable* CZrJpegReader::FindHuffmanTable(uint32_t id) const {
  for (const HuffmanTable& h : m_huffman) {
    if (h.id == id) return &h;
  }
  return nullptr;
}

IPlavexError* CZrJpegReader::ReadScanHeader() {
  m_parseState |= 16;
  // 14 is 2 + 4 + 8. A file without Huffman tables arrives here with 1 + 2 + 8 + 16 = 27, which
  // leaves 10 under the mask and is refused.
  if ((m_parseState & 14) != 14) return JERR(zrerr::kScanBeforeTables);
  uint16_t length = 0;
  IPlavexError* err = ReadMarker(&length);
  if (err) return err;
  if (length < 3) return JERR(zrerr::kBadScanHeader);
  uint8_t count = 0;
  if ((err = ReadU8(&count))) return err;
  if (count != 1 && count != 3) return JERR(zrerr::kBadScan);
  // Two bytes per component and three closing bytes must fit, so three components need a length of
  // at least 12. This also keeps the subtraction in the Skip below from wrapping.
  if (2u * count + 3u > length - 3u) return JERR(zrerr::kBadScanHeader);
  m_samplingCode = 0;
  m_scanCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t c[2];
    if ((err = m_stream->Read(c, 2))) return JADD(err);
    const FrameComponent* f = FindFrameComponent(c[0]);
    if (!f) return JERR(zrerr::kUnknownComponent);
    // Packs one sampling byte per component, the first one highest: 0x22, 0x11, 0x11 gives
    // 0x221111.
    m_samplingCode = m_samplingCode << 8 | f->sampling;
    ScanComponent& s = m_scan[i];
    // The scan keeps pointers into m_quant and m_huffman, so no table may be added or removed
    // while m_scan is in use.
    s.quant = FindQuantTable(f->quantTable);
    if (!s.quant) return JERR(zrerr::kNoQuantTable);
    // The high half of the byte picks the DC table, the low half the AC table, whose ids carry
    // class 1. A byte of 0x11 looks up ids 0x01 and 0x11.
    s.dc = FindHuffmanTable(c[1] >> 4);
    s.ac = FindHuffmanTable(0x10 | (c[1] & 15));
    // A progressive file may open with a scan that codes only DC coefficients and so lacks AC
    // tables at this point.
    if ((!s.dc || !s.ac) && !m_progressive) return JERR(zrerr::kNoHuffmanTable);
    s.id = c[0];
    s.predictor = 0;
  }
  uint8_t prog[3];
  if ((err = m_stream->Read(prog, 3))) return JADD(err);
  // A sequential scan codes all 64 coefficients at full precision in one go, hence 0, 63 and 0.
  if (!m_progressive && (prog[0] != 0 || prog[1] != 63 || prog[2] != 0)) {
    return JERR(zrerr::kBadScan);
  }
  if ((err = Skip(length - 3u - 2u * count - 3u))) return err;
  // MCU geometry by sampling code. 0x221212 (luminance 2 x 2, both chroma
  // planes 1 x 2) is decoded with its own 16 x 16, eight-block geometry.
  // A one-component scan of a one-component frame is not interleaved: its
  // MCU is one block whatever sampling factors the frame gives.
  if (m_scanCount == 1 && m_frame.size() == 1) m_samplingCode = 0x11;
  bool known = true;
  // The block count is the sum of each component's horizontal times vertical factor: 4 + 1 + 1 = 6
  // for 0x221111, 4 + 2 + 2 = 8 for 0x221212.
  switch (m_samplingCode) {
    case 0x11: m_mcuWidth = 8; m_mcuHeight = 8; m_blocksPerMcu = 1; break;
    case 0x111111: m_mcuWidth = 8; m_mcuHeight = 8; m_blocksPerMcu = 3; break;
    case 0x211111: m_mcuWidth = 16; m_mcuHeight = 8; m_blocksPerMcu = 4; break;
    case 0x121111: m_mcuWidth = 8; m_mcuHeight = 16; m_blocksPerMcu = 4; break;
    case 0x221111: m_mcuWidth = 16; m_mcuHeight = 16; m_blocksPerMcu = 6; break;
    case 0x221212: m_mcuWidth = 16; m_mcuHeight = 16; m_blocksPerMcu = 8; break;
    default: known = false; break;
  }
  // libjpeg decodes progressive files whatever their first scan holds (for
  // example one component of a colour frame); only the own baseline decoder
  // needs the geometry table.
  if (!known && !m_progressive) return JERR(zrerr::kBadScan);
  // A progressive image is decoded with the frame's components, as grey or
  // RGB: a frame of two components has neither row layout.
  if (m_progressive && m_frame.size() != 1 && m_frame.size() != 3) return JERR(zrerr::kBadScan);
  if (!known) {
    m_mcuWidth = m_mcuHeight = 8;
    m_blocksPerMcu = m_scanCount;
  }
  if (m_width == 0 || m_height == 0) return JERR(zrerr::kBadFrameHeader);
  m_idctMode = 1;
  // Progressive files do without an MCU routine, since libjpeg decodes them.
  if (!ChooseMcuRoutine() && !m_progressive) return JERR(zrerr::kBadScan);
  try {
    m_blocks.assign(m_blocksPerMcu * 64, 0);
  } catch (const std::bad_alloc&) {
    return JERR(zrerr::kOutOfMemory);
  }
  // Rounds up to whole MCUs. At width 100 with 16-pixel MCUs this gives 7, and with three
  // components a row of 7 * 16 * 3 = 336 bytes.
  const uint32_t mcus = (m_width + m_mcuWidth - 1) / m_mcuWidth;
  m_rowBytes = mcus * m_mcuWidth * m_scanCount;
  if (m_progressive) {
    // The decoded image has the frame's components, not the first scan's.
    m_pixelFormat = m_frame.size() == 1 ? plavex::kCsGrey8 : plavex::kCsRgb8;
    m_rowBytes = mcus * m_mcuWidth * (m_frame.size() == 1 ? 1 : 3);
  } else {
    m_pixelFormat = m_blocksPerMcu == 1 ? plavex::kCsGrey8 : plavex::kCsRgb8;
  }
  // Must come last, as the check measures from the stream's position just behind the scan header.
  return CheckImageDataRecord();
}

IPlavexError* CZrJpegReader::CheckImageDataRecord() {
  if (!m_store) return nullptr;
  IPlavexError* err = nullptr;
  // Compares the size recorded under 0x800A2 with the bytes left in the stream and stores the
  // outcome as a pair: 100 of 100 if equal, else 0 of 100. With a size of 5000, a position of 1000
  // and a record of 4000 they match.
  if (m_store->HasKey(0x800A2, 0)) {
    uint8_t rec[8] = {};
    if ((err = m_store->GetValue(0x800A2, 268, 8, rec, 0))) return JADD(err);
    uint32_t recorded;
    std::memcpy(&recorded, rec, 4);
    uint32_t size = 0;
    int32_t pos = 0;
    if ((err = m_stream->GetSize(&size))) return JADD(err);
    if ((err = m_stream->Tell(&pos))) return JADD(err);
    const uint32_t value[2] = {
        static_cast<uint32_t>(static_cast<int64_t>(size) - pos == recorded ? 100 : 0), 100};
    if ((err = m_store->DeclareKey(0x80E04))) return JADD(err);
    if ((err = m_store->SetValue(0x80E04, 269, 8, value, 0))) return JADD(err);
    // The record is used up once its outcome is stored. A later parse with the same store then
    // finds the outcome and leaves it as it is.
    if ((err = m_store->RemoveKey(0x800A2, 0))) return JADD(err);
  } else if (!m_store->HasKey(0x80E04, 0)) {
    // With neither a record nor an earlier outcome there is nothing to compare, and the pair says
    // 50 of 100.
    const uint32_t value[2] = {50, 100};
    if ((err = m_store->DeclareKey(0x80E04))) return JADD(err);
    if ((err = m_store->SetValue(0x80E04, 269, 8, value, 0))) return JADD(err);
  }
  return nullptr;
}

// With an Exif block the orientation and resolution are the Exif block's
// (its first directory), size and pixel format the frame header's.
IPlavexError* CZrJpegReader::WriteExifResolution() {
  if (!m_store || !m_exifReader) return nullptr;
  // ReadFrameHeader sees this value as the stored resolution when it runs afterwards.
  IPlavexError* err = SetDoubleKey(m_store, 0x10003, m_exifReader->GetMainRecord().resolution);
  return err ? JADD(err) : nullptr;
}

// With an Exif block the orientation comes from its first directory and the
// resolution key is the one the frame header settled (a JFIF density, else
// the Exif block's); size and pixel format are always the frame's.
IPlavexError* CZrJpegReader::WriteMainImageKeys() {
  if (!m_store) return nullptr;
  int32_t mirror = m_mirror;
  double rotation = m_rotation;
  // Orientation from the Exif block replaces the reader's own values, even where the block gives
  // none that differ from its defaults.
  if (m_exifReader) {
    const CZrTiffImageRecord& exif = m_exifReader->GetMainRecord();
    mirror = exif.mirror ? 1 : 0;
    rotation = exif.rotation;
  }
  IPlavexError* err = nullptr;
  if ((err = SetIntKey(m_store, 0x10000, m_width))) return JADD(err);
  if ((err = SetIntKey(m_store, 0x10001, m_height))) return JADD(err);
  if ((err = SetIntKey(m_store, 0x10004, mirror))) return JADD(err);
  if ((err = SetDoubleKey(m_store, 0x10005, rotation))) return JADD(err);
  // Written again because ReadScanHeader may have changed the format since the frame header stored
  // it.
  if ((err = SetIntKey(m_store, 0x10002, m_pixelFormat))) return JADD(err);
  // With an Exif reader the key is left as the earlier steps set it; without one it receives the
  // frame header's result, which may be the default of 72.
  if (!m_exifReader && (err = SetDoubleKey(m_store, 0x10003, m_resolution))) return JADD(err);
  return nullptr;
}

