// Parameters of the compressed raw decoder: initial predictors, the
// linearisation curve and the Huffman table specification.
#pragma once
#include <cstdint>

struct ZrRawDecodeParams {
  uint16_t header = 0;          // first word of the maker-note record; not used in decoding
  uint32_t curveLength = 0;     // entries of curve
  uint32_t tableSpecLength = 0; // bytes of tableSpec
  uint16_t predictors[4] = {0, 0, 0, 0};  // r0c0, r0c1, r1c0, r1c1
  uint16_t* curve = nullptr;    // owned
  uint8_t* tableSpec = nullptr; // owned

  ZrRawDecodeParams() = default;
  ~ZrRawDecodeParams();
  ZrRawDecodeParams(const ZrRawDecodeParams&) = delete;
  ZrRawDecodeParams& operator=(const ZrRawDecodeParams&) = delete;

  // Copy into new buffers; false (old content kept) when memory runs out.
  bool SetCurve(const uint16_t* values, uint32_t count);
  bool SetTableSpec(const uint8_t* bytes, uint32_t length);
  bool CopyFrom(const ZrRawDecodeParams& other);
};
