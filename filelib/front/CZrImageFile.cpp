#include "filelib/front/CZrImageFile.h"

#include <algorithm>
#include <new>

#include "filelib/front/CZrRewriteTarget.h"
#include "readers/CZrBmpReader.h"
#include "readers/CZrDustReferenceReader.h"
#include "readers/CZrJpegReader.h"
#include "readers/CZrPngReader.h"
#include "readers/CZrQuickTimeReader.h"
#include "readers/CZrTiffReader.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"
#include "readers/CZrWaveReader.h"

#define FERR(code) PLAVEX_NEW(zrsrc::kFrontEnd, 0, (code))
#define FADD(err) PLAVEX_ADD(zrsrc::kFrontEnd, (err))

namespace {
// Runs write (the reader's rewrite) onto output. An output that names a file
// is never opened: the rewrite goes into a new file beside it, which
// replaces the file only when the rewrite succeeded and is removed
// otherwise, so a failed rewrite leaves the file as it was (and a session
// that has it open keeps reading it). Other outputs are opened for writing,
// written and closed; the write's error comes before the close's.
template <typename Write>
IPlavexError* WriteThrough(IZrByteStream* output, Write write) {
  PlavexFile name;
  IPlavexError* err = output->GetFileName(&name);
  const bool named = !err && name.GetPath()[0] != '\0';
  if (err) err->Release();
  if (named) {
    CZrRewriteTarget* target = nullptr;
    if ((err = CZrRewriteTarget::Create(name, &target))) return FADD(err);
    err = write(target);
    if (!err) err = target->Commit();
    target->Release();
    return err ? FADD(err) : nullptr;
  }
  err = output->Open(0);
  if (err) return FADD(err);
  err = write(output);
  IPlavexError* closeErr = output->Close();
  if (err) {
    if (closeErr) closeErr->Release();
    return FADD(err);
  }
  return closeErr ? FADD(closeErr) : nullptr;
}
}  // namespace

IPlavexError* CZrImageFile::Create(CZrImageFile** out) {
  if (!out) return FERR(zrerr::kBadArgument);
  *out = new (std::nothrow) CZrImageFile();
  return *out ? nullptr : FERR(zrerr::kOutOfMemory);
}

CZrImageFile::~CZrImageFile() {
  delete m_reader;
  if (m_head) m_head->Destroy();
}

void CZrImageFile::Release() { delete this; }

IPlavexError* CZrImageFile::Open(IZrByteStream* stream, CZrImageInfo* store, uint32_t, uint32_t) {
  if (!stream) return FERR(zrerr::kBadArgument);
  m_stream = stream;
  m_store = store;
  IPlavexError* err = stream->Open(IZrByteStream::kModeRead);
  if (err) return FADD(err);
  return CreateReader();
}

// Runs Reader's sniffer; a kind it recognises creates the reader.
template <typename Reader>
IPlavexError* CZrImageFile::SniffFor(uint32_t* kind) {
  IPlavexError* err = Reader::Sniff(m_stream, kind);
  if (err) return FADD(err);
  if (*kind == kZrFileUnknown) return nullptr;
  m_kind = *kind;
  m_reader = new (std::nothrow) Reader(m_stream, m_store);
  return m_reader ? nullptr : FERR(zrerr::kOutOfMemory);
}

// The sniffers in their fixed order: JPEG, the TIFF family, QuickTime, PNG,
// WAVE, BMP, dust reference.
IPlavexError* CZrImageFile::CreateReader() {
  IPlavexError* err = nullptr;
  uint32_t kind = kZrFileUnknown;
  if ((err = CZrJpegReader::Sniff(m_stream, &kind))) return FADD(err);
  if (kind != kZrFileUnknown) {
    m_kind = kind;
    m_reader = new (std::nothrow) CZrJpegReader(m_stream, m_store);
    return m_reader ? nullptr : FERR(zrerr::kOutOfMemory);
  }
  if ((err = CZrTiffReader::Sniff(m_stream, &kind))) return FADD(err);
  if (kind != kZrFileUnknown) {
    // LZW strips are not supported.
    if (kind == kZrFileTiffLzw) {
      m_kind = kind;
      return FERR(zrerr::kFileFormat);
    }
    // The PackBits, Deflate and JPEG strip readers for kinds 5, 3 and 4.
    m_kind = kind;
    m_reader = CZrTiffReader::Create(kind, m_stream, m_store);
    return m_reader ? nullptr : FERR(zrerr::kOutOfMemory);
  }
  if ((err = SniffFor<CZrQuickTimeReader>(&kind)) || kind != kZrFileUnknown) return err;
  if ((err = SniffFor<CZrPngReader>(&kind)) || kind != kZrFileUnknown) return err;
  if ((err = SniffFor<CZrWaveReader>(&kind)) || kind != kZrFileUnknown) return err;
  if ((err = SniffFor<CZrBmpReader>(&kind)) || kind != kZrFileUnknown) return err;
  if ((err = CZrDustReferenceReader::Sniff(m_stream, &kind))) return FADD(err);
  if (kind != kZrFileUnknown) {
    m_kind = kind;
    m_reader = new (std::nothrow) CZrDustReferenceReader(m_stream, m_store);
    return m_reader ? nullptr : FERR(zrerr::kOutOfMemory);
  }
  m_kind = kZrFileUnknown;
  return FERR(zrerr::kFileFormat);
}

