/*
 * Turns the head image from a mosaic into a developed image by running a filter over it step by
 * step. Run creates the target image, takes a filter from MakeFilter, has CZrflRawDevelopment
 * configure it, and then drives begin, execute and end. The head image is replaced only after the
 * filter is gone, so an earlier exit leaves it in place.
 */
#include "filelib/CZrflDeBayerPass.h"

#include <new>

#include "devfilters/debayer/CDeBayerHalfFilter.h"
#include "devfilters/debayer/CDeBayerSingleFilter.h"
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "filelib/CZrflRawDevelopment.h"
#include "filelib/core/MapPlavexError.h"
#include "plavex/Plavex.h"

std::unique_ptr<CDeBayerBase> CZrflDeBayerPass::MakeFilter(IPlavexManager* manager, int32_t method) {
  switch (method) {
    case kHighQuality: return std::unique_ptr<CDeBayerBase>(new (std::nothrow) CDeBayerSingleHQ4Filter(manager));
    case kStandard: return std::unique_ptr<CDeBayerBase>(new (std::nothrow) CDeBayerSingleFilter(manager));
    case kHalfSize: {
      CDeBayerHalfFilter* half = new (std::nothrow) CDeBayerHalfFilter(manager);
      if (half) half->SetReductionFactors(2, 2);
      return std::unique_ptr<CDeBayerBase>(half);
    }
    default: return nullptr;
  }
}

int32_t CZrflDeBayerPass::Run(const ZrflSessionView& view, const Progress& progress) {
  if (!view.manager || !view.head || !*view.head || !view.debayerMethod) return kZrflBadParameter;
  IPlavexImage* image = nullptr;
  IPlavexError* err = view.manager->CreateImage(&image, IPlavexImage::kUsagePlain);
  if (err || !image) {
    ReleaseError(&err);
    *view.debayerMethod = kNone;
    return kZrflOutOfMemory;
  }
  int32_t result = kZrflOk;
  {
    // The filter lives only in this inner scope: it has been given both images, and one of them is
    // destroyed further down.
    std::unique_ptr<CDeBayerBase> filter = MakeFilter(view.manager, *view.debayerMethod);
    if (!filter)
      result = kZrflOutOfMemory;
    else if (!CZrflRawDevelopment::Setup(view, *view.head, filter.get(), true))
      result = kZrflFailed;
    long id = 0;
    const IPlavexDataSource* sources[1] = {*view.head};
    if (result == kZrflOk && (err = filter->BeginProcess(&id, sources, 1, image)) != nullptr) {
      result = TakeMappedError(&err);
    } else if (result == kZrflOk) {
      for (;;) {
        long done = 0, total = 0;
        if ((err = filter->ExecuteProcess(id, &done, &total))) {
          result = TakeMappedError(&err);
          break;
        }
        // A total of zero is the filter's sign that it has finished, so progress is not called for
        // that last step.
        if (total == 0) break;
        const int32_t answer = progress ? progress(static_cast<uint32_t>(done), static_cast<uint32_t>(total)) : 0;
        if (answer != 0) {
          result = answer;
          break;
        }
      }
      // The process is ended after an error or a stop too; an error from ending it is released and
      // does not change the result.
      err = filter->EndProcess(id);
      ReleaseError(&err);
    }
  }
  if (result != kZrflOk) {
    // A failed or stopped pass leaves no partly developed image.
    image->Destroy();
    *view.debayerMethod = kNone;
    return result;
  }
  (*view.head)->Destroy();
  *view.head = image;
  return kZrflOk;
}
