// Deflates an 8-bit image band by band (bands of tile-height rows) into a
// list of 16384-byte blocks: the compression of the dust detector's final
// map and of the process context's gain map and texture mask. Each band is
// read with the image's rectangle read and deflated without flushing, the
// last one with finish; whenever a block is full a new one is appended, so
// a stream that ends exactly at a block boundary leaves an empty last
// block.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <memory>

#include "devfilters/dust/CDustBlockList.h"
#include "plavex/Plavex.h"

class CDustBandDeflater {
 public:
  CDustBandDeflater() = default;
  // Ends an open stream (as a failure) and frees the band buffer.
  ~CDustBandDeflater();
  CDustBandDeflater(const CDustBandDeflater&) = delete;
  CDustBandDeflater& operator=(const CDustBandDeflater&) = delete;

  // A band buffer of bandBytes (sized in 64 bits; 1005 when it cannot be
  // had). Kept across streams until FreeBand.
  IPlavexError* AllocateBand(int64_t bandBytes);
  void FreeBand();
  // Empties blocks, appends its first block (1005) and starts a deflate
  // stream at the default level into it ('zlib' on failure).
  IPlavexError* StartStream(CDustBlockList* blocks);
  // Deflates rows [top, bottom) of image (width pixels of one byte);
  // last finishes the stream.
  IPlavexError* Band(const IPlavexImage* image, long top, long bottom, long width, bool last);
  // Ends the stream and gives the bytes it produced. When failed, an
  // unfinished stream is discarded without an error; otherwise a failing
  // deflateEnd is a 'zlib' error.
  IPlavexError* EndStream(bool failed, long* length);
  bool IsStreaming() const { return m_streaming; }
  // Bytes produced so far by the open stream.
  long GetOutput() const { return static_cast<long>(m_zs.total_out); }

 private:
  IPlavexError* Deflate(int flush);

  std::unique_ptr<uint8_t[]> m_band;
  int64_t m_bandBytes = 0;
  CDustBlockList* m_blocks = nullptr;
  z_stream m_zs = {};
  bool m_streaming = false;
};
