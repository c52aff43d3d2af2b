// What one run of the chain's settings step keeps: the snapshot it works on
// (a copy, which the camera adjustment may change), the change bits, and
// what the steps decide for the later ones.
#pragma once
#include <cstdint>

#include "develop/pipeline/CZrMeloFilterChain.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrPipelineProfiles.h"

// Fails a step: the error is released and the step's code returned.
inline int32_t ZrStepFailed(IPlavexError* err, int32_t code = CZrMeloFilterChain::kFailed) {
  if (err) err->Release();
  return code;
}

// Runs a framework call of a step; its error fails the step.
#define ZR_STEP(call)                                     \
  do {                                                    \
    if (IPlavexError* e_ = (call)) return ZrStepFailed(e_); \
  } while (0)

struct CZrMeloFilterChain::StepState {
  StepState(const ImageProperties& properties, uint32_t changeBits, double outputScale)
      : p(properties), changes(changeBits), scale(outputScale) {
    outputProfile[0] = '\0';
    inputProfile[0] = '\0';
  }

  ImageProperties p;
  uint32_t changes;
  double scale;
  long colorSpace = 0;
  int32_t reduction = 1;
  long width = 0, height = 0;
  double effectiveScale = 1.0;
  bool toneTable = false;
  bool labWanted = false;
  bool lchWanted = false;
  bool lchChanged = false;
  // The aspect factor; the stage-1 factor and the aspect factor left after
  // stage 1.
  double k = 1.0;
  double f1 = 1.0;
  double kk = 1.0;
  // The first filter set without notification.
  CPlavexFilterBase* remembered = nullptr;
  char outputProfile[kZrProfilePathBytes];
  bool inputChosen = false;
  char inputProfile[kZrProfilePathBytes];
};
