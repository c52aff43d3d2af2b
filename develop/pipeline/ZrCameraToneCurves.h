// The camera's built-in tone curves and its custom curve, as tables of
// 2^bits 16-bit entries (bits 12 or 16; any other count leaves the table
// untouched).
#pragma once
#include <cstdint>

class CZrLutGroup;
class ImageProperties;

// The normal curve: form 0, or form 1 (colour mode 3) with mode3Form.
void MakeNormalToneCurve(uint16_t* table, int32_t bits, bool mode3Form);
// The low- and high-contrast curves.
void MakeContrastToneCurve(uint16_t* table, int32_t bits, bool high);
// The normal curve in the form the image's colour mode asks for: the
// exposure record's colour mode 4 when it sets one, else the camera's
// colour mode 3 (maker-note key 0x8008D). The caller holds the mutex.
void MakeNormalToneCurveFor(uint16_t* table, int32_t bits, const ImageProperties* properties);
// The camera's custom curve (maker-note key 0x8008C) applied before the
// normal curve; the normal curve alone when there is none or it does not
// parse. Takes the pipeline mutex.
void MakeCustomToneCurve(const ImageProperties* properties, uint16_t* table, int32_t bits);
// Parses the 4160-byte custom-curve block into the group's master channel;
// false (group reset) when the block is not one.
bool ParseCustomToneCurve(CZrLutGroup* group, const uint8_t* block);
