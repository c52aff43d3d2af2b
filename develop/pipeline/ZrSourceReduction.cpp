/*
 * Compares the source's size with the stored one and derives the factor from the widths alone; the
 * heights serve only to recognise an unreduced image.
 */
#include "develop/pipeline/ZrSourceReduction.h"

#include "develop/pipeline/ZrInfoValues.h"
#include "plavex/IPlavexDataSource.h"
#include "plavex/PlavexColorSpace.h"

int32_t GetSourceReduction(const IPlavexDataSource* source, const IZrImageInfo* info) {
  if (!source || !info) return 1;
  long code = 0, width = 0, height = 0;
  if (!ZrTake(source->GetColorSpace(&code)) || !ZrTake(source->GetSize(&width, &height))) return 1;
  // The margin must go before the comparison, or a full-size mosaic would not match the stored
  // size.
  if (static_cast<uint32_t>(code) == plavex::kCsBodyMosaic1) {
    width -= 12;
    height -= 12;
  }
  uint32_t storedWidth = 0, storedHeight = 0;
  ZrReadInfoU32(info, kZrKeyWidth, &storedWidth);
  ZrReadInfoU32(info, kZrKeyHeight, &storedHeight);
  if (static_cast<long>(storedWidth) == width && static_cast<long>(storedHeight) == height) return 1;
  if (width <= 0) return 1;
  // Rounds down: 3000 stored over 1500 gives 2, over 1600 gives 1.
  const uint32_t r = storedWidth / static_cast<uint32_t>(width);
  if (r < 1) return 1;
  return r > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(r);
}
