/*
 * Carries out command 18: DecodeImage answers a size query or delivers a region of the main image
 * into the host's buffer. When no output exists it runs DecodeMainImage, which steps the front end
 * and develops a mosaic, and then builds either the development pipeline or the output chain. With
 * large memory, ProcessEagerly or PullEagerly first fills m_processed, which later regions reuse
 * until DestroyProcessed drops it. m_divisor tells how many stages share the progress range, and
 * the stages scale their steps by it before Call passes them to the host.
 */
#include "filelib/CZrflMainImageDecoder.h"

#include <algorithm>

#include "color/CPlavexFilterVRX.h"
#include "filelib/front/CZrImageFile.h"
#include "filelib/CZrflCompactRawStep.h"
#include "filelib/CZrflDeBayerPass.h"
#include "filelib/CZrflDevelopmentLink.h"
#include "filelib/CZrflOutputDescription.h"
#include "filelib/CZrflSessionProfiles.h"
#include "filelib/core/MapPlavexError.h"
#include "filelib/ZrflRegionDelivery.h"
#include "plavex/Plavex.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

namespace {

typedef ZrflSessionView V;

// Bands a reader may take for one image before the decode counts as stuck:
// far more than any image of the framework's largest side has.
const uint32_t kMaxBands = 1u << 22;

}  // namespace

CZrflMainImageDecoder::~CZrflMainImageDecoder() { ReleaseOutputFilters(); }

uint32_t CZrflMainImageDecoder::PixelBytes(uint32_t colourSpace, int32_t cmsMode, int32_t bytesOverride) {
  switch (cmsMode) {
    case 0:
      if (colourSpace == plavex::kCsCmyk8) return 4;
      if (colourSpace == plavex::kCsGrey8) return 1;
      if (colourSpace == plavex::kCsRgb8) return 3;
      // A 16-bit grey image without an override takes 1 x 2 = 2 bytes here, a three-channel one
      // with override 1 takes 3 x 1 = 3.
      return (colourSpace == plavex::kCsGrey16 ? 1u : 3u) * (bytesOverride ? static_cast<uint32_t>(bytesOverride) : 2u);
    case 1: return 3;
    case 2: return 6;
    case 3: return 4;
    case 4: return 1;
    case 5: return 2;
    // An unknown mode gives 0, which DecodeImage turns into a failure before it delivers anything.
    default: return 0;
  }
}

int32_t CZrflMainImageDecoder::Call(uint32_t step, uint32_t total) {
  return m_callback ? m_callback(step, total, m_user) : 0;
}

uint32_t CZrflMainImageDecoder::ReportProgress(uint32_t step, uint32_t total) {
  if (!m_callback) return 1;
  // A divisor of 3 turns step 60 of 100 into 20 of 100, which keeps the stage inside the first
  // third of the range.
  const int32_t answer = Call(step / (m_divisor ? m_divisor : 1), total);
  // The stage sees just 1 or 0, so the host's own answer is kept here for DecodeMainImage to
  // return.
  if (answer != 0) m_stopAnswer = answer;
  return answer != 0 ? 1 : 0;
}

void CZrflMainImageDecoder::DestroyProcessed() {
  if (m_processed) m_processed->Destroy();
  m_processed = nullptr;
}

void CZrflMainImageDecoder::ReleaseOutputFilters() {
  DestroyProcessed();
  m_chain.Release();
}

void CZrflMainImageDecoder::FreeDecodedImage(const ZrflSessionView& view) {
  // The development pipeline reads the head image: it goes first.
  if (view.development) view.development->ClosePipeline();
  if (view.head && *view.head) {
    // The image goes whether or not the chain let go of it cleanly:
    // destroying a source drops it from the graph in any case.
    m_chain.Detach(*view.head);
    (*view.head)->Destroy();
    *view.head = nullptr;
  }
  // The mosaic a compact raw source read goes after it.
  if (view.savedHead && *view.savedHead) {
    (*view.savedHead)->Destroy();
    *view.savedHead = nullptr;
  }
  // With this set, the next DecodeMainImage does not return early but reads the file again.
  if (view.decodePending) *view.decodePending = true;
  m_chain.Invalidate();
  DestroyProcessed();
}

void CZrflMainImageDecoder::SetProgressCallback(ZrflProgressCallback callback, uint32_t user) {
  m_callback = callback;
  m_user = user;
  m_divisor = 1;
}