IPlavexError* CZrImageFile::Close() {
  IPlavexError* err = nullptr;
  if (m_stream) {
    err = m_stream->Close();
    m_stream = nullptr;
  }
  delete m_reader;
  m_reader = nullptr;
  if (m_head) {
    m_head->Destroy();
    m_head = nullptr;
  }
  return err ? FADD(err) : nullptr;
}

IPlavexError* CZrImageFile::Parse() {
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  return m_reader->Open();
}

IPlavexError* CZrImageFile::GetFileKind(uint32_t* kind) {
  if (kind) *kind = m_kind;
  return nullptr;
}

IPlavexError* CZrImageFile::GetEmbeddedImageCount(uint32_t (*record)[3]) {
  if (!record) return nullptr;
  (*record)[0] = m_kind;
  (*record)[1] = m_reader ? m_reader->GetEmbeddedImageCount() : 0;
  (*record)[2] = 0;
  return nullptr;
}

IPlavexError* CZrImageFile::GetEmbeddedImage(uint32_t n, ZrEmbeddedImageRequest* request) {
  if (!request) return FERR(zrerr::kBadArgument);
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  if (request->pointer && request->decode) {
    if (static_cast<const ZrDataBlock*>(request->pointer)->tag == kZrDataBlockTag) {
      return FERR(zrerr::kBadArgument);
    }
    request->kind = ZrEmbeddedImageRequest::kDecode;
    return FADD(m_reader->DecodeEmbeddedImage(n, static_cast<IPlavexImage*>(request->pointer)));
  }
  return FADD(m_reader->GetEmbeddedImageData(n, request));
}

IPlavexError* CZrImageFile::DecodeEmbeddedImage(uint32_t n, IPlavexImage* destination) {
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  return FADD(m_reader->DecodeEmbeddedImage(n, destination));
}

IPlavexError* CZrImageFile::BeginDecodeScaled(IPlavexImage* destination, uint32_t scale,
                                              ZrCompressedDataRequest* request) {
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  return FADD(m_reader->BeginDecodeScaled(destination, scale, request));
}

IPlavexError* CZrImageFile::BeginDecode(IPlavexImage* destination, ZrCompressedDataRequest* request) {
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  return FADD(m_reader->BeginDecode(destination, request));
}

IPlavexError* CZrImageFile::RewriteWithImageDescriptors(IZrByteStream* output,
                                                        ZrImageDescriptor* descriptors,
                                                        uint32_t count) {
  if (!output || !descriptors) return FERR(zrerr::kBadArgument);
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  return WriteThrough(output, [&](IZrByteStream* out) {
    return m_reader->RewriteWithImageDescriptors(out, descriptors, count);
  });
}

IPlavexError* CZrImageFile::RewriteWithImageSources(IZrByteStream* output,
                                                    IPlavexDataSource** sources, uint32_t count) {
  if (!output) return FERR(zrerr::kBadArgument);
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  bool all = count > 0 && sources;
  for (uint32_t i = 0; all && i < count; ++i) all = sources[i] != nullptr;
  return WriteThrough(output, [&](IZrByteStream* out) {
    return all ? m_reader->RewriteWithImageSources(out, sources, count) : m_reader->Rewrite(out);
  });
}

IPlavexError* CZrImageFile::Rewrite(IZrByteStream* output) {
  if (!output) return FERR(zrerr::kBadArgument);
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  return WriteThrough(output, [&](IZrByteStream* out) { return m_reader->Rewrite(out); });
}

