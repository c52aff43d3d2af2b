// The shot-parameter record "DstT" of the dust analysis: 15 unsigned 32-bit
// words that the detector builds from an image's metadata and the set-up of
// the tone tables and the development reads. Word by word: signature,
// version 4, 12, JPEG quality code, camera model code, aperture code,
// exit-pupil code, ISO (-1 and -2 for the extended settings), red and blue
// white-balance multipliers x 2^24, the colour-filter pattern header and
// codes, colour mode, tone compensation code, first byte of the
// colour-balance record.
#pragma once
#include <cstdint>
#include <vector>

#include "plavex/PlavexError.h"

namespace zrdust {

typedef std::vector<uint32_t> ShotParameters;

enum : uint32_t {
  kShotSignature = 0x54747344u,  // bytes "DstT"
  kShotVersion = 4,
  kShotWords = 15,
  kCfaHeader = 0x00020002u,      // bytes 02 00 02 00 read big-endian: a 2 x 2 pattern
  kCfaDefaultCodes = 0x02010100u,
};

// The values of a record, defaults where it has no word.
struct ShotValues {
  uint32_t version = 0;
  uint32_t quality = 32;
  long model = 0;
  long aperture = 0;
  long exitPupil = 0;
  long iso = 200;
  double red = 1.0;
  double blue = 1.0;
  uint8_t cfa[8] = {0, 2, 0, 2, 2, 1, 1, 0};
  uint32_t colourMode = 0;
  uint32_t toneCode = 0;
  uint32_t balance = 2;
};

// A record with the defaults and words 0 to 2 set.
ShotParameters DefaultShotParameters();

// Reads the words in order, each while the record has one (a field whose
// version condition fails takes no word). Without full, only the words up to
// the ISO are read. 1003 without the signature or with word 2 below 12; 1013
// for a pattern that is not 2 x 2 or holds a colour code above 2.
IPlavexError* ReadShotParameters(const ShotParameters& words, bool full, ShotValues* values);

// Checks pattern words 10 and 11: header 0, 2, 0, 2 and codes 0 to 2.
bool IsValidCfa(uint32_t header, uint32_t codes);

}  // namespace zrdust