int32_t CZrflMainImageDecoder::DecodeMainImage(const ZrflSessionView& view) {
  if (!view.decodePending || !*view.decodePending) return kZrflOk;
  // Of the other mosaics the compact models' have their raw source.
  if (view.IsMosaic() && !view.IsBodyMosaic() && !(view.IsCompactMosaic() && view.IsCompactCamera())) {
    return kZrflUnsupported;
  }
  // From here on an early return leaves decodePending true, so a failed or stopped decode is begun
  // again by the next call.
  ZrflResult r = CZrflOutputDescription::BeginMainDecode(view);
  if (r != kZrflOk) return r;
  uint32_t bands = 0;
  while (!view.frontEnd->IsDone()) {
    if (++bands > kMaxBands) return kZrflFailed;
    IPlavexError* err = view.frontEnd->Step();
    if (err) return TakeMappedError(&err);
  }
  if (view.IsBodyMosaic()) {
    // The pass is the decode's third stage.
    m_divisor = 3;
    // The pass fills the first third of the range: 10 done of 50 reaches the host as 10 of 150.
    const int32_t result = CZrflDeBayerPass::Run(
        view, [this](uint32_t done, uint32_t total) { return m_callback ? Call(done, 3 * total) : 0; });
    if (result != kZrflOk) return result;
  } else if (view.IsCompactMosaic()) {
    // The raw source's conversion is the decode's third stage too; a stop
    // by the host returns the host's answer.
    m_stopAnswer = 0;
    if (m_callback) m_divisor = 3;
    const int32_t result = CZrflCompactRawStep::Run(view, m_callback ? view.hostProgress : nullptr);
    // m_stopAnswer was cleared before the step, so a non-zero value comes from this run and takes
    // precedence over the step's own result.
    if (result != kZrflOk) return m_stopAnswer != 0 ? m_stopAnswer : result;
  }
  if (view.development && view.development->Exists()) {
    r = view.development->LinkChainSource(view);
    if (r != kZrflOk) return r;
  }
  *view.decodePending = false;
  return kZrflOk;
}

int32_t CZrflMainImageDecoder::ProcessEagerly(const ZrflSessionView& view) {
  CPlavexFilterVRX* last = m_chain.GetLastFilter();
  if (!last || !view.manager) return kZrflFailed;
  // The last filter reads what the filters before it deliver.
  const IPlavexDataSource* source = PlavexGetDataSource(last, 0);
  // With no source of its own the last filter is given the head image.
  if (!source) source = *view.head;
  IPlavexImage* image = nullptr;
  IPlavexError* err = view.manager->CreateImage(&image, IPlavexImage::kUsagePlain);
  if (err || !image) {
    ReleaseError(&err);
    return kZrflOutOfMemory;
  }
  // Processing and the delivery after it each need a share of the progress range, hence at least
  // two stages even when the chain was built by an earlier call.
  if (m_divisor < 2) m_divisor = 2;
  long id = 0;
  if ((err = last->BeginProcess(&id, &source, 1, image))) {
    image->Destroy();
    return TakeMappedError(&err);
  }
  int32_t result = kZrflOk;
  for (;;) {
    long done = 0, total = 0;
    if ((err = last->ExecuteProcess(id, &done, &total))) {
      result = TakeMappedError(&err);
      break;
    }
    // A total of 0 ends the loop without a report; it is not an error.
    if (total == 0) break;
    const uint32_t t = static_cast<uint32_t>(total), d = static_cast<uint32_t>(done);
    // With two stages, 4 done of 10 is reported as 4 of 20, and the delivery later covers 10 to
    // 20.
    int32_t answer = m_divisor == 2 ? Call(d, 2 * t) : Call(d + t, m_divisor * t);
    if (answer != 0) {
      result = answer;
      break;
    }
    if (done > total) break;
  }
  // Each way out of the loop comes through here, so a process that was begun is also ended. An
  // error from ending it is dropped and result keeps what the loop found.
  err = last->EndProcess(id);
  ReleaseError(&err);
  // A cancelled or failed run leaves no partly processed image behind.
  if (result != kZrflOk) {
    image->Destroy();
    return result;
  }
  // The image is published once it is complete, since a non-null m_processed makes later calls
  // skip the processing.
  m_processed = image;
  return kZrflOk;
}

