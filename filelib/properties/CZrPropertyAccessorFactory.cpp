// CZrPropertyAccessor::Create: the accessor class of each class id.
#include <new>

#include "filelib/properties/CZrBitsPerSampleAccessor.h"
#include "filelib/properties/CZrCodeAccessor.h"
#include "filelib/properties/CZrDateTimeAccessor.h"
#include "filelib/properties/CZrDoubleAccessor.h"
#include "filelib/properties/CZrExifVersionAccessor.h"
#include "filelib/properties/CZrExposureTimeAccessor.h"
#include "filelib/properties/CZrFNumberAccessor.h"
#include "filelib/properties/CZrFlashAccessor.h"
#include "filelib/properties/CZrFourDoubleAccessor.h"
#include "filelib/properties/CZrGpsCoordinateAccessor.h"
#include "filelib/properties/CZrGpsReferenceAccessor.h"
#include "filelib/properties/CZrGpsTimeAccessor.h"
#include "filelib/properties/CZrIccProfileAccessor.h"
#include "filelib/properties/CZrIsoAccessor.h"
#include "filelib/properties/CZrLensRangeAccessor.h"
#include "filelib/properties/CZrLensTypeAccessor.h"
#include "filelib/properties/CZrOrientationAccessor.h"
#include "filelib/properties/CZrPropertyAccessor.h"
#include "filelib/properties/CZrQualityAccessor.h"
#include "filelib/properties/CZrRecordFieldAccessor.h"
#include "filelib/properties/CZrSRationalAccessor.h"
#include "filelib/properties/CZrSRationalFlagAccessor.h"
#include "filelib/properties/CZrShortAccessor.h"
#include "filelib/properties/CZrToneCurveAccessor.h"
#include "filelib/properties/CZrWhiteBalanceAccessor.h"

namespace {

// The codes the code accessors write.
const uint32_t kCodes30[] = {0, 1, 2, 3, 9};
const uint32_t kCodes31[] = {0, 16, 17};
const uint32_t kCodes32[] = {0, 1, 2, 16, 17};
const uint32_t kCodes33[] = {0, 1, 2, 3};
const uint32_t kCodes37[] = {0, 1, 2, 32769, 32776, 32777};
const uint32_t kCodes38[] = {1, 2, 257, 258, 260, 264, 266};
const uint32_t kCodes39[] = {0, 1, 2, 3, 16};
const uint32_t kCodes40[] = {0, 1, 4097, 4098, 8193, 12289, 12290};
const uint32_t kCodes47[] = {1, 2, 3};

#define ZR_CODES(a) a, static_cast<int>(sizeof a / sizeof a[0])

CZrPropertyAccessor* Make(int id) {
  switch (id) {
    case 1: case 2: case 4: case 6: case 7: case 9: case 10: case 11: case 12: case 13:
    case 14: case 16: case 17: case 20: case 23: case 25: case 34: case 49: case 51:
    case 56: case 58: case 59:
      return new (std::nothrow) CZrPropertyAccessor();
    case 3: return new (std::nothrow) CZrBitsPerSampleAccessor();
    case 5: return new (std::nothrow) CZrOrientationAccessor();
    case 8: return new (std::nothrow) CZrDateTimeAccessor();
    case 15: return new (std::nothrow) CZrIccProfileAccessor();
    case 18: return new (std::nothrow) CZrExposureTimeAccessor();
    case 19: return new (std::nothrow) CZrFNumberAccessor();
    case 21: return new (std::nothrow) CZrExifVersionAccessor();
    case 22: case 36: return new (std::nothrow) CZrSRationalAccessor();
    case 24: return new (std::nothrow) CZrFlashAccessor();
    case 26: return new (std::nothrow) CZrIsoAccessor();
    case 28: return new (std::nothrow) CZrQualityAccessor();
    case 29: return new (std::nothrow) CZrWhiteBalanceAccessor();
    case 30: return new (std::nothrow) CZrCodeAccessor(ZR_CODES(kCodes30), false);
    case 31: return new (std::nothrow) CZrCodeAccessor(ZR_CODES(kCodes31), false);
    case 32: return new (std::nothrow) CZrCodeAccessor(ZR_CODES(kCodes32), false);
    case 33: return new (std::nothrow) CZrCodeAccessor(ZR_CODES(kCodes33), false);
    case 35: return new (std::nothrow) CZrSRationalFlagAccessor();
    case 37: return new (std::nothrow) CZrCodeAccessor(ZR_CODES(kCodes37), false);
    case 38: return new (std::nothrow) CZrCodeAccessor(ZR_CODES(kCodes38), false);
    case 39: return new (std::nothrow) CZrCodeAccessor(ZR_CODES(kCodes39), false);
    case 40: return new (std::nothrow) CZrCodeAccessor(ZR_CODES(kCodes40), false);
    case 41: return new (std::nothrow) CZrLensRangeAccessor();
    case 42: return new (std::nothrow) CZrLensTypeAccessor();
    case 43: return new (std::nothrow) CZrDoubleAccessor();
    case 44: return new (std::nothrow) CZrRecordFieldAccessor(0);
    case 45: return new (std::nothrow) CZrRecordFieldAccessor(1);
    case 46: return new (std::nothrow) CZrToneCurveAccessor();
    case 47: return new (std::nothrow) CZrCodeAccessor(ZR_CODES(kCodes47), true);
    case 48: return new (std::nothrow) CZrFourDoubleAccessor();
    case 50: return new (std::nothrow) CZrShortAccessor();
    case 52: case 54: return new (std::nothrow) CZrGpsReferenceAccessor();
    case 53: case 55: return new (std::nothrow) CZrGpsCoordinateAccessor();
    case 57: return new (std::nothrow) CZrGpsTimeAccessor();
    default: return nullptr;  // 27 and ids outside 1 to 59
  }
}

#undef ZR_CODES

}  // namespace

ZrflResult CZrPropertyAccessor::Create(int classId, CZrPropertyAccessor** out) {
  if (!out) return kZrflFailed;
  *out = Make(classId);
  return *out ? kZrflOk : kZrflFailed;
}
