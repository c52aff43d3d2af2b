// The dust process context: turns the detector's map into what the dust
// filter applies, for one image. A step machine, one tile or band per Step:
//   1 turn the map like the image (eager transform), 2 develop a raw mosaic
//   (eager De-Bayer), 3-4 a 16-bit linear luminance image, 5 the 8-bit
//   luminance of the whole image and the fit of the map to it, 6 spot
//   classes, 7 texture flags, 8 repair levels, 9 the texture mask, 10 the
//   gain map, 11-13 compression of the gain map and the mask into 16 KB
//   blocks, 14 done.
// A done context holds the gain map (8-bit, 128 = unchanged), the texture
// mask, the tone tables (forward part, then a 65536-entry inverse part) and
// their compressed forms, and no link to the detector, its map or the
// source. It has a stored form "DstL" (little-endian 32-bit fields
// signature, version 1, header length H = 28, working width and height,
// orientation flip + 2 x rotation, tone table entries N, packed table length
// C, gain and mask stream lengths A and B; then at 12 + H the zlib streams of
// the table, the gain map and the mask). Any error returns the machine to
// state 0 with what it built released.
#pragma once
#include <cstdint>
#include <vector>

#include "devfilters/dust/CDustAlignedBuffer.h"
#include "devfilters/dust/CDustBandDeflater.h"
#include "devfilters/dust/CDustBlockList.h"
#include "devfilters/dust/CDustTileWalk.h"
#include "devfilters/dust/CFltDust.h"

class CDeBayerSingleHQ4Filter;
class CPlavexFilterTransform;

class CFltDust::CDustProcess {
 public:
  enum : long {
    kStateNotReady = 0,
    kStateOrient = 1,
    kStateDevelop = 2,
    kStateStartLuminance = 3,
    kStateLuminance = 4,
    kStateReduce = 5,
    kStateSpots = 6,
    kStateTexture = 7,
    kStateRepair = 8,
    kStateMask = 9,
    kStateGain = 10,
    kStateStartCompress = 11,
    kStateCompressGain = 12,
    kStateCompressMask = 13,
    kStateDone = 14,
  };
  enum : uint32_t { kSignature = 0x4C747344u };  // bytes "DstL"
  enum : long { kHeaderLength = 28, kStoredHeader = 40 };

  explicit CDustProcess(IPlavexManager* manager);
  ~CDustProcess();
  CDustProcess(const CDustProcess&) = delete;
  CDustProcess& operator=(const CDustProcess&) = delete;

  // 1014 without a detector or source; 1003 for a detector that is not
  // done; 1007 unless the state is 0 or 14. A detector without a map makes
  // a done context without maps at once.
  IPlavexError* Begin(CDustDetector* detector, const IPlavexDataSource* source, bool rawShot, bool linearRequest);
  // One step; done and total tell the progress of the whole build.
  IPlavexError* Step(long* done, long* total);
  // Ends the current step as failed and returns to state 0; a done context
  // keeps everything.
  IPlavexError* Abort();
  // Destroys every image and both filters and frees the buffers and blocks;
  // the state stays.
  void Reset();

  // A + B + C + 40 when done, else 0.
  long GetStoredSize() const;
  // 1003 unless done, 1004 for a buffer below GetStoredSize.
  IPlavexError* Store(uint32_t size, void* buffer) const;
  // Rebuilds a done context from a stored form; 1003 for a malformed form,
  // 1014 for a tone table of another size than 0x10100 or 0x20000 entries.
  // On failure the context keeps what it had.
  IPlavexError* Restore(uint32_t size, const void* buffer);

  IPlavexManager* GetManager() const { return m_pManager; }
  long GetState() const { return m_nState; }
  IPlavexImage* GetGainMap() const { return m_pGainMap; }
  IPlavexImage* GetTextureMask() const { return m_pMask; }
  const std::vector<uint16_t>& GetToneTable() const { return m_toneTable; }
  long GetWidth() const { return m_nWidth; }
  long GetHeight() const { return m_nHeight; }
  bool GetFlip() const { return m_bFlip; }
  double GetRotation() const { return m_dRotation; }
  long GetModel() const { return m_nModel; }
  bool IsLinear() const { return m_bLinear; }
  bool IsRawMosaic() const { return m_bRawMosaic; }
  long GetQualityFactor() const { return m_nQualityFactor; }
  long GetTextureThreshold() const { return m_nThreshold; }
  long GetGainLength() const { return m_nGainLength; }
  long GetMaskLength() const { return m_nMaskLength; }
  const CDustBlockList& GetGainBlocks() const { return m_gainBlocks; }
  const CDustBlockList& GetMaskBlocks() const { return m_maskBlocks; }
  // The map-to-image scales of the fit (map pixels per image pixel).
  double GetScaleX() const { return m_dScaleX; }
  double GetScaleY() const { return m_dScaleY; }
  // Intermediate images, while their passes need them (tests look at them).
  IPlavexImage* GetLuminanceImage() const { return m_pLuminance; }
  IPlavexImage* GetSpotClassImage() const { return m_pSpots; }
  IPlavexImage* GetTextureFlagImage() const { return m_pFlags; }
  IPlavexImage* GetRepairLevelImage() const { return m_pLevels; }

