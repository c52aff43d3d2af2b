/*
 * Compresses an image through zlib one band at a time, so the whole image need not be in memory as
 * input. A caller allocates the band buffer, starts a stream on a block list, passes the bands
 * from top to bottom with the last one marked, and ends the stream to learn its length. The block
 * list belongs to the caller and must outlive the stream.
 */
#include "devfilters/dust/CDustBandDeflater.h"

#include <cstring>
#include <new>

#include "devfilters/dust/ZrDustErrors.h"
#include "devfilters/dust/ZrDustInflate.h"

CDustBandDeflater::~CDustBandDeflater() {
  long ignored = 0;
  IPlavexError* err = EndStream(true, &ignored);
  if (err) err->Release();
}

IPlavexError* CDustBandDeflater::AllocateBand(int64_t bandBytes) {
  // A band buffer that is already large enough is reused.
  if (m_band && m_bandBytes >= bandBytes) return nullptr;
  FreeBand();
  if (bandBytes <= 0 || bandBytes > 0x7FFFFFFF) return DUST_FAIL(zrerr::kOutOfMemory);
  m_band.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bandBytes)]);
  if (!m_band) return DUST_FAIL(zrerr::kOutOfMemory);
  m_bandBytes = bandBytes;
  return nullptr;
}

void CDustBandDeflater::FreeBand() {
  m_band.reset();
  m_bandBytes = 0;
}

IPlavexError* CDustBandDeflater::StartStream(CDustBlockList* blocks) {
  long ignored = 0;
  IPlavexError* err = EndStream(true, &ignored);
  if (err) err->Release();
  m_blocks = blocks;
  blocks->Clear();
  // Zeroed allocator fields make zlib use its default allocation functions.
  std::memset(&m_zs, 0, sizeof m_zs);
  uint8_t* first = blocks->Append();
  if (!first) return DUST_FAIL(zrerr::kOutOfMemory);
  int rc = deflateInit_(&m_zs, Z_DEFAULT_COMPRESSION, zrdust::kZlibVersion, static_cast<int>(sizeof(z_stream)));
  if (rc != Z_OK) return DUST_ZLIB_FAIL(rc);
  m_zs.next_out = first;
  m_zs.avail_out = CDustBlockList::kBlockSize;
  // Set after deflateInit_ succeeds, so EndStream does not call deflateEnd on a stream that was
  // not set up.
  m_streaming = true;
  return nullptr;
}

IPlavexError* CDustBandDeflater::Deflate(int flush) {
  bool refill = false;
  for (;;) {
    int rc = deflate(&m_zs, flush);
    if (rc == Z_STREAM_END) {
      if (flush != Z_FINISH) return DUST_ZLIB_FAIL(rc);
    } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && refill)) {
      // Z_BUF_ERROR after a new block only says that nothing was pending.
      return DUST_ZLIB_FAIL(rc);
    }
    // Room left in the block means that deflate has taken all input and, when finishing, written
    // the stream's end. A full block may hide pending output, so the loop appends another and asks
    // again.
    if (m_zs.avail_out != 0) return nullptr;
    uint8_t* block = m_blocks->Append();
    if (!block) return DUST_FAIL(zrerr::kOutOfMemory);
    m_zs.next_out = block;
    m_zs.avail_out = CDustBlockList::kBlockSize;
    refill = true;
  }
}

IPlavexError* CDustBandDeflater::Band(const IPlavexImage* image, long top, long bottom, long width, bool last) {
  if (!m_streaming) return DUST_FAIL(zrerr::kNotAvailable);
  const int64_t bytes = static_cast<int64_t>(bottom - top) * width;
  if (bytes < 0 || bytes > m_bandBytes) return DUST_FAIL(zrerr::kBadArgument);
  if (bytes > 0) {
    const PlavexRect rect = {0, top, width, bottom};
    IPlavexError* err = image->GetData(m_band.get(), width, rect);
    if (err) return DUST_ADD(err);
  }
  // The buffer can be overwritten by the next band because Deflate returns success after consuming
  // all input.
  m_zs.next_in = m_band.get();
  m_zs.avail_in = static_cast<uInt>(bytes);
  return Deflate(last ? Z_FINISH : Z_NO_FLUSH);
}

IPlavexError* CDustBandDeflater::EndStream(bool failed, long* length) {
  if (!m_streaming) return nullptr;
  // Cleared first, so a second call returns at once and leaves length untouched.
  m_streaming = false;
  *length = static_cast<long>(m_zs.total_out);
  int rc = deflateEnd(&m_zs);
  // An unfinished stream answers Z_DATA_ERROR, which is what discarding it
  // means.
  if (!failed && rc != Z_OK) return DUST_ZLIB_FAIL(rc);
  return nullptr;
}