IPlavexError* CZrImageFile::SetManager(IPlavexManager* manager) {
  if (!manager) return FERR(zrerr::kBadArgument);
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  m_manager = manager;
  IPlavexError* err = nullptr;
  if (!m_head) {
    if ((err = manager->CreateImage(&m_head, 0))) {
      m_head = nullptr;
      return FADD(err);
    }
    if ((err = m_head->SetUsage(m_usage))) return FADD(err);
  }
  return FADD(m_reader->BeginDecode(m_head, nullptr));
}

IPlavexError* CZrImageFile::SetUsage(int32_t usage) {
  if (usage == m_usage) return nullptr;
  m_usage = usage;
  return m_head ? FADD(m_head->SetUsage(usage)) : nullptr;
}

IPlavexError* CZrImageFile::GetEmbeddedImageFormat(uint32_t n, int32_t* v) {
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  return FADD(m_reader->GetEmbeddedImageFormat(n, v));
}

IPlavexError* CZrImageFile::GetEmbeddedImageWidth(uint32_t n, int32_t* v) {
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  return FADD(m_reader->GetEmbeddedImageWidth(n, v));
}

IPlavexError* CZrImageFile::GetEmbeddedImageHeight(uint32_t n, int32_t* v) {
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  return FADD(m_reader->GetEmbeddedImageHeight(n, v));
}

IPlavexError* CZrImageFile::Step() {
  if (!m_reader) return FERR(zrerr::kNotAvailable);
  return FADD(m_reader->DecodeBand());
}

bool CZrImageFile::IsDone() { return !m_reader || m_reader->IsDecodeDone(); }

void CZrImageFile::GetProgress(uint32_t* done, uint32_t* total) {
  if (m_reader) {
    m_reader->GetProgress(done, total);
    return;
  }
  if (done) *done = 0;
  if (total) *total = 0;
}

// --- data-source side -------------------------------------------------------

#define HEAD_OR_FAIL() \
  if (!m_head) return FERR(zrerr::kNotAvailable)
#define NEED(p) \
  if (!(p)) return FERR(zrerr::kBadArgument)

IPlavexError* CZrImageFile::GetWidth(long* v) const { HEAD_OR_FAIL(); NEED(v); return m_head->GetWidth(v); }
IPlavexError* CZrImageFile::GetHeight(long* v) const { HEAD_OR_FAIL(); NEED(v); return m_head->GetHeight(v); }
IPlavexError* CZrImageFile::GetColorSpace(long* v) const { HEAD_OR_FAIL(); return m_head->GetColorSpace(v); }
IPlavexError* CZrImageFile::GetResolution(double* v) const { HEAD_OR_FAIL(); NEED(v); return m_head->GetResolution(v); }
IPlavexError* CZrImageFile::GetFlip(bool* v) const { HEAD_OR_FAIL(); NEED(v); return m_head->GetFlip(v); }
IPlavexError* CZrImageFile::GetRotation(double* v) const { HEAD_OR_FAIL(); NEED(v); return m_head->GetRotation(v); }
IPlavexError* CZrImageFile::GetTileSize(long* v) const { HEAD_OR_FAIL(); NEED(v); return m_head->GetTileSize(v); }
IPlavexError* CZrImageFile::GetPalette(PlavexPalette* v) const { HEAD_OR_FAIL(); NEED(v); return m_head->GetPalette(v); }
IPlavexError* CZrImageFile::TileExists(const IPlavexTileID& id, bool* v) const {
  HEAD_OR_FAIL(); NEED(v); return m_head->TileExists(id, v);
}
IPlavexError* CZrImageFile::TileExists(long c, long r, bool* v) const {
  HEAD_OR_FAIL(); NEED(v); return m_head->TileExists(c, r, v);
}
IPlavexError* CZrImageFile::GetTile(const IPlavexTileID& id, IPlavexTile** t) const {
  HEAD_OR_FAIL(); return m_head->GetTile(id, t);
}
IPlavexError* CZrImageFile::GetTile(long c, long r, IPlavexTile** t) const {
  HEAD_OR_FAIL(); NEED(t); return m_head->GetTile(c, r, t);
}
IPlavexError* CZrImageFile::UnlockTile(const IPlavexTileGrid* g, long c, long r) const {
  HEAD_OR_FAIL(); return m_head->UnlockTile(g, c, r);
}
IPlavexError* CZrImageFile::UnlockTile(const IPlavexTileID& id) const { HEAD_OR_FAIL(); return m_head->UnlockTile(id); }
IPlavexError* CZrImageFile::UnlockTile(long c, long r) const { HEAD_OR_FAIL(); return m_head->UnlockTile(c, r); }
IPlavexError* CZrImageFile::MapRect(IPlavexTileGrid** g, const PlavexRect& rect) const {
  HEAD_OR_FAIL(); return m_head->MapRect(g, rect);
}

