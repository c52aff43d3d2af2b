// Camera model code from the Model text of a metadata store: 0 not a known
// model; 257-260 and 1025 camera bodies; 512-514 compact cameras; 4097-4102
// film scanners.
#pragma once
#include <cstdint>

class IZrImageInfo;

uint32_t CameraModelCode(const IZrImageInfo* store);
// The code of a Model text (whole text, case-insensitive, trailing blanks
// included).
uint32_t CameraModelCodeOfText(const char* model);
