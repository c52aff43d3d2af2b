// Every table the pipeline puts into its lookup-table filters and the input
// side of its colour filters: the process-wide square and square-root
// tables of 12-bit input, the input tone tables (white-balance and exposure
// gains, then the camera's tone curve or the sRGB encoding), the curve
// tables of the user's curve groups and the fixed warm toning tables.
#pragma once
#include <cstdint>

#include "plavex/PlavexError.h"

class CPlavexFilterLut;
class CPlavexFilterVRX;
class CZrLutGroup;
class ImageProperties;

// The process-wide tables of the shared state, computed on first use; null
// while no pipeline object lives.
const uint16_t* GetSquareToneTable();
const uint16_t* GetSquareRootToneTable();
// A 12-bit tone table of the kind: 0 square, 3 low contrast, 4 high
// contrast, any other the normal curve of the image's colour mode.
void MakeToneTable(uint32_t kind, uint16_t* table, const ImageProperties* properties);
// The input tone tables of a camera raw image into the colour filter's input
// side and the LUT (either may be null); without camera raw data (or for
// the compact families) their tables are removed. The first error is
// returned (1005 without memory, nothing set then).
IPlavexError* BuildInputToneTables(const ImageProperties* properties, CPlavexFilterVRX* colour, CPlavexFilterLut* lut,
                                   bool notify);
// The tables of one or two curve groups into exactly one of the colour
// filter and the LUT; with both groups the first is applied first, or the
// second with secondFirst. False when the filter refused them or nothing
// could be set.
bool ApplyToneCurves(CZrLutGroup* first, CZrLutGroup* second, CPlavexFilterVRX* colour, CPlavexFilterLut* lut,
                     bool secondFirst);
// The warm toning tables (8-bit in and out) into the LUT.
bool SetWarmToneTables(CPlavexFilterLut* lut);
// The three warm toning tables, red, green and blue, 256 entries each.
const uint16_t* const* GetWarmToneTables();
