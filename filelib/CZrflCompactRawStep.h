// The decode step for the compact cameras' mosaic: a raw source is bound
// to the front end, the metadata store and the decoded mosaic in the
// session's head image, develops it with the file's stored settings, and
// then stands in as the head image; the mosaic stays as the saved head
// image, which the raw source reads but does not own.
#pragma once
#include <cstdint>

#include "filelib/ZrflSessionView.h"

class IZrnHostProgress;

class CZrflCompactRawStep {
 public:
  // progress receives the conversion's progress (null: none). On success
  // *view.head is the raw source and *view.savedHead the mosaic; otherwise
  // nothing changed and the result is the mapped error.
  static int32_t Run(const ZrflSessionView& view, IZrnHostProgress* progress);
};
