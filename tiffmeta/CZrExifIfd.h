// The Exif directory: shooting data into the metadata store, the MakerNote
// position for the maker-note reader, the UserComment with its character
// code; written back from a fixed list of tags in ascending order.
#pragma once
#include <cstdint>

#include "tiffmeta/CZrIfd.h"

class CZrTiffImageRecord;

class CZrExifIfd : public CZrIfd {
 public:
  void Init(uint32_t fileKind, CZrImageInfo* store, IZrByteStream* stream, uint8_t swap);
  IPlavexError* Read(CZrTiffImageRecord* record);
  IPlavexError* ReadMakerNoteEntry();
  IPlavexError* ReadUserComment();
  IPlavexError* Write(CZrTiffImageRecord* record);
  IPlavexError* WriteExifVersion();
  IPlavexError* WriteUserComment();
  // Whether the store's Make names the maker (begins with "Zerin", in any
  // case): only then is a maker note read as the maker's.
  bool MakeIsTheMakers() const;
  // Whether a rewrite writes a MakerNote: the opaque block the store holds,
  // or the maker's own note for a raw file or a file of the maker's Make.
  bool WritesMakerNote() const;
  // Whether the ColorSpace the directory writes is sRGB (1): the store's
  // value, else the default.
  bool SaysSrgb() const;

  uint32_t fileKind = 0;
  uint32_t directoryOffset = 0;
  uint32_t makerNote = 0;
  uint32_t interopDirectory = 0;
  uint32_t makerNoteLength = 0;
  uint32_t rawContainer = 0;
  // ColorSpace written where the store has none.
  int32_t defaultColorSpace = 1;
};

// TIFF type the Exif writer gives tag, 0 for a tag it does not list.
uint16_t ExifTagType(uint32_t tag);
