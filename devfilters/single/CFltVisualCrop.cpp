/*
 * Copies pixels inside the crop rectangle and fades those outside. SetCropRect stores the
 * rectangle, decides whether the filter can pass its source through, and notifies the area that
 * may look different. ProcessTile accepts RGB only and compares image coordinates with the
 * rectangle, testing the row once and then each column.
 */
#include "devfilters/single/CFltVisualCrop.h"

#include <algorithm>
#include <type_traits>

#include "devfilters/single/DevPointTile.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kSrc = CFltVisualCrop::kFilterCode;

bool IsAllZero(const PlavexRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace

CFltVisualCrop::CFltVisualCrop(IPlavexManager* manager) : CPlavexFilterBase(manager, 1), m_rcCrop{0, 0, 0, 0} {}

CFltVisualCrop::~CFltVisualCrop() {}

long CFltVisualCrop::GetFilterCode() const { return kFilterCode; }
const char* CFltVisualCrop::GetFilterDescription() const { return "VisualCrop"; }

IPlavexError* CFltVisualCrop::SetCropRect(const long rect[4], bool notify) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // Kept because the notification below must also cover the area the previous rectangle occupied.
  PlavexRect old = m_rcCrop;
  m_rcCrop = PlavexRect{rect[0], rect[1], rect[2], rect[3]};
  const bool empty = IsAllZero(m_rcCrop);
  m_bDirty = true;
  if (m_nSources > 0 && m_ppSources && m_ppSources[0]) {
    long w = 0, h = 0;
    IPlavexError* err = m_ppSources[0]->GetSize(&w, &h);
    if (err) return PLAVEX_ADD(kSrc, err);
    const PlavexRect whole = {0, 0, w, h};
    // With a source present, the all-zero request is replaced by the real bounds, so GetCropRect
    // then returns the image size and not zeros.
    if (empty) m_rcCrop = whole;
    m_bPassThrough = CPlavexRect(m_rcCrop) == whole;
    // No rectangle shown before: every pixel outside the new one changes.
    if (IsAllZero(old)) old = whole;
  } else {
    // Without a source there is no size to compare with, so only the all-zero rectangle passes
    // through.
    m_bPassThrough = empty;
  }
  if (!notify || !m_bEnabled) return nullptr;
  // Smallest rectangle holding both: old (10, 10, 50, 50) and new (30, 20, 90, 40) give (10, 10,
  // 90, 50).
  PlavexRect changed = {std::min(old.left, m_rcCrop.left), std::min(old.top, m_rcCrop.top),
                        std::max(old.right, m_rcCrop.right), std::max(old.bottom, m_rcCrop.bottom)};
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyData, &changed));
}

IPlavexError* CFltVisualCrop::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  const CPlavexRect crop(m_rcCrop);
  // A rectangle still all zeros has no bounds to test against; every pixel is then copied.
  const bool show = !IsAllZero(m_rcCrop);
  return zrdevsingle::RunPointTile(
      tile, sources, count, kSrc,
      [](long colorSpace, long, long) -> IPlavexError* {
        const uint32_t cs = static_cast<uint32_t>(colorSpace);
        if (cs != plavex::kCsRgb8 && cs != plavex::kCsRgb16)
          return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
        return nullptr;
      },
      [&](long colorSpace, const BYTE* src, BYTE* dst, long x, long y, long n) {
        zrdevsingle::ForSampleDepth(colorSpace, src, dst, x, y, n, [&](auto* s, auto* d, long x0, long y0, long m) {
          using Sample = std::remove_const_t<std::remove_reference_t<decltype(*s)>>;
          const long base = sizeof(Sample) == 2 ? 0x4000 : 0x40;
          const bool rowInside = show ? (y0 >= crop.top && y0 < crop.bottom) : true;
          for (long i = 0; i < m; ++i, s += 3, d += 3) {
            const long xi = x0 + i;
            if (rowInside && (!show || (xi >= crop.left && xi < crop.right))) {
              d[0] = s[0];
              d[1] = s[1];
              d[2] = s[2];
            } else {
              // The result spans 64 to 127 for 8-bit and 16384 to 32767 for 16-bit samples, so the
              // cast cannot overflow.
              for (long c = 0; c < 3; ++c) d[c] = static_cast<Sample>(base + s[c] / 4);
            }
          }
        });
      });
}
