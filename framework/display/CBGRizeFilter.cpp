/*
 * Turns tiles of grey or RGB pixels into rows of blue, green, red bytes and fills in a bitmap
 * header when the tile hands one out. GetFilteredColorSpace and ProcessTile both put the first
 * source's format through Supported, so a format is refused the same way whether the colour space
 * or the pixels are asked for. ProcessTile gathers all geometry first, then locks the tile, lets
 * ConvertRow write row by row, unlocks and validates.
 */
#include "framework/display/CBGRizeFilter.h"
#include "framework/display/DisplaySourceRows.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

#include <cstring>

namespace {

const long kSrc = CBGRizeFilter::kFilterCode;
const char kBadSource[] = "Bad source data color space";

// ConvertRow relies on this list: its default branch takes whatever is not one of the other three
// for 16-bit RGB, so a format added here needs a case there.
bool Supported(long colorSpace) {
  return colorSpace == plavex::kCsGrey8 || colorSpace == plavex::kCsGrey16 || colorSpace == plavex::kCsRgb8 ||
         colorSpace == plavex::kCsRgb16;
}

// One row of n pixels into blue, green, red bytes.
void ConvertRow(const BYTE* in, BYTE* out, long n, long colorSpace) {
  switch (colorSpace) {
    case plavex::kCsGrey8:
      for (long i = 0; i < n; ++i, out += 3) out[0] = out[1] = out[2] = in[i];
      break;
    case plavex::kCsGrey16:
      for (long i = 0; i < n; ++i, out += 3) {
        uint16_t v;
        // Copied rather than read through a cast, so the row need not be aligned for 16-bit
        // access.
        std::memcpy(&v, in + 2 * i, 2);
        // Only the high byte is kept, without rounding: 0x12FF becomes 0x12.
        out[0] = out[1] = out[2] = static_cast<BYTE>(v >> 8);
      }
      break;
    case plavex::kCsRgb8:
      for (long i = 0; i < n; ++i, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      break;
    default:  // 16-bit RGB
      for (long i = 0; i < n; ++i, in += 6, out += 3) {
        uint16_t v[3];
        std::memcpy(v, in, 6);
        out[0] = static_cast<BYTE>(v[2] >> 8);
        out[1] = static_cast<BYTE>(v[1] >> 8);
        out[2] = static_cast<BYTE>(v[0] >> 8);
      }
      break;
  }
}

}  // namespace

CBGRizeFilter::CBGRizeFilter(IPlavexManager* manager) : CPlavexFilterBase(manager, 1) {}

long CBGRizeFilter::GetFilterCode() const { return kFilterCode; }
const char* CBGRizeFilter::GetFilterDescription() const {
  return "Filter to convert images to Windows native BGR format";
}

IPlavexError* CBGRizeFilter::GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                                   long* colorSpace) const {
  // Without sources from the caller the filter answers for the ones connected to it.
  if (!sources || count == 0) {
    sources = m_ppSources;
    count = m_nSources;
  }
  const IPlavexDataSource* first;
  long in = 0;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetColorSpace(&in);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (!Supported(in)) return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kColorSpace, kBadSource);
  *colorSpace = plavex::kCsBgr8;
  return nullptr;
}

IPlavexError* CBGRizeFilter::FilterColorSpace(const IPlavexDataSource*, IPlavexDataDestination::ChangeColorSpace*) {
  // The change itself is not read: a source going from grey to RGB still gives BGR, only the
  // pixels may differ.
  m_bDirty = true;
  return nullptr;
}

IPlavexError* CBGRizeFilter::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = m_ppSources;
  long count = m_nSources;
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  PlavexRect area;
  // A tile with nothing invalid is a success and is not even locked.
  if (!tile->GetInvalidRect(&area)) return nullptr;

  const IPlavexDataSource* first;
  PlavexRect tileRect;
  long colorSpace = 0, rowBytes = 0, tileSize = 0;
  IPlavexImage* image = nullptr;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = tile->GetRect(&tileRect);
  if (!err) err = first->GetColorSpace(&colorSpace);
  if (!err) err = tile->GetRowBytes(&rowBytes);
  if (!err) err = tile->GetImage(&image);
  if (!err && image) err = image->GetTileSize(&tileSize);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (!Supported(colorSpace))
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kColorSpace, kBadSource);

  void* data = nullptr;
  BITMAPINFOHEADER* header = nullptr;
  if ((err = tile->Lock(&data, &header)) != nullptr) return PLAVEX_ADD(kSrc, err);
  // The header is optional. It describes the whole square tile, not just the area filled in this
  // pass.
  if (header) {
    header->biSize = 40;
    header->biWidth = tileSize;
    header->biHeight = -tileSize;  // rows top-down
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = 0;
    // Taken from the tile's own row length, so padding at the end of rows is counted.
    header->biSizeImage = static_cast<DWORD>(rowBytes * tileSize);
    header->biXPelsPerMeter = 3880;
    header->biYPelsPerMeter = 3880;
    header->biClrUsed = 0;
    header->biClrImportant = 0;
  }

  // 1, 2, 3 or 6 bytes for the supported formats; an output pixel has 3.
  const long inBytes = IPlavexDataSource::GetBitsPerPixel(colorSpace) / 8;
  err = zrdisplay::ForEachSourceRow(first, area, inBytes, static_cast<BYTE*>(data), tileRect, rowBytes, 3, kSrc,
                                    [colorSpace](const BYTE* in, BYTE* out, long, long, long n) {
                                      ConvertRow(in, out, n, colorSpace);
                                    });

  // Unlocked whether or not the rows succeeded. If both fail, the row error stays the main one and
  // the unlock error is attached to it.
  IPlavexError* unlockErr = tile->Unlock();
  if (err) {
    err = PLAVEX_ADD(kSrc, err);
    if (unlockErr) err = IPlavexError::AddWorker(err, kSrc, __LINE__, unlockErr);
    return err;
  }
  if (unlockErr) return PLAVEX_ADD(kSrc, unlockErr);
  // Reached only when every step succeeded, so a failed pass does not mark the tile valid.
  return PLAVEX_ADD(kSrc, tile->Validate());
}
