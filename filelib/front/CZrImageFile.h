// The image-file front end: picks the file's reader by sniffing its first
// bytes, forwards the session's requests to it, and presents the decoded
// main image to the framework as a data source, pulling bands from the
// reader when a tile that is not yet decoded is locked.
#pragma once
#include "filelib/core/IZrEmbeddedImageFile.h"
#include "filelib/front/IZrBandProcess.h"
#include "filelib/front/IZrImageFile.h"
#include "plavex/Plavex.h"

class CZrImageFile : public IZrImageFile,
                     public IZrBandProcess,
                     public IPlavexDataSource,
                     public IZrEmbeddedImageFile {
 public:
  static IPlavexError* Create(CZrImageFile** out);

  CZrImageFile() = default;
  ~CZrImageFile() override;
  CZrImageFile(const CZrImageFile&) = delete;
  CZrImageFile& operator=(const CZrImageFile&) = delete;

  // IZrImageFile
  IPlavexError* Open(IZrByteStream* stream, CZrImageInfo* store, uint32_t, uint32_t) override;
  IPlavexError* Close() override;
  void Release() override;
  IPlavexError* Parse() override;
  IPlavexError* GetFileKind(uint32_t* kind) override;
  IPlavexError* GetEmbeddedImageCount(uint32_t (*record)[3]) override;
  IPlavexError* GetEmbeddedImage(uint32_t n, ZrEmbeddedImageRequest* request) override;
  IPlavexError* DecodeEmbeddedImage(uint32_t n, IPlavexImage* destination) override;
  IPlavexError* BeginDecodeScaled(IPlavexImage* destination, uint32_t scale,
                                  ZrCompressedDataRequest* request) override;
  IPlavexError* BeginDecode(IPlavexImage* destination, ZrCompressedDataRequest* request) override;
  IPlavexError* RewriteWithImageDescriptors(IZrByteStream* output, ZrImageDescriptor* descriptors,
                                            uint32_t count) override;
  IPlavexError* RewriteWithImageSources(IZrByteStream* output, IPlavexDataSource** sources,
                                        uint32_t count) override;
  IPlavexError* Rewrite(IZrByteStream* output) override;
  IPlavexError* SetManager(IPlavexManager* manager) override;
  IPlavexError* SetUsage(int32_t usage) override;
  IPlavexError* GetEmbeddedImageFormat(uint32_t n, int32_t* colorSpace) override;
  IPlavexError* GetEmbeddedImageWidth(uint32_t n, int32_t* width) override;
  IPlavexError* GetEmbeddedImageHeight(uint32_t n, int32_t* height) override;

  // IZrBandProcess
  IPlavexError* Step() override;
  bool IsDone() override;
  void GetProgress(uint32_t* done, uint32_t* total) override;

  // IPlavexDataSource
  IPlavexError* GetWidth(long* width) const override;
  IPlavexError* GetHeight(long* height) const override;
  IPlavexError* GetColorSpace(long* colorSpace) const override;
  IPlavexError* GetResolution(double* resolution) const override;
  IPlavexError* GetFlip(bool* flip) const override;
  IPlavexError* GetRotation(double* rotation) const override;
  IPlavexError* GetTileSize(long* tileSize) const override;
  IPlavexError* GetPalette(PlavexPalette* palette) const override;
  IPlavexError* TileExists(const IPlavexTileID& id, bool* exists) const override;
  IPlavexError* TileExists(long column, long row, bool* exists) const override;
  IPlavexError* GetTile(const IPlavexTileID& id, IPlavexTile** tile) const override;
  IPlavexError* GetTile(long column, long row, IPlavexTile** tile) const override;
  IPlavexError* LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect, long* rowBytes,
                         const IPlavexTileGrid* grid, long column, long row,
                         BITMAPINFOHEADER** header) const override;
  IPlavexError* LockTile(void** data, const IPlavexTileID& id,
                         BITMAPINFOHEADER** header) const override;
  IPlavexError* LockTile(void** data, long column, long row,
                         BITMAPINFOHEADER** header) const override;
  IPlavexError* UnlockTile(const IPlavexTileGrid* grid, long column, long row) const override;
  IPlavexError* UnlockTile(const IPlavexTileID& id) const override;
  IPlavexError* UnlockTile(long column, long row) const override;
  IPlavexError* MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const override;

  IZrImageReader* GetReader() const { return m_reader; }
  IPlavexImage* GetHeadImage() const { return m_head; }

 private:
  // Runs the sniffers in their fixed order and creates the reader.
  IPlavexError* CreateReader();
  template <typename Reader>
  IPlavexError* SniffFor(uint32_t* kind);
  IPlavexError* PullTile(void** data, long column, long row, BITMAPINFOHEADER** header) const;

  CZrImageInfo* m_store = nullptr;
  IZrByteStream* m_stream = nullptr;
  IZrImageReader* m_reader = nullptr;
  uint32_t m_kind = kZrFileUnknown;
  IPlavexManager* m_manager = nullptr;
  IPlavexImage* m_head = nullptr;
  int32_t m_usage = 2;
};
