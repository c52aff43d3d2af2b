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

  // Writing. IFD0 (next 0) or the next directory (next 1, the first of the
  // three embedded records) at the stream position; the keys of store
  // directory storeDirectory are written among the known entries in tag
  // order. The positions of the values the writer patches go to the record
  // (strip or JPEG offset and length) and to the fields below.
  IPlavexError* Write(uint32_t next, CZrTiffImageRecord* mainRecord, CZrTiffImageRecord* embedded,
                      uint32_t storeDirectory, uint8_t gpsFlag);
  IPlavexError* WriteUnknownBefore(uint32_t tag);
  IPlavexError* WriteKeyInOrder(uint32_t key, uint16_t type);
  IPlavexError* WriteEntryInOrder(uint32_t tag, uint16_t type, uint32_t count, const void* values);
  IPlavexError* WriteIptc();
  IPlavexError* WriteIccProfile();
  // The Orientation code of a record, the store's keys 0x10005 (angle) and
  // 0x10004 (mirror when 1) taking the place of the record's where present.
  static uint32_t OrientationCode(CZrImageInfo* store, const CZrTiffImageRecord& record);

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
