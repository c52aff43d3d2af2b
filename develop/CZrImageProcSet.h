// The development-settings container: gathers every development setting of
// one image into one record (metadata key 0x80E01). It owns none of the
// settings records: its user attaches those to be stored or loaded. Writing
// produces version 2 (a sequence of chunks: flag headers, values and the
// attached records); reading accepts version 2 in any chunk order and the
// fixed layout of version 1. Two selection masks choose which parts take
// part; two status masks report what was written or read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "develop/IZrState.h"

class CZrUSMList;
class CZrLutGroup;
class CZrLumevo;
class CZrSizeRes;
class CZrExposureAdjustment;
class CZrWBAdjustment;
class CZrNoiseReduction;
class CZrVignette;
class CZrRedEyeReduction;
class CZrLEGeneral;
class CZrFisheye;
class IPlavexError;

class CZrImageProcSet : public IZrState {
 public:
  enum { kVersion = 2 };
  // Part bits of the masks.
  enum : uint32_t {
    kPartSharpening = 0x1,
    kPartCurves1 = 0x2,
    kPartCurves2 = 0x4,
    kPartFlip = 0x8,
    kPartRotation = 0x10,
    kPartGeometry = 0x20,
    kPartExposure = 0x40,
    kPartWhiteBalance = 0x80,
    kPartNoise = 0x100,
    kPartCurves3 = 0x400,
    kPartOutputOptions = 0x10000,
    kPartText = 0x20000,
    kPartByteBlock = 0x80000,
    kPartLEGeneral = 0x100000,
    kPartVignette = 0x200000,
    kPartRedEye = 0x400000,
    kPartLumevo = 0x800000,
    kPartDust = 0x1000000,
    kPartFisheye = 0x2000000,
  };
  // A chunk steps by a 16-bit size, so no part may reach 64 KiB.
  enum { kMaxChunk = 0xFFFF };

  CZrImageProcSet();
  ~CZrImageProcSet();

  int32_t Write(uint8_t* buffer, int32_t size) override;                          // 1
  int32_t Read(const uint8_t*, int32_t) override { return 0; }                    // 2
  const uint8_t* GetStateID() const override;                                     // 3
  virtual int32_t ReadSettings(const uint8_t* buffer, int32_t size, int32_t width, int32_t height);  // 4

  // The same as error chains: a record refused (too short, foreign, lying
  // about a length) gives code 1014; a part left out of a write because it
  // would not fit a chunk gives 1014 as well. consumed may be null.
  IPlavexError* Load(const uint8_t* buffer, int32_t size, int32_t width, int32_t height, int32_t* consumed);
  IPlavexError* Save(std::vector<uint8_t>* out);

  uint32_t m_recordMask = 0;   // 0 means all
  uint32_t m_headerMask = 0;   // 0 means all
  uint32_t m_recordsDone = 0;
  uint32_t m_headersDone = 0;
  uint8_t m_resetCurves = 1;
  uint8_t m_sharpeningFlag = 0;
  CZrUSMList* m_sharpening = nullptr;
  uint8_t m_curves1Flag = 0;
  CZrLutGroup* m_curves1 = nullptr;
  uint8_t m_curves2Flag = 0;
  CZrLutGroup* m_curves2 = nullptr;
  uint8_t m_curves3Flag = 0;
  CZrLutGroup* m_curves3 = nullptr;  // read only
  uint8_t m_flip = 0;
  int16_t m_rotation = 0;
  uint8_t m_lumevoFlag = 0;
  CZrLumevo* m_lumevo = nullptr;
  uint8_t m_geometryFlag = 1;
  CZrSizeRes* m_geometry = nullptr;
  uint8_t m_exposureFlag = 0;
  CZrExposureAdjustment* m_exposure = nullptr;
  uint8_t m_whiteBalanceFlag = 0;
  CZrWBAdjustment* m_whiteBalance = nullptr;
  uint8_t m_noiseFlag = 0;
  CZrNoiseReduction* m_noise = nullptr;
  uint8_t m_vignetteFlag = 0;
  CZrVignette* m_vignette = nullptr;
  uint8_t m_redEyeFlag = 0;
  CZrRedEyeReduction* m_redEye = nullptr;
  uint8_t m_dustFlag = 0;
  IZrState* m_dust = nullptr;  // the dust-removal record
  std::string m_text;          // read only
  double m_legacyWB[2] = {0.0, 0.0};
  uint8_t m_curvesConverted = 0;
  std::vector<uint8_t> m_byteBlock;
  CZrLEGeneral* m_leGeneral = nullptr;
  uint8_t m_fisheyeFlag = 0;
  CZrFisheye* m_fisheye = nullptr;
  uint32_t m_outputOptions[7] = {0, 0, 0, 1, 0, 0, 0};
  uint16_t m_outputOptionsVersion = 0;
  uint32_t m_readMarker = 0;

 private:
  int32_t ReadVersion1(const uint8_t* buffer, int32_t size, int32_t width, int32_t height);
  int32_t ReadVersion2(const uint8_t* buffer, int32_t size, int32_t width, int32_t height);
  void ConvertCurves();
  void ReadGeometry(const uint8_t* data, int32_t size, int32_t width, int32_t height);

  bool m_refused = false;      // the last read refused the record
  uint32_t m_leftOut = 0;      // parts the last write left out
};
