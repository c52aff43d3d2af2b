// The set-up shared by the dust detector and the process context: reads a
// shot-parameter record and, given the image source, checks and measures
// it, fills the tone tables and configures a high-quality De-Bayer filter
// for a raw mosaic.
#pragma once
#include <cstdint>
#include <vector>

#include "devfilters/dust/ZrDustShotParameters.h"
#include "plavex/Plavex.h"

class CDeBayerSingleHQ4Filter;

namespace zrdust {

// Sides of a source (and of a stored working size) the dust classes take.
enum : long { kMinSide = 100, kMaxSide = 65535 };

struct DustSetupBlock {
  // In.
  IPlavexManager* manager = nullptr;
  const IPlavexDataSource* source = nullptr;
  // In and out: the filter to configure, created for a raw mosaic when null
  // (the caller owns it).
  CDeBayerSingleHQ4Filter* deBayer = nullptr;
  bool linearRequest = false;
  // Out.
  bool linear = false;
  long model = 0;
  long aperture = 0;
  long exitPupil = 0;
  long iso = 200;
  bool rawMosaic = false;
  long qualityFactor = 1;
  long width = 0;
  long height = 0;
  long colorSpace = 0;
};

// Entries of the tone table for a source colour space (0x20000 for a raw
// mosaic or 16-bit RGB, 0x10100 for 8-bit RGB), 0 for any other.
long ToneTableEntries(long colorSpace);

// The 8-to-16-bit white-balance table of a multiplier: min(65535,
// int(257 i m)); false (no table) for a multiplier of exactly 1.
bool WhiteBalanceTable(double multiplier, unsigned short table[256]);

// Without a source only the record is read. With one: its sides must be 100
// to 65535 (1003) and its colour space one of the tone table's (1013); the
// table is sized and filled (linear tables for a raw mosaic or the linear
// request, which an 8-bit source cannot take: 1013); a raw mosaic gets its
// De-Bayer filter set up.
IPlavexError* SetupSourceConversion(DustSetupBlock* block, const ShotParameters& words,
                                    std::vector<uint16_t>* table);

}  // namespace zrdust
