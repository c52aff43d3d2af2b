// Image file directory of a TIFF container (IFD0, the next directory and the
// sub-directories of raw files): fills an image record and the metadata
// store, and finds a Photoshop thumbnail when the file has no other.
#pragma once
#include <cstdint>

#include "tiffmeta/CZrIfd.h"

class CZrTiffImageRecord;

class CZrImageIfd : public CZrIfd {
 public:
  CZrImageIfd() = default;
  ~CZrImageIfd() override;

  void Init(uint32_t fileKind, CZrImageInfo* store, IZrByteStream* stream, uint8_t swap);
  // Reads the directory at the directory offset; nothing when it is 0.
  // Unhandled tags go to store directory number.
  IPlavexError* Read(CZrTiffImageRecord* record, uint32_t directoryNumber);
  // True when the Photoshop block was read and walked.
  bool ReadIrbThumbnail(CZrTiffImageRecord* record);

  IPlavexError* ReadStripTable(uint32_t tag, CZrTiffImageRecord* record);
  IPlavexError* ReadLongArray(uint32_t* out);
  IPlavexError* ReadUndefinedBlock(uint8_t** block, uint32_t* size);
  IPlavexError* ReadIptcEntry();
  IPlavexError* ReadCfaPattern(uint8_t* pattern);

  // Colour-space code of a record from samples, photometric and bits.
  static IPlavexError* DeriveColorSpace(CZrTiffImageRecord* record, bool withCfa, long source);

  uint32_t fileKind = 0;
  // Set for the first directory of a JPEG file's Exif block: its orientation
  // and resolution describe the JPEG frame, so they stand when the directory
  // holds no image of its own (the frame gives the size).
  bool keepPlacementWithoutImage = false;
  uint32_t directoryOffset = 0;
  uint32_t nextDirectory = 0;
  uint32_t exifDirectory = 0;
  uint32_t firstSubDirectory = 0;
  uint32_t secondSubDirectory = 0;
  uint32_t gpsDirectory = 0;
  uint32_t unhandledDirectory = 0;
  uint32_t unhandledCount = 0;
  uint32_t nextUnhandled = 0;
  ZrInfoKeyType* unhandledKeys = nullptr;
  uint32_t photoshopEntryPosition = 0;
};
