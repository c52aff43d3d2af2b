// The compact cameras' raw source as the session sees it: owns one
// CProcessRawVendor1, forwards every image operation to it, keeps a
// snapshot of the image's settings and its own copies of the stored and
// the working exposure and white-balance records, and relays the
// conversion's progress to the host. The pipeline connected to it hears
// the raw source's change notifications through it.
#pragma once
#include <cstdint>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/compactraw/CProcessRawVendor1.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/rawfacade/IZrnProcessRawVendor1.h"

class CZrnProcessRawVendor1 : public IZrnProcessRawVendor1, public CProcessRawVendor1::IProgress {
 public:
  CZrnProcessRawVendor1();
  ~CZrnProcessRawVendor1() override;
  CZrnProcessRawVendor1(const CZrnProcessRawVendor1&) = delete;
  CZrnProcessRawVendor1& operator=(const CZrnProcessRawVendor1&) = delete;

  // Takes over a raw source (which then reports its progress here and
  // notifies through this image).
  void Attach(CProcessRawVendor1* source);
  CProcessRawVendor1* GetRawSource() const { return m_source; }
  const ImageProperties& GetSnapshot() const { return m_snapshot; }

  // IZrnProcessRawVendor1
  IPlavexError* SetSource(IZrEmbeddedImageFile* file, IZrImageInfo* info, IPlavexImage* mosaic) override;
  void SetProgress(IZrnHostProgress* progress) override;
  IZrnHostProgress* GetProgress() const override { return m_host; }
  IPlavexError* Develop() override;
  IPlavexError* SetAdjustment(const ZrnAdjustmentRequest* request) override;
  IPlavexError* GetAdjustment(ZrnAdjustmentRequest* request) override;
  IPlavexError* ResetAdjustment(const ZrnAdjustmentRequest* request) override;

  // CProcessRawVendor1::IProgress: notices go on; a report goes to the host,
  // whose non-zero answer stops the conversion.
  long Report(long done, long total) override;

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
  IPlavexError* LockTile(void** data, const IPlavexTileID& id, BITMAPINFOHEADER** header) const override;
  IPlavexError* LockTile(void** data, long column, long row, BITMAPINFOHEADER** header) const override;
  IPlavexError* UnlockTile(const IPlavexTileGrid* grid, long column, long row) const override;
  IPlavexError* UnlockTile(const IPlavexTileID& id) const override;
  IPlavexError* UnlockTile(long column, long row) const override;
  IPlavexError* MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const override;

  // IPlavexImage
  void Destroy() override;
  IPlavexManager* GetManager() const override;
  long GetID() const override;
  long GetUsage() const override;
  IPlavexError* SetUsage(long usage) override;
  IPlavexError* SetSize(long width, long height) override;
  IPlavexError* SetColorSpace(long colorSpace) override;
  IPlavexError* SetResolution(double resolution) override;
  IPlavexError* SetTransform(bool flip, double rotation, bool relative) override;
  IPlavexError* SetPalette(const PlavexPalette* palette) override;
  IPlavexError* GetDataSize(const PlavexRect& rect, long* rowBytes, long* size) const override;
  IPlavexError* GetData(void* buffer, long rowBytes, const PlavexRect& rect) const override;
  IPlavexError* SetPixel(long x, long y, const PlavexPixel& pixel) override;
  IPlavexError* SetData(const void* data, long rowBytes, const PlavexRect& rect) override;
  IPlavexError* SetData(const void* data, long rowBytes, bool flip, double rotation,
                        const PlavexRect& rect) override;
  IPlavexError* ForEachTile(const PlavexRect* rect, TileVisitor visit, void* context) const override;

 private:
  // The checks every adjustment request goes through: the request's
  // kind and data (1014, 1013 for the pipeline's own kinds).
  static IPlavexError* CheckRequest(const ZrnAdjustmentRequest* request, bool needData);
  // The first Develop: the stored records from the file, the working copies.
  IPlavexError* ReadStoredSettings();
  void ApplyWhiteBalanceOverride();
  // An error with this source's tag: 11000 when there is no raw source.
  static IPlavexError* NoRawSource();

  CProcessRawVendor1* m_source = nullptr;
  IZrnHostProgress* m_host = nullptr;
  bool m_developed = false;
  ImageProperties m_snapshot;
  uint32_t m_storedExposurePresent = 0;
  CZrExposureAdjustment m_storedExposure;
  uint32_t m_storedWhiteBalancePresent = 0;
  CZrWBAdjustment m_storedWhiteBalance;
  bool m_whiteBalanceOverride = false;
  uint32_t m_overridePreset = 0;
  uint32_t m_overrideKelvin = 0;
  CZrWBAdjustment m_workingWhiteBalance;
  bool m_exposureOverride = false;
  double m_overrideExposure = 1.0;
  CZrExposureAdjustment m_workingExposure;
};
