/*
 * Forwards locking to the node buffer; base interpolation leaves dst untouched.
 */
#include "color/engine/CZrcmGrid.h"

void CZrcmGrid::Lock() { m_nodes.Lock(); }
void CZrcmGrid::Unlock() { m_nodes.Unlock(); }
int32_t CZrcmGrid::Interpolate(const uint16_t*, uint16_t*, uint32_t) { return kZrcmOk; }