// Locks the head image's tile and, when it is not valid yet, decodes the
// bands that cover its rows. Bands and tiles differ in height when the band
// rows were halved to keep a band within 1 MB.
IPlavexError* CZrImageFile::PullTile(void** data, long column, long row,
                                     BITMAPINFOHEADER** header) const {
  if (!m_reader || !m_head) return FERR(zrerr::kBadArgument);
  bool exists = false;
  IPlavexError* err = m_head->TileExists(column, row, &exists);
  if (err) return FADD(err);
  if (!exists) return nullptr;
  IPlavexTile* tile = nullptr;
  if ((err = m_head->GetTile(column, row, &tile))) return FADD(err);
  if ((err = tile->Lock(data, header))) return FADD(err);
  if (tile->IsValid()) return nullptr;
  long tileSize = 0, height = 0;
  if ((err = m_head->GetTileSize(&tileSize)) || (err = m_head->GetHeight(&height))) {
    tile->Unlock();
    return FADD(err);
  }
  const long bandRows = m_reader->GetBandRows() ? static_cast<long>(m_reader->GetBandRows()) : tileSize;
  const long top = row * tileSize;
  const long bottom = std::min(top + tileSize, height);
  for (long band = top / bandRows; band * bandRows < bottom; ++band) {
    if ((err = m_reader->DecodeBandAt(static_cast<int32_t>(band)))) {
      tile->Unlock();
      return FADD(err);
    }
  }
  return nullptr;
}

IPlavexError* CZrImageFile::LockTile(void** data, long column, long row,
                                     BITMAPINFOHEADER** header) const {
  return PullTile(data, column, row, header);
}

IPlavexError* CZrImageFile::LockTile(void** data, const IPlavexTileID& id,
                                     BITMAPINFOHEADER** header) const {
  if (!m_reader || !m_head) return FERR(zrerr::kBadArgument);
  long width = 0, tileSize = 0;
  IPlavexError* err = nullptr;
  if ((err = m_head->GetWidth(&width)) || (err = m_head->GetTileSize(&tileSize))) return FADD(err);
  if (tileSize <= 0) return FERR(zrerr::kNoTileGeometry);
  const long columns = (width + tileSize - 1) / tileSize;
  if (columns <= 0 || id.index < 0) return FERR(zrerr::kBadArgument);
  return PullTile(data, id.index % columns, id.index / columns, header);
}

IPlavexError* CZrImageFile::LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect,
                                     long* rowBytes, const IPlavexTileGrid* grid, long column,
                                     long row, BITMAPINFOHEADER** header) const {
  // Grid cells count from the grid's first cell, as the framework counts them.
  const long c0 = grid ? grid->GetFirstColumn() + column : column;
  const long r0 = grid ? grid->GetFirstRow() + row : row;
  IPlavexError* err = PullTile(data, c0, r0, header);
  if (err) return err;
  if (!m_head) return FERR(zrerr::kBadArgument);
  long colorSpace = 0, tileSize = 0, width = 0, height = 0;
  if ((err = m_head->GetColorSpace(&colorSpace)) || (err = m_head->GetTileSize(&tileSize))) {
    return FADD(err);
  }
  if (rowBytes && (err = GetRowBytes(rowBytes))) return FADD(err);
  IPlavexTile* tile = nullptr;
  if ((err = m_head->GetTile(c0, r0, &tile))) return FADD(err);
  if ((err = m_head->GetWidth(&width)) || (err = m_head->GetHeight(&height))) return FADD(err);
  if (tileSize == 0 || width == 0 || height == 0) return FERR(zrerr::kNoTileGeometry);
  PlavexRect t = {tileSize * c0, tileSize * r0, std::min(tileSize * (c0 + 1), width),
                  std::min(tileSize * (r0 + 1), height)};
  if (tileRect) *tileRect = t;
  if (clipRect) {
    PlavexRect c = t;
    if (grid) {
      if (column == 0) c.left += grid->GetLeftMargin();
      if (column == grid->GetColumns() - 1) c.right -= grid->GetRightMargin();
      if (row == 0) c.top += grid->GetTopMargin();
      if (row == grid->GetRows() - 1) c.bottom -= grid->GetBottomMargin();
    }
    *clipRect = c;
  }
  return nullptr;
}
