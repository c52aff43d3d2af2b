/*
 * Turns a shot-parameter record and an optional image source into the tables and filter settings
 * of the dust analysis. SetupSourceConversion is the entry: it has ReadShotParameters decode the
 * record, copies the shot codes into the DustSetupBlock, measures the source and picks the table
 * size from its colour space. The table then gets linear or camera curves, and for a raw mosaic
 * SetupDeBayer configures the filter held in the block. On an error the block and the table can be
 * left partly filled.
 */
#include "devfilters/dust/ZrDustSetup.h"

#include <algorithm>
#include <new>

#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "devfilters/dust/ZrDustErrors.h"
#include "devfilters/dust/ZrDustToneTables.h"
#include "plavex/PlavexColorSpace.h"

namespace zrdust {

namespace {

// Version 1 records carry no quality word, so their factor is fixed. Codes above 2, the default 32
// among them, give 1.
long QualityFactor(const ShotValues& v) {
  if (v.version == 1) return 1;
  switch (v.quality) {
    case 0: return 16;
    case 1: return 8;
    case 2: return 4;
    default: return 1;
  }
}

// The camera's fixed crop of the De-Bayer output, clipped to the area the
// filter delivers for a width x height mosaic (6 pixels dropped on every
// side).
PlavexRect CropFor(long model, long width, long height) {
  // w and h are the delivered size. A 1000 x 800 mosaic of model 260 delivers 988 x 788, so {9, 3,
  // 2473, 1635} is clipped to {9, 3, 988, 788}.
  const long w = width - 12, h = height - 12;
  PlavexRect crop;
  switch (model) {
    case 259: crop = {0, 2, 4016, 1310}; break;
    case 260: crop = {9, 3, 2473, 1635}; break;
    case 1025: crop = {7, 6, 3015, 2006}; break;
    default: crop = {0, 0, w, h}; break;
  }
  crop.left = std::min(crop.left, w);
  crop.top = std::min(crop.top, h);
  crop.right = std::min(crop.right, w);
  crop.bottom = std::min(crop.bottom, h);
  // Clipping can leave an empty rectangle on a very small source; the whole delivered area then
  // takes its place.
  if (crop.right <= crop.left || crop.bottom <= crop.top) crop = {0, 0, w, h};
  return crop;
}

IPlavexError* SetupDeBayer(DustSetupBlock* b, const ShotValues& v) {
  // A filter already in the block is configured again. One created here stays in the block even
  // when a later step fails, so the caller still has to dispose of it.
  if (!b->deBayer) {
    b->deBayer = new (std::nothrow) CDeBayerSingleHQ4Filter(b->manager);
    if (!b->deBayer) return DUST_FAIL(zrerr::kOutOfMemory);
  }
  CDeBayerSingleHQ4Filter* f = b->deBayer;
  ZrDeBayerParams params;
  params.SetDefaults();
  if (v.model == 259)
    params.SetFromIsoBase125(v.iso);
  else
    params.SetFromIso(v.iso);
  f->SetParameters(&params);
  const PlavexRect extent = {0, 0, b->width, b->height};
  // The crop goes last: switching the aspect correction resets it.
  IPlavexError* err = f->SetAspectCorrection(false, &extent, false);
  if (err) return DUST_ADD(err);
  const PlavexRect crop = CropFor(v.model, b->width, b->height);
  if ((err = f->SetCropRect(&crop, &extent, false)) != nullptr) return DUST_ADD(err);
  if ((err = f->SetCFAPattern(v.cfa, 8, false)) != nullptr) return DUST_ADD(err);

  unsigned short red[256], blue[256];
  const bool hasRed = WhiteBalanceTable(v.red, red);
  const bool hasBlue = WhiteBalanceTable(v.blue, blue);
  err = f->SetChannelLUTs(8, 16, hasRed ? red : nullptr, nullptr, hasBlue ? blue : nullptr, false);
  return DUST_ADD(err);
}

}  // namespace

bool WhiteBalanceTable(double multiplier, unsigned short table[256]) {
  // The exact comparison is reliable because the record's word 1 << 24 divides to exactly 1.0.
  if (multiplier == 1.0) return false;
  for (int i = 0; i < 256; ++i) {
    // 257 i spreads 0 to 255 over 0 to 65535. With a multiplier of 1.5, code 100 gives 38550 and
    // code 200 gives 77100, which is held at 65535; narrowed without the limit it would wrap.
    const double v = 257.0 * i * multiplier;
    table[i] = static_cast<unsigned short>(v >= 65535 ? 65535 : static_cast<long>(v));
  }
  return true;
}

long ToneTableEntries(long colorSpace) {
  // Each total is one forward entry per sample code plus the 65536 inverse entries: 65536 + 65536
  // = 0x20000 and 256 + 65536 = 0x10100.
  switch (static_cast<uint32_t>(colorSpace)) {
    case plavex::kCsBodyMosaic1:
    case plavex::kCsRgb16: return 0x20000;
    case plavex::kCsRgb8: return 0x10100;
    default: return 0;
  }
}

IPlavexError* SetupSourceConversion(DustSetupBlock* b, const ShotParameters& words, std::vector<uint16_t>* table) {
  ShotValues v;
  IPlavexError* err = ReadShotParameters(words, b->source != nullptr, &v);
  if (err) return err;
  b->model = v.model;
  b->aperture = v.aperture;
  b->exitPupil = v.exitPupil;
  b->iso = v.iso;
  if (!b->source) return nullptr;

  if ((err = b->source->GetSize(&b->width, &b->height)) != nullptr) return DUST_ADD(err);
  // The lower limit also keeps the area CropFor works with at 88 x 88 or more.
  if (b->width < kMinSide || b->height < kMinSide || b->width > kMaxSide || b->height > kMaxSide)
    return DUST_FAIL(zrerr::kNoSource);
  if ((err = b->source->GetColorSpace(&b->colorSpace)) != nullptr) return DUST_ADD(err);
  b->rawMosaic = static_cast<uint32_t>(b->colorSpace) == plavex::kCsBodyMosaic1;
  b->linear = b->rawMosaic || b->linearRequest;
  b->qualityFactor = QualityFactor(v);
  const long entries = ToneTableEntries(b->colorSpace);
  if (entries == 0) return DUST_FAIL(zrerr::kUnsupported);
  const long forward = entries - kInverseEntries;
  // The square and square-root curves need a 16-bit forward part.
  if (b->linear && forward != 65536) return DUST_FAIL(zrerr::kUnsupported);
  try {
    // assign resets every entry, so a reused vector keeps nothing of an earlier image where
    // FillCameraTables writes nothing.
    table->assign(static_cast<size_t>(entries), 0);
  } catch (const std::bad_alloc&) {
    return DUST_FAIL(zrerr::kOutOfMemory);
  }
  if (b->linear)
    FillLinearTables(table->data());
  else if ((err = FillCameraTables(table->data(), forward, v.model, v.colourMode, v.toneCode, v.balance)) != nullptr)
    return err;
  if (b->rawMosaic) return SetupDeBayer(b, v);
  return nullptr;
}

}  // namespace zrdust
