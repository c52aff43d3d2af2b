// The pair of 16-bit tone tables of the dust analysis: a forward table from
// encoded samples to linear light (65535 standing for 2.275) followed by a
// 65536-entry inverse table back. Linear tables are the square and
// square-root curves of the De-Bayer filters; camera tables follow the tone
// curves of the camera bodies, in two kinds: B for models 257 to 259
// (chosen by colour mode and tone compensation), A for 260 and 1025
// (chosen by the colour-balance index 0 to 6).
#pragma once
#include <cstdint>

#include "plavex/PlavexError.h"

namespace zrdust {

enum : long { kInverseEntries = 65536 };

// The linear tables into a table of 65536 + 65536 entries.
void FillLinearTables(uint16_t* table);

// The camera tables of model into a table whose forward part has
// forwardLength entries (65536 or 256). Models without curves leave the
// table as it is; an index outside 0 to 6 for a kind-A model is 1013.
IPlavexError* FillCameraTables(uint16_t* table, long forwardLength, long model, uint32_t colourMode,
                               uint32_t toneCode, uint32_t balanceIndex);

}  // namespace zrdust
