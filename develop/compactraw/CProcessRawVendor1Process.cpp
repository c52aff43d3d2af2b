// The conversion: the source's samples copied into one buffer, handed to
// the signal-processing module, and its 12-bit RGB widened into the
// converted image's tiles.
#include "develop/compactraw/CProcessRawVendor1.h"

#include <memory>
#include <new>

#include "develop/compactraw/CZrSigProcModule.h"
#include "develop/compactraw/ZrCompactTransfer.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

#define RERR(code) PLAVEX_NEW(kErrorSource, 0, (code))
#define RADD(err) PLAVEX_ADD(kErrorSource, (err))

IPlavexError* CProcessRawVendor1::Process() {
  // The flag is cleared only on the last step, so a conversion that fails on the way stays dirty
  // and the next call runs it again from the start.
  if (!m_dirty) return nullptr;
  SigProcEntry entry = nullptr;
  IPlavexError* err = CZrSigProcModule::GetEntry(&entry, kErrorSource);
  if (err) return err;
  const IPlavexImage* source = CurrentSource();
  if (!source) return RERR(zrerr::kNotAvailable);
  if ((err = CheckSource(source))) return err;
  if (!m_record || m_recordSize < kMinRecordBytes) return RERR(zrerr::kNotAvailable);
  if (!m_output) {
    if ((err = m_manager->CreateImage(&m_output, IPlavexImage::kUsagePlain))) {
      // The pointer goes back to null so that the next call tries CreateImage again instead of
      // using what a failed call left in it.
      m_output = nullptr;
      return RADD(err);
    }
  }
  long width = 0, height = 0, outWidth = 0, outHeight = 0;
  if ((err = source->GetSize(&width, &height))) return RADD(err);
  ConvertedSize(width, height, &outWidth, &outHeight);
  if ((err = m_output->SetSize(outWidth, outHeight))) return RADD(err);
  if ((err = m_output->SetColorSpace(static_cast<long>(plavex::kCsRgb16)))) return RADD(err);

  // The cast comes before the multiplication, so the sample count is formed in size_t and not in
  // long. The buffer is packed, with no padding between rows.
  std::unique_ptr<uint16_t[]> input(new (std::nothrow) uint16_t[static_cast<size_t>(width) * height]);
  if (!input) return RERR(zrerr::kOutOfMemory);
  std::unique_ptr<uint16_t[]> output(new (std::nothrow) uint16_t[static_cast<size_t>(outWidth) * outHeight * 3]);
  if (!output) return RERR(zrerr::kOutOfMemory);

  Notify(kNoticeStart, 0);
  if ((err = ZrCopySamplesIn(source, width, height, input.get(), kErrorSource))) return err;
  // The module gets height - 1: a source of 3000 rows is passed as 2999, while the input buffer
  // holds 3000 rows.
  const int32_t result = entry(input.get(), static_cast<int32_t>(height - 1), static_cast<int32_t>(width),
                               m_parameters[0], m_parameters[1], m_parameters[2], m_parameters[3],
                               m_parameters[4], m_parameters[5], m_record.get(), &ProgressThunk, this,
                               output.get());
  // The input is not needed once the module has returned; freeing it here keeps it from adding to
  // the memory in use while the output tiles are filled.
  input.reset();
  if (result == kSigProcStopped) return PLAVEX_NEW(kErrorSource, kErrorDomain, kErrModuleStopped);
  if (result != kSigProcDone) return PLAVEX_NEW(kErrorSource, kErrorDomain, kErrModuleFailed);
  if ((err = ZrWidenRgbOut(m_output, output.get(), outWidth, outHeight, kErrorSource))) return err;
  output.reset();
  Notify(kNoticeEnd, 0);
  m_dirty = false;
  return nullptr;
}
