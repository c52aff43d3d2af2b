// The maker's image-information block as the metadata store passes it
// (value type 270, key 0x80E0A). The header fields are carried unchanged.
#pragma once
#include <cstdint>

struct ZrImageInfoBlock {
  uint32_t dataLength;
  uint16_t firstWord;
  uint8_t fiveBytes[5];
  uint8_t reserved;
  uint16_t secondWord;
  uint16_t thirdWord;
  uint8_t* data;
};
static_assert(sizeof(ZrImageInfoBlock) == 20, "the record is passed with size 20");
