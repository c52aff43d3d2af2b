// Setting keys of directory 0 of the metadata store from a reader: each key
// is declared, then set with the store's type for it.
#pragma once
#include <cstdint>

#include "filelib/core/ZrInfoTypes.h"
#include "plavex/PlavexError.h"

class CZrImageInfo;

IPlavexError* ZrSetInfoKey(CZrImageInfo* store, ZrInfoKey key, uint32_t type, uint32_t size,
                           const void* data);
IPlavexError* ZrSetIntKey(CZrImageInfo* store, ZrInfoKey key, int32_t value);
IPlavexError* ZrSetDoubleKey(CZrImageInfo* store, ZrInfoKey key, double value);
// A text of n bytes as the file holds it; a NUL is added when its last byte
// is not one, so the host always gets a NUL-terminated text.
IPlavexError* ZrSetTextKey(CZrImageInfo* store, ZrInfoKey key, const uint8_t* text, uint32_t n);
