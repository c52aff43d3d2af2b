// The compact cameras' raw source: an image whose pixels are the camera's
// complementary mosaic converted into 16-bit RGB by the signal-processing
// module. Its inputs are the mosaic (or an embedded image of the same kind
// found in the file), the camera's processing record copied from the
// metadata store, six processing parameters and the white balance written
// into the record. The first tile request after a change of the inputs
// converts the whole image once.
//
// Image operations: sizes, colour space, resolution and orientation are its
// own; tile, palette and data requests run the conversion while it is
// stale and then go to the converted image; the converted image cannot be
// resized, re-coloured or written (1007).
#pragma once
#include <cstdint>
#include <memory>

#include "plavex/Plavex.h"
#include "sigproc/SigProc.h"

class IZrEmbeddedImageFile;
class IZrImageInfo;

class CProcessRawVendor1 : public IPlavexImage {
 public:
  enum : long {
    kErrorSource = PLAVEX_FOURCC('R', 'a', 'w', '1'),
    kErrorDomain = PLAVEX_FOURCC('s', 'i', 'g', 'p'),
    // Codes in the module's domain: it refused its arguments, or stopped.
    kErrModuleFailed = 2000,
    kErrModuleStopped = 2001,
  };
  enum : uint32_t {
    kParameterCount = 6,
    // The processing record and its white-balance entries.
    kRecordKey = 0x80014,
    kCfaPatternKey = 41730,
    kMinRecordBytes = 360,
    kWhiteBalanceEntries = 16,
    // Largest value a record entry holds.
    kMaxEntry = 65535,
  };
  // Progress notices, given as the done value.
  enum : long { kNoticeStart = -1, kNoticeEnd = -2, kNoticeAttached = -3, kNoticeDetached = -4 };

  // Receives the conversion's progress: Report (done, total) answers
  // non-zero to go on and 0 to stop. Negative done values are notices
  // (kNotice...); with attached and detached, total is the source's address.
  class IProgress {
   public:
    virtual ~IProgress() {}
    virtual long Report(long done, long total) = 0;
  };

  explicit CProcessRawVendor1(IPlavexManager* manager);
  ~CProcessRawVendor1() override;
  CProcessRawVendor1(const CProcessRawVendor1&) = delete;
  CProcessRawVendor1& operator=(const CProcessRawVendor1&) = delete;

  // Binds the file, its metadata store and the mosaic: the store's CFA
  // pattern must be the complementary 2 x 2 one and its processing record
  // at least 360 bytes; the mosaic must be a 16-bit one-channel mosaic of
  // at least 17 x 5 whose buffers fit the process. The first embedded
  // image of the mosaic's kind becomes the alternate source. A mosaic
  // refused stays the caller's.
  IPlavexError* SetSource(IZrEmbeddedImageFile* file, IZrImageInfo* info, IPlavexImage* mosaic);
  // Red gain, blue gain, sharpening code, tone code, exposure gain and
  // saturation gain. Equal values change nothing; otherwise the conversion
  // goes stale and, with notify, destinations hear of a whole change.
  IPlavexError* SetParameters(const unsigned long parameters[kParameterCount], bool notify);
  void GetParameters(unsigned long parameters[kParameterCount]) const;
  // Writes the white balance into the record: mode 0 restores the camera's
  // own entries, other modes write blue - 1 and red - 1 into every entry,
  // mode 1 then blue and red at the first pair of the table. Red and blue
  // are 1 to 65535 (1014); the record must be there (1007). changed, when
  // given, tells whether the mode differs from the last one. A record that
  // changes makes the conversion stale and is notified.
  IPlavexError* SetWhiteBalance(long red, long blue, long mode, bool* changed);
  // Tells the old interface it is detached and the new one it is attached.
  void SetProgress(IProgress* progress);
  IProgress* GetProgress() const { return m_progress; }
  IPlavexError* UseAlternateSource(bool use, bool notify);
  bool IsUsingAlternateSource() const { return m_useAlternate; }
  bool HasAlternateSource() const { return m_alternate != nullptr; }
  // The converted size from the mosaic (1014 for a missing output).
  IPlavexError* GetOutputSize(long* width, long* height);
  // Converts the current source when the conversion is stale.
  IPlavexError* Process();
  bool IsDirty() const { return m_dirty; }
  // The mosaic goes with this object only when it owns it (the default).
  void SetOwnsMosaic(bool owns) { m_ownsMosaic = owns; }
  // The image that stands for this source in the framework graph: its
  // destinations hear this source's change notifications as well.
  void SetNotificationRelay(const IPlavexDataSource* relay) { m_relay = relay; }
  const uint8_t* GetRecord() const { return m_record.get(); }
  uint32_t GetRecordSize() const { return m_recordSize; }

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
  // The tiles the converted image holds (no conversion runs for it).
  IPlavexError* ForEachTile(const PlavexRect* rect, TileVisitor visit, void* context) const override;

  // The converted size of a mosaic of width x height, or false when such a
  // mosaic is refused: narrower than 17 or lower than 5, or buffers that do
  // not fit the process or the framework.
  static bool ConvertedSize(long width, long height, long* outWidth, long* outHeight);

 private:
  // The source a conversion reads: the alternate when in use, else the
  // mosaic; null when there is none.
  IPlavexImage* CurrentSource() const;
  // Checks a source image's kind and size (1007).
  static IPlavexError* CheckSource(const IPlavexImage* image);
  // Decodes the file's first embedded image of the mosaic's kind.
  IPlavexError* FindAlternate(IZrEmbeddedImageFile* file);
  IPlavexError* CopyRecord(IZrImageInfo* info);
  // Tile operations run the conversion first while it is stale.
  IPlavexError* Prepared() const;
  IPlavexError* Output(const IPlavexImage** image) const;
  void MarkChanged(bool notify);
  static int32_t SIGPROC_STDCALL ProgressThunk(int32_t done, int32_t total, void* user);
  long Notify(long done, long total) const;

  IPlavexManager* m_manager;
  unsigned long m_parameters[kParameterCount];
  bool m_useAlternate = false;
  bool m_dirty = true;
  std::unique_ptr<uint8_t[]> m_record;
  uint32_t m_recordSize = 0;
  IProgress* m_progress = nullptr;
  double m_resolution = 300.0;
  uint16_t m_savedWhiteBalance[kWhiteBalanceEntries] = {};
  bool m_whiteBalanceSaved = false;
  long m_whiteBalanceMode = 0;
  IPlavexImage* m_mosaic = nullptr;
  IPlavexImage* m_alternate = nullptr;
  IPlavexImage* m_output = nullptr;
  bool m_ownsMosaic = true;
  const IPlavexDataSource* m_relay = nullptr;
};