int32_t CZrflMainImageDecoder::PullEagerly(const ZrflSessionView& view, const IPlavexDataSource* output) {
  if (!output || !view.manager) return kZrflFailed;
  long width = 0, height = 0, code = 0, tileSize = 0;
  double resolution = 0.0;
  IPlavexError* err = output->GetSize(&width, &height);
  if (!err) err = output->GetColorSpace(&code);
  if (!err) err = output->GetResolution(&resolution);
  if (!err) err = output->GetTileSize(&tileSize);
  if (err) return TakeMappedError(&err);
  if (tileSize <= 0) return kZrflFailed;
  IPlavexImage* image = nullptr;
  err = view.manager->CreateImage(&image, IPlavexImage::kUsagePlain);
  if (err || !image) {
    ReleaseError(&err);
    return kZrflOutOfMemory;
  }
  if (!(err = image->SetSize(width, height)) && !(err = image->SetColorSpace(code))) err = image->SetResolution(resolution);
  if (err) {
    image->Destroy();
    return TakeMappedError(&err);
  }
  if (m_divisor < 2) m_divisor = 2;
  // Rounding up keeps the partial tiles at the right and bottom edges: a width of 1000 with tiles
  // of 256 gives (1000 + 255) / 256 = 4 columns, the last cell running from 768 to 1000.
  const long columns = (width + tileSize - 1) / tileSize, rows = (height + tileSize - 1) / tileSize;
  const uint32_t total = static_cast<uint32_t>(columns * rows);
  int32_t result = kZrflOk;
  uint32_t done = 0;
  for (long r = 0; r < rows && result == kZrflOk; ++r) {
    for (long c = 0; c < columns && result == kZrflOk; ++c) {
      void* data = nullptr;
      PlavexRect tileRect, clip;
      long rowBytes = 0;
      IPlavexTileGrid* grid = nullptr;
      const PlavexRect cell = {c * tileSize, r * tileSize, std::min(width, (c + 1) * tileSize),
                               std::min(height, (r + 1) * tileSize)};
      if ((err = output->MapRect(&grid, cell))) {
        result = TakeMappedError(&err);
        break;
      }
      err = output->LockTile(&data, &tileRect, &clip, &rowBytes, grid, 0, 0, nullptr);
      if (!err) {
        // The locked memory starts at the tile's corner, but the copy must start at the clip's.
        // With the clip 2 rows down and 16 pixels in, 768 bytes per row and 3 per pixel, the
        // offset is 2 x 768 + 16 x 3 = 1584.
        const uint8_t* first = static_cast<const uint8_t*>(data) +
                               static_cast<size_t>(clip.top - tileRect.top) * static_cast<size_t>(rowBytes) +
                               static_cast<size_t>(clip.left - tileRect.left) *
                                   static_cast<size_t>(IPlavexDataSource::GetBitsPerPixel(code) / 8);
        err = image->SetData(first, rowBytes, clip);
        // The tile is unlocked whether or not SetData succeeded, and the unlock has its own error
        // variable so that it cannot overwrite the one checked below.
        IPlavexError* unlock = output->UnlockTile(grid, 0, 0);
        ReleaseError(&unlock);
      }
      // The grid is released after the unlock that still needs it, and also when the lock failed.
      grid->Release();
      if (err) {
        // A tile whose memory cannot be had stops the delivery with 1.
        result = err->GetCode() == zrerr::kTileMemory ? kZrflOutOfMemory : TakeMappedError(&err);
        ReleaseError(&err);
        break;
      }
      ++done;
      // When development already used the first third, this stage takes the second: 4 done of 10
      // becomes 14 of 30. With two stages it is 4 of 20.
      const int32_t answer = m_divisor == 2 ? Call(done, 2 * total) : Call(done + total, m_divisor * total);
      // A non-zero answer ends both loops through their conditions, and the partly filled image is
      // destroyed below.
      if (answer != 0) result = answer;
    }
  }
  if (result != kZrflOk) {
    image->Destroy();
    return result;
  }
  m_processed = image;
  return kZrflOk;
}

