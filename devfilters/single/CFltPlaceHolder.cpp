/*
 * Sets the pass-through flag once, in the constructor; the tile function therefore has no work and
 * reports success without touching the tile.
 */
#include "devfilters/single/CFltPlaceHolder.h"

CFltPlaceHolder::CFltPlaceHolder(IPlavexManager* manager, long tag) : CPlavexFilterBase(manager, 1), m_nTag(tag) {
  m_bPassThrough = true;
}

CFltPlaceHolder::~CFltPlaceHolder() {}

long CFltPlaceHolder::GetFilterCode() const { return kFilterCode; }
const char* CFltPlaceHolder::GetFilterDescription() const { return "PlaceHolder"; }

IPlavexError* CFltPlaceHolder::ProcessTile(IPlavexTile*, CProcessInfo*) { return nullptr; }
