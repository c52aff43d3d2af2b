// The 28-word parameter record of the camera profile builder. Words the
// builder does not read (21) are kept as they are.
#pragma once
#include <cstdint>

#include "zrwin/zrabi.h"

struct ZrRawProfileParams {
  enum Word : uint32_t {
    kLegacyFormat = 0,       // low byte 1 allows format 105
    kFamily = 1,             // 1 R7, 2 and 3 R7Q and R7S, 4 R500, 5 R8S
    kColourMode = 2,         // 0 to 4
    kHostColourMode = 3,     // low byte non-zero: the host chose the colour mode
    kWbSource = 4,           // 1 to 5; 4 and 5 are host overrides
    kToneCurve = 5,          // 0 to 6, or 16 for the caller's curve
    kToneCurveSource = 6,    // 1 when the host chose the curve
    kUserCurveInBits = 7,    // 12 or 16
    kUserCurveOutBits = 8,   // 12 or 16
    kUserCurve = 9,          // address of the caller's 16-bit curve
    kColourIndex = 10,       // 300 to 499: index minus 300 with the 300-series flag
    kFlash = 11,             // low byte 1: flash light
    kWbRedGain = 12,         // double in words 12 and 13
    kWbBlueGain = 14,        // double in words 14 and 15
    kColourTemperature = 16, // kelvin
    kWbSetting = 17,         // 1 to 6
    kWbFineTune = 18,        // signed
    kLightKind = 19,         // 0 to 4
    kShotCodes = 20,         // four bytes, byte 0 lowest
    kBrightness = 22,        // double in words 22 and 23
    kRecordedMiredCode = 24,
    kIso = 25,               // signed 16-bit value in the low half
    kR8sLightFlag = 26,      // 8: word 27 holds the colour temperature
    kR8sTemperature = 27,
    kWordCount = 28,
  };

  uint32_t words[kWordCount] = {};

  uint32_t Get(Word w) const { return words[w]; }
  void Set(Word w, uint32_t v) { words[w] = v; }
  double GetDouble(Word w) const { return ZrWordsToDouble(&words[w]); }
  void SetDouble(Word w, double v) { ZrDoubleToWords(v, &words[w]); }
};