int32_t CZrflMainImageDecoder::DecodeImage(const ZrflSessionView& view, uint32_t* block,
                                           CZrflSessionProfiles* profiles) {
  if (!block || !view.head || !view.manager || !view.decodePending) return kZrflBadParameter;
  // Null unless a pipeline really exists, so this one pointer decides below between the
  // development pipeline and the output chain.
  CZrflDevelopmentLink* development =
      view.development && view.development->Exists() ? view.development : nullptr;
  if (CZrflOutputDescription::HasNoDelivery(view)) return kZrflUnsupported;
  uint8_t* buffer = ZrWordToPtr<uint8_t>(block[kWordBuffer]);
  if (!buffer) {
    ZrflResult described = kZrflOk;
    uint32_t size = CZrflOutputDescription::GetOutputBufferSize(view, &described);
    // All bits set marks a size that could not be worked out; described then holds the reason, if
    // one was given.
    if (size == 0xFFFFFFFFu) return described != kZrflOk ? described : kZrflFailed;
    block[kWordBytes] = size;
    return kZrflOk;
  }
  if (!*view.head) {
    IPlavexImage* image = nullptr;
    IPlavexError* err = view.manager->CreateImage(&image, IPlavexImage::kUsagePlain);
    if (err || !image) {
      ReleaseError(&err);
      return kZrflOutOfMemory;
    }
    *view.head = image;
    *view.decodePending = true;
  }
  m_divisor = 1;
  m_callback = ZrWordToPtr<int32_t ZR_STDCALL(uint32_t, uint32_t, uint32_t)>(block[kWordCallback]);
  m_user = block[kWordUser];

  int32_t result = kZrflOk;
  // An output that is already there skips both decoding and building, so further regions of the
  // same image go straight to delivery.
  if (development ? !development->GetOutput() : !m_chain.IsBuilt()) {
    // A processed image belongs to the former output and would otherwise be delivered in place of
    // the new one.
    DestroyProcessed();
    if (view.frontEnd) result = DecodeMainImage(view);
    if (result == kZrflOk && development) {
      IPlavexDataSource* output = nullptr;
      result = development->CreatePipeline(&output);
    } else if (result == kZrflOk) {
      m_divisor = 2;
      // The chain's engine reads the profiles by path: a copy no longer at
      // its path fails the decode rather than convert from another file.
      result = profiles && !profiles->TempFilesIntact() ? kZrflReadFailed : m_chain.Build(view);
      if (result != kZrflOk) {
        DestroyProcessed();
        if (profiles) profiles->DeleteTempFiles();
      }
    }
  }

  if (result == kZrflOk) {
    const IPlavexDataSource* source = development ? development->GetOutput() : m_chain.GetOutput();
    if (view.largeMemory && development) {
      // The pipeline's output is a container: its tiles are pulled into an
      // image of their own, one per step.
      if (!m_processed) result = PullEagerly(view, development->GetOutput());
      if (m_processed) source = m_processed;
    } else if (view.largeMemory) {
      if (!m_chain.IsColourManaged() || !m_chain.Exists()) {
        // Nothing is processed eagerly in this case, so that stage leaves the count: 2 becomes 1
        // and the delivery reports over the whole range.
        if (m_divisor > 1) --m_divisor;
      } else if (!m_processed) {
        result = ProcessEagerly(view);
      }
      // After a failed ProcessEagerly this picks the head image, but the result check below keeps
      // it from being delivered.
      source = m_processed ? static_cast<const IPlavexDataSource*>(m_processed) : *view.head;
    }
    if (!source) source = *view.head;
    if (result == kZrflOk) {
      PlavexRect region = {static_cast<long>(static_cast<int32_t>(block[kWordLeft])),
                           static_cast<long>(static_cast<int32_t>(block[kWordTop])),
                           static_cast<long>(static_cast<int32_t>(block[kWordRight])),
                           static_cast<long>(static_cast<int32_t>(block[kWordBottom]))};
      long width = 0, height = 0, code = 0;
      IPlavexError* err = source->GetSize(&width, &height);
      if (!err) err = source->GetColorSpace(&code);
      const uint32_t pixelBytes = PixelBytes(view.colourSpace, view.cmsMode, view.bytesOverride);
      // Cleared before the checks, so a refused region reports no bytes written.
      block[kWordBytes] = 0;
      if (err) {
        result = TakeMappedError(&err);
      } else if (!ZrflRegionInside(region, width, height)) {
        result = kZrflBadParameter;
      } else if (pixelBytes == 0 || IPlavexDataSource::GetBitsPerPixel(code) != static_cast<long>(8 * pixelBytes)) {
        // The chain does not deliver the pixels the host sized its buffer for.
        result = kZrflFailed;
      } else {
        // Delivery is the last of d stages: step 3 of 10 is reported as 3 of 10 for one stage, 13
        // of 20 for two and 23 of 30 for three.
        const uint32_t d = m_divisor;
        uint32_t written = 0, count = 0;
        result = ZrflDeliverRegion(
            source, region, pixelBytes, buffer, &written,
            [this, d](uint32_t k, uint32_t total) {
              return d <= 1 ? Call(k, total) : Call((d - 1) * total + k, d * total);
            },
            &count);
        block[kWordBytes] = written;
        // The closing report says that all is done; its answer is ignored because the region has
        // already been delivered.
        if (result == kZrflOk) Call(count, count);
      }
    }
  }
  // This mode frees the image after failed and stopped decodes too. The size query returned
  // earlier and frees nothing.
  if (view.outputMode == 2) {
    FreeDecodedImage(view);
    if (development && view.debayerMethod) *view.debayerMethod = 0;
  }
  return result;
}
