// The conversion: the source's samples copied row-major into one buffer,
// handed to the signal-processing module, and its 12-bit RGB widened into
// the converted image's tiles.
#include "develop/compactraw/CProcessRawVendor1.h"

#include <cstring>
#include <memory>
#include <new>

#include "develop/compactraw/CZrSigProcModule.h"
#include "develop/compactraw/ZrWidenSamples.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

#define RERR(code) PLAVEX_NEW(kErrorSource, 0, (code))
#define RADD(err) PLAVEX_ADD(kErrorSource, (err))

namespace {

long TileCount(long size, long tile) { return (size + tile - 1) / tile; }

IPlavexError* TileGeometry(const IPlavexImage* image, long* tileSize, long* rowBytes) {
  IPlavexError* err = image->GetTileSize(tileSize);
  if (!err) err = image->GetRowBytes(rowBytes);
  if (!err && (*tileSize <= 0 || *rowBytes <= 0)) err = PLAVEX_NEW(CProcessRawVendor1::kErrorSource, 0, zrerr::kBadArgument);
  return err;
}

}  // namespace

// Tiles from the last row to the first, within a row from the last to the
// first; each tile's rows clipped at the image's right and bottom edges.
IPlavexError* CProcessRawVendor1::CopyIn(const IPlavexImage* source, long width, long height,
                                         uint16_t* buffer) const {
  long tile = 0, rowBytes = 0;
  IPlavexError* err = TileGeometry(source, &tile, &rowBytes);
  if (err) return RADD(err);
  if (rowBytes < tile * 2) return RERR(zrerr::kBadArgument);
  for (long row = TileCount(height, tile); row-- > 0;) {
    for (long column = TileCount(width, tile); column-- > 0;) {
      void* data = nullptr;
      if ((err = source->LockTile(&data, column, row, nullptr))) return RADD(err);
      const long x = column * tile, y0 = row * tile;
      const long n = width - x < tile ? width - x : tile;
      const long rows = height - y0 < tile ? height - y0 : tile;
      const uint8_t* src = static_cast<const uint8_t*>(data);
      for (long r = 0; r < rows; ++r) {
        std::memcpy(buffer + static_cast<size_t>(y0 + r) * width + x, src + r * rowBytes, 2 * n);
      }
      if ((err = source->UnlockTile(column, row))) return RADD(err);
    }
  }
  return nullptr;
}

IPlavexError* CProcessRawVendor1::CopyOut(const uint16_t* buffer, long width, long height) const {
  long tile = 0, rowBytes = 0;
  IPlavexError* err = TileGeometry(m_output, &tile, &rowBytes);
  if (err) return RADD(err);
  if (rowBytes < tile * 6) return RERR(zrerr::kBadArgument);
  for (long row = TileCount(height, tile); row-- > 0;) {
    for (long column = TileCount(width, tile); column-- > 0;) {
      IPlavexTile* t = nullptr;
      void* data = nullptr;
      if ((err = m_output->GetTile(column, row, &t))) return RADD(err);
      if ((err = t->Lock(&data, nullptr))) return RADD(err);
      const long x = column * tile, y0 = row * tile;
      const long n = width - x < tile ? width - x : tile;
      const long rows = height - y0 < tile ? height - y0 : tile;
      uint8_t* dst = static_cast<uint8_t*>(data);
      for (long r = 0; r < rows; ++r) {
        ZrWidenSamples(buffer + (static_cast<size_t>(y0 + r) * width + x) * 3,
                       reinterpret_cast<uint16_t*>(dst + r * rowBytes), static_cast<size_t>(3 * n));
      }
      err = t->SetValid(true);
      IPlavexError* unlockErr = t->Unlock();
      if (err || unlockErr) {
        if (unlockErr && err) unlockErr->Release();
        return RADD(err ? err : unlockErr);
      }
    }
  }
  return nullptr;
}

IPlavexError* CProcessRawVendor1::Process() {
  if (!m_dirty) return nullptr;
  SigProcEntry entry = nullptr;
  IPlavexError* err = CZrSigProcModule::GetEntry(&entry, kErrorSource);
  if (err) return err;
  const IPlavexImage* source = CurrentSource();
  if (!source) return RERR(zrerr::kNotAvailable);
  if ((err = CheckSource(source))) return err;
  if (!m_record || m_recordSize < kMinRecordBytes) return RERR(zrerr::kNotAvailable);
  if (!m_output) {
    if ((err = m_manager->CreateImage(&m_output, IPlavexImage::kUsagePlain))) {
      m_output = nullptr;
      return RADD(err);
    }
  }
  long width = 0, height = 0, outWidth = 0, outHeight = 0;
  if ((err = source->GetSize(&width, &height))) return RADD(err);
  ConvertedSize(width, height, &outWidth, &outHeight);
  if ((err = m_output->SetSize(outWidth, outHeight))) return RADD(err);
  if ((err = m_output->SetColorSpace(static_cast<long>(plavex::kCsRgb16)))) return RADD(err);

  std::unique_ptr<uint16_t[]> input(new (std::nothrow) uint16_t[static_cast<size_t>(width) * height]);
  if (!input) return RERR(zrerr::kOutOfMemory);
  std::unique_ptr<uint16_t[]> output(new (std::nothrow) uint16_t[static_cast<size_t>(outWidth) * outHeight * 3]);
  if (!output) return RERR(zrerr::kOutOfMemory);

  Notify(kNoticeStart, 0);
  if ((err = CopyIn(source, width, height, input.get()))) return err;
  const int32_t result = entry(input.get(), static_cast<int32_t>(height - 1), static_cast<int32_t>(width),
                               m_parameters[0], m_parameters[1], m_parameters[2], m_parameters[3],
                               m_parameters[4], m_parameters[5], m_record.get(), &ProgressThunk, this,
                               output.get());
  input.reset();
  if (result == kSigProcStopped) return PLAVEX_NEW(kErrorSource, kErrorDomain, kErrModuleStopped);
  if (result != kSigProcDone) return PLAVEX_NEW(kErrorSource, kErrorDomain, kErrModuleFailed);
  if ((err = CopyOut(output.get(), outWidth, outHeight))) return err;
  output.reset();
  Notify(kNoticeEnd, 0);
  m_dirty = false;
  return nullptr;
}
