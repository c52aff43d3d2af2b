// The dust detector: fits the reference shot's dust map to the shot being
// developed. Begin reads the shot's parameters from its metadata store,
// requires the reference's camera model and chooses the adaptations: a
// rescale about the centre when the lens's exit pupil differs from the
// reference's, a widening (box blur) of the shadows when the shot's
// aperture is wider. Step then does one tile or band per call: rescale
// (state 1), widen (2) or copy (3), then compression of the final map into
// 16 KB blocks (4, 5), and done (6). Any error returns the machine to state
// 0 with everything it built released.
#pragma once
#include <cstdint>
#include <vector>

#include "devfilters/dust/CDustBandDeflater.h"
#include "devfilters/dust/CDustBlockList.h"
#include "devfilters/dust/CDustTileWalk.h"
#include "devfilters/dust/CFltDust.h"
#include "devfilters/dust/ZrDustShotParameters.h"

class IZrImageInfo;

class CFltDust::CDustDetector {
 public:
  enum : long {
    kStateNotReady = 0,
    kStateRescale = 1,
    kStateWiden = 2,
    kStateCopy = 3,
    kStateStartCompress = 4,
    kStateCompress = 5,
    kStateDone = 6,
  };

  explicit CDustDetector(IPlavexManager* manager);
  ~CDustDetector();
  CDustDetector(const CDustDetector&) = delete;
  CDustDetector& operator=(const CDustDetector&) = delete;

  // 1014 without a reader or store, or for a reference of another camera
  // model; 1003 for an unloaded reader or a map below 100 x 100; 1007 unless
  // the state is 0 or 6; 1013 for an unsupported camera, a lens without an
  // exit-pupil code, an f-number that is not a positive finite number or a
  // pattern that is not 2 x 2.
  IPlavexError* Begin(CDustMapReader* reader, IZrImageInfo* info);
  // One step; done and total tell the progress of the whole detection.
  IPlavexError* Step(long* done, long* total);
  // Ends the current step as failed and returns to state 0; keeps a done
  // detector as it is.
  IPlavexError* Abort();
  // Releases both work images, forgets the reader and the maps and frees
  // the compressed blocks.
  void Reset();

  // The shot parameters of the store (Begin's first part).
  static IPlavexError* BuildShotParameters(IZrImageInfo* info, zrdust::ShotParameters* words);
  // The widening kernel of the shot's aperture; sets state 2.
  void SetupBlur();

  long GetState() const { return m_nState; }
  // The final map (work image A): null until done, and when the widening
  // left no dust.
  IPlavexImage* GetMapImage() const { return m_nState == kStateDone ? m_pImageA : nullptr; }
  long GetModel() const { return m_nModel; }
  long GetIso() const { return m_nIso; }
  long GetSharpening() const { return m_nSharpening; }
  long GetExitPupil() const { return m_nExitPupil; }
  long GetAperture() const { return m_nAperture; }
  const zrdust::ShotParameters& GetShotParameters() const { return m_shot; }
  bool NeedsRescale() const { return m_bRescale; }
  bool NeedsWiden() const { return m_bWiden; }
  const std::vector<int32_t>& GetXTable() const { return m_xTable; }
  const std::vector<int32_t>& GetYTable() const { return m_yTable; }
  long GetBlurHalfWidth() const { return m_nBlurHalfWidth; }
  long GetBlurHalfHeight() const { return m_nBlurHalfHeight; }
  bool IsBlurWidthEven() const { return m_bBlurWidthEven; }
  bool IsBlurHeightEven() const { return m_bBlurHeightEven; }
  long GetBlurArea() const { return m_nBlurArea; }
  long GetDustCount() const { return m_nDustCount; }
  const CDustBlockList& GetBlocks() const { return m_blocks; }
  long GetCompressedLength() const { return m_nCompressed; }

 private:
  IPlavexError* RunStep(long* done, long* total);
  IPlavexError* RescaleTile(long* done, long* total);
  IPlavexError* WidenTile(long* done, long* total);
  IPlavexError* CopyTile(long* done, long* total);
  IPlavexError* StartCompress(long* done, long* total);
  IPlavexError* CompressBand(long* done, long* total);
  // Shapes work image B like the map and restarts the tile walk.
  IPlavexError* PrepareImageB();
  // After a pass: the new map becomes work image A and the map in use.
  void SwapImages();
  // The clean-up of the current step; failed releases everything.
  IPlavexError* CleanUp(bool failed);
  void ScaleProgress(long* done, long* total) const;
  // The progress of the whole detection after a tile; true once the pass's
  // last tile is done.
  bool PassProgress(long* done, long* total) const;

  IPlavexManager* m_pManager;
  CDustMapReader* m_pReader = nullptr;
  zrdust::ShotParameters m_shot;
  long m_nModel = -1;
  double m_dDepth = 0.0;
  double m_dPitchX = 0.0;
  double m_dPitchY = 0.0;
  long m_nIso = 200;
  long m_nSharpening = 0;
  long m_nExitPupil = 0;
  long m_nAperture = 0;
  long m_nMapWidth = 0;
  long m_nMapHeight = 0;
  const IPlavexDataSource* m_pReaderMap = nullptr;
  const IPlavexDataSource* m_pCurrentMap = nullptr;
  IPlavexImage* m_pImageA = nullptr;
  IPlavexImage* m_pImageB = nullptr;
  bool m_bRescale = false;
  bool m_bWiden = false;
  CDustTileWalk m_walk;
  std::vector<int32_t> m_xTable;
  std::vector<int32_t> m_yTable;
  long m_nBlurHalfWidth = 0;
  bool m_bBlurWidthEven = false;
  long m_nBlurHalfHeight = 0;
  bool m_bBlurHeightEven = false;
  long m_nBlurArea = 1;
  long m_nDustCount = -1;
  long m_nBand = 0;
  CDustBandDeflater m_deflater;
  CDustBlockList m_blocks;
  long m_nCompressed = 0;
  long m_nState = kStateNotReady;
};
