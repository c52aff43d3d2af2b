/*
 * Develops the new raw source completely before touching the session's images, so that a failure
 * has only that source to destroy.
 */
#include "filelib/CZrflCompactRawStep.h"

#include "develop/rawfacade/IZrnProcessRawVendor1.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/MapPlavexError.h"
#include "filelib/front/CZrImageFile.h"

int32_t CZrflCompactRawStep::Run(const ZrflSessionView& view, IZrnHostProgress* progress) {
  if (!view.head || !*view.head || !view.savedHead || !view.frontEnd || !view.store) return kZrflBadParameter;
  IZrnProcessRawVendor1* raw = nullptr;
  IPlavexError* err = CreateProcessRawVendor1(view.manager, &raw);
  if (err) return TakeMappedError(&err);
  err = raw->SetSource(view.frontEnd, view.store, *view.head);
  if (!err) {
    if (progress) raw->SetProgress(progress);
    err = raw->Develop();
  }
  if (err) {
    raw->Destroy();
    return TakeMappedError(&err);
  }
  // An older saved image is destroyed first, because the next assignment overwrites the only
  // pointer to it kept here.
  if (*view.savedHead) (*view.savedHead)->Destroy();
  *view.savedHead = *view.head;
  *view.head = raw;
  return kZrflOk;
}
