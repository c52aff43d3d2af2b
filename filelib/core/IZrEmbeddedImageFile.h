// An open image file as the development code reaches it: its reader made
// ready, and its embedded images counted, described and decoded. The
// image-file front end implements it.
#pragma once
#include <cstdint>

#include "plavex/PlavexError.h"

class IPlavexImage;

class IZrEmbeddedImageFile {
 public:
  // Makes the file's reader ready; a reader that is ready already does not
  // read the file again.
  virtual IPlavexError* Parse() = 0;
  // record = {file kind, embedded image count, 0}
  virtual IPlavexError* GetEmbeddedImageCount(uint32_t (*record)[3]) = 0;
  // Colour-space code of embedded image n (from 1).
  virtual IPlavexError* GetEmbeddedImageFormat(uint32_t n, int32_t* colorSpace) = 0;
  // Decodes embedded image n (from 1) into destination.
  virtual IPlavexError* DecodeEmbeddedImage(uint32_t n, IPlavexImage* destination) = 0;

 protected:
  ~IZrEmbeddedImageFile() {}
};
