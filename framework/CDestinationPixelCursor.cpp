#include "framework/CDestinationPixelCursor.h"

CDestinationPixelCursor::CDestinationPixelCursor(IPlavexImage* image, long slotCount)
    : CSourcePixelCursor(0, image, slotCount), m_pImage(image) {
  m_bValidateOnLeave = true;
}

CDestinationPixelCursor::~CDestinationPixelCursor() { Release(); }