  // The texture threshold of a camera, ISO, sharpening code and quality
  // factor (row 0 for a sensor-oriented context).
  static long TextureThreshold(long model, long iso, long sharpening, long qualityFactor, bool sensorOriented);
  // The gain of a pixel of repair level L: the ratio of its luminance to
  // the mean of its (2L + 1)^2 square, as 8 bits (128 = unchanged, and at
  // most 128); lum points at the pixel in rows stride apart.
  static uint8_t GainOfPixel(long level, const uint16_t* lum, long stride);
  // The gain map value of a pixel from the gains around it (g points at it,
  // rows stride apart): 128 under the texture mask, the gain itself up to
  // 90, else the mean of its 3 x 3 square.
  static uint8_t SmoothedGain(const uint8_t* g, long stride, bool masked);
  // The map-to-image scales for a map and an image size.
  static void FitScales(long mapWidth, long mapHeight, long width, long height, double* sx, double* sy);

 private:
  // The orientation and development processes of Begin.
  IPlavexError* BeginPasses();
  IPlavexError* RunStep(long* done, long* total);
  IPlavexError* EagerStep(CPlavexFilterBase* filter, long* done, long* total);
  IPlavexError* StartLuminance(long* done, long* total);
  IPlavexError* LuminanceTile(long* done, long* total);
  IPlavexError* ReduceBand(long* done, long* total);
  IPlavexError* SpotTile(long* done, long* total);
  IPlavexError* TextureTile(long* done, long* total);
  IPlavexError* RepairTile(long* done, long* total);
  IPlavexError* MaskTile(long* done, long* total);
  IPlavexError* GainTile(long* done, long* total);
  IPlavexError* StartCompress(long* done, long* total);
  IPlavexError* CompressBand(long* done, long* total);
  // Creates image when missing and shapes it at the working size with the
  // source's resolution and orientation; restarts the tile walk on it.
  IPlavexError* PrepareImage(IPlavexImage** image, long colorSpace);
  // The progress of the whole build after a step of a pass; true once the
  // pass's last tile or band is done.
  bool PassProgress(long* done, long* total) const;
  // Ends the pass that is complete (its clean-up) and starts the next
  // tiled one: the walk turns, the state advances and its 8-bit image is
  // shaped.
  IPlavexError* NextPass(long state, IPlavexImage** image);
  IPlavexError* CreateImage(IPlavexImage** image);
  static void DestroyImage(IPlavexImage** image);
  // The clean-up of the current step; failed releases everything.
  IPlavexError* CleanUp(bool failed);
  void ScaleProgress(long* done, long* total) const;
  // Forgets the detector, its map and the source (done contexts keep none).
  void DropLinks();

  IPlavexManager* m_pManager;
  CDustDetector* m_pDetector = nullptr;
  const IPlavexDataSource* m_pSource = nullptr;
  const IPlavexDataSource* m_pDetectorMap = nullptr;
  long m_nModel = -1;
  long m_nIso = 200;
  long m_nSharpening = 0;
  bool m_bLinear = false;
  bool m_bRawMosaic = false;
  bool m_bRawShot = false;
  long m_nQualityFactor = 1;
  long m_nMapWidth = 0;
  long m_nMapHeight = 0;
  long m_nWidth = 0;
  long m_nHeight = 0;
  double m_dResolution = 0.0;
  bool m_bFlip = false;
  double m_dRotation = 0.0;
  bool m_bOriented = false;
  IPlavexImage* m_pAlignedMap = nullptr;
  IPlavexImage* m_pDeveloped = nullptr;
  IPlavexImage* m_pLuminance = nullptr;
  IPlavexImage* m_pSpots = nullptr;
  IPlavexImage* m_pFlags = nullptr;
  IPlavexImage* m_pLevels = nullptr;
  IPlavexImage* m_pMask = nullptr;
  IPlavexImage* m_pGainMap = nullptr;
  const IPlavexDataSource* m_pCurrentMap = nullptr;
  const IPlavexDataSource* m_pCurrentSource = nullptr;
  CPlavexFilterTransform* m_pTransform = nullptr;
  CDeBayerSingleHQ4Filter* m_pDeBayer = nullptr;
  long m_nProcessId = 0;
  bool m_bProcessOpen = false;
  CDustTileWalk m_walk;
  long m_nSourceColorSpace = 0;
  long m_nThreshold = 0;
  CDustAlignedBuffer m_luma8;
  long m_nStride = 0;
  std::vector<uint8_t> m_rootTable;
  std::vector<int32_t> m_xTable;
  std::vector<int32_t> m_yTable;
  double m_dScaleX = 1.0;
  double m_dScaleY = 1.0;
  std::vector<uint16_t> m_toneTable;
  std::vector<uint8_t> m_packedTable;
  CDustBandDeflater m_deflater;
  CDustBlockList m_gainBlocks;
  long m_nGainLength = 0;
  CDustBlockList m_maskBlocks;
  long m_nMaskLength = 0;
  long m_nState = kStateNotReady;
};
