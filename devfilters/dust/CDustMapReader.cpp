/*
 * Turns a dust-map blob into a framework image plus a list of its compressed blocks. Load checks
 * each header field before anything is inflated, builds the new map in local variables and
 * replaces the members only at the end, so the object holds either the previous map or a complete
 * new one. The reader owns the map image and destroys it on replacement and in its destructor.
 */
#include "devfilters/dust/CDustMapReader.h"

#include <cstring>

#include "devfilters/dust/ZrDustBuffers.h"
#include "devfilters/dust/ZrDustErrors.h"
#include "devfilters/dust/ZrDustInflate.h"
#include "devfilters/dust/ZrDustSetup.h"
#include "plavex/PlavexColorSpace.h"

CFltDust::CDustMapReader::CDustMapReader(IPlavexManager* manager) : m_pManager(manager) {}

CFltDust::CDustMapReader::~CDustMapReader() {
  if (m_pMap) m_pMap->Destroy();
}

IPlavexError* CFltDust::CDustMapReader::Load(uint32_t size, const void* blob) {
  if (!m_pManager || (size > 0 && !blob)) return DUST_FAIL(zrerr::kBadArgument);
  const uint8_t* b = static_cast<const uint8_t*>(blob);
  if (size >= 4 && zrdust::LoadField(b, size, 0) != kSignature) return DUST_FAIL(zrerr::kNoSource);
  const uint32_t headerLength = zrdust::LoadField(b, size, 8);
  if (size >= 12 && headerLength < 28) return DUST_FAIL(zrerr::kNoSource);
  const long model = static_cast<long>(zrdust::LoadField(b, size, 12));
  // Sizes and the stream length are read as signed, so a field with its top bit set turns negative
  // and fails the lower limits below.
  const int32_t width = static_cast<int32_t>(zrdust::LoadField(b, size, 16));
  const int32_t height = static_cast<int32_t>(zrdust::LoadField(b, size, 20));
  const long value = static_cast<long>(zrdust::LoadField(b, size, 24));
  const uint32_t exitPupil = zrdust::LoadField(b, size, 28);
  const long aperture = static_cast<long>(zrdust::LoadField(b, size, 32));
  const int32_t length = static_cast<int32_t>(zrdust::LoadField(b, size, 36));
  // In 64 bits: a huge header length or stream length must not wrap the sum.
  if (length < 12 || static_cast<int64_t>(size) < static_cast<int64_t>(length) + (headerLength - 28ll) + 40)
    return DUST_FAIL(zrerr::kNoSource);
  if (width < zrdust::kMinSide || height < zrdust::kMinSide || width > zrdust::kMaxSide ||
      height > zrdust::kMaxSide)
    return DUST_FAIL(zrerr::kNoSource);
  // The detector divides by the exit-pupil code.
  if (exitPupil < 1 || exitPupil > 255) return DUST_FAIL(zrerr::kNoSource);

  IPlavexImage* map = nullptr;
  CDustBlockList blocks;
  IPlavexError* err = zrdust::InflateToImage(&map, &blocks, length, b + 12 + headerLength, m_pManager, width,
                                             height, plavex::kCsGrey8, 300.0, false, 0.0);
  if (err) return DUST_ADD(err);
  // From here nothing can fail. An image pointer obtained earlier through GetMapImage must not be
  // used after this.
  if (m_pMap) m_pMap->Destroy();
  m_pMap = map;
  m_blocks.Swap(blocks);
  m_nRefModel = model;
  m_nMapWidth = width;
  m_nMapHeight = height;
  m_nRefValue = value;
  m_nRefExitPupil = static_cast<long>(exitPupil);
  m_nRefAperture = aperture;
  m_nCompressed = length;
  m_nState = kStateLoaded;
  return nullptr;
}
