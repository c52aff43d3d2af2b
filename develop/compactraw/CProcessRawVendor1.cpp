// The raw source's inputs: source binding, processing record, parameters,
// white balance and progress.
#include "develop/compactraw/CProcessRawVendor1.h"

#include <cstring>
#include <new>

#include "develop/compactraw/CZrSigProcModule.h"
#include "filelib/core/IZrEmbeddedImageFile.h"
#include "filelib/core/IZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

// Collects and checks what a conversion reads, and marks the result stale when an input changes.
// SetSource validates the pattern, mosaic and record before it binds them, then looks for an
// alternate image in the file. White balance is edited inside the private copy of the record, so
// it needs a successful SetSource first. The setters end in MarkChanged, which raises the stale
// flag and can tell destinations. Methods that can fail return an error pointer, null on success.
#define RERR(code) PLAVEX_NEW(kErrorSource, 0, (code))
#define RADD(err) PLAVEX_ADD(kErrorSource, (err))

namespace {

const unsigned long kDefaultParameters[CProcessRawVendor1::kParameterCount] = {128, 128, 0, 0, 256, 256};

// The complementary 2 x 2 pattern: repeat width and height 2 (big-endian),
// then yellow, cyan; green, magenta.
const uint8_t kComplementaryPattern[8] = {0, 2, 0, 2, 5, 3, 1, 4};

// The record's white-balance entries, eight blue and eight red ones, and
// the pair that mode 1 writes apart.
const uint32_t kBlueOffsets[8] = {296, 332, 336, 340, 344, 348, 352, 356};
// Each red entry sits two bytes after its blue partner. The last one fills bytes 358 and 359,
// which is why a record needs at least 360 bytes.
const uint32_t kRedOffsets[8] = {298, 334, 338, 342, 346, 350, 354, 358};
// These are the same bytes as index 1 of the two tables, so mode 1 has to write them after the
// loop over all entries.
const uint32_t kModeOneBlue = 332, kModeOneRed = 334;

// Low byte first: bytes 0x34, 0x12 read as 0x1234. The caller guarantees that offset + 1 lies
// within the record.
uint16_t GetEntry(const uint8_t* record, uint32_t offset) {
  return static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8));
}
// Bits above the sixteenth are dropped, so callers limit the value to 65535 beforehand.
void PutEntry(uint8_t* record, uint32_t offset, uint32_t value) {
  record[offset] = static_cast<uint8_t>(value);
  record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

// AddUser here is balanced by RemoveUser in the destructor; copying is deleted, which keeps the
// count matched.
CProcessRawVendor1::CProcessRawVendor1(IPlavexManager* manager) : m_manager(manager) {
  std::memcpy(m_parameters, kDefaultParameters, sizeof m_parameters);
  CZrSigProcModule::AddUser();
}

CProcessRawVendor1::~CProcessRawVendor1() {
  // The progress object is told first, while this source is still whole. It is not owned and must
  // live until here unless SetProgress has replaced it.
  if (m_progress) m_progress->Report(kNoticeDetached, reinterpret_cast<long>(this));
  m_record.reset();
  // Only the mosaic can belong to someone else; the alternate and the output are created for this
  // object and go with it.
  if (m_mosaic && m_ownsMosaic) m_mosaic->Destroy();
  m_mosaic = nullptr;
  if (m_alternate) m_alternate->Destroy();
  m_alternate = nullptr;
  if (m_output) m_output->Destroy();
  m_output = nullptr;
  CZrSigProcModule::RemoveUser();
}

bool CProcessRawVendor1::ConvertedSize(long width, long height, long* outWidth, long* outHeight) {
  // Testing the minimum first also rejects negative sizes before they reach the unsigned casts
  // below.
  if (width < kSigProcMinWidth || height < kSigProcMinHeight) return false;
  const long w = width - 2 * kSigProcMarginColumns, h = height - 2 * kSigProcMarginRows;
  // The module's input and output buffers, and the converted image, must
  // each fit one 32-bit block and the framework's image limits.
  const uint64_t in = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2u;
  // An output pixel takes six bytes, three 16-bit channels, against two for a mosaic pixel.
  const uint64_t out = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 6u;
  if (in > 0x7FFFFFFFu || out > 0x7FFFFFFFu || !IPlavexImage::CanHold(w, h, static_cast<long>(plavex::kCsRgb16))) {
    return false;
  }
  // Either output may be null, and a refused size leaves both untouched.
  if (outWidth) *outWidth = w;
  if (outHeight) *outHeight = h;
  return true;
}

IPlavexError* CProcessRawVendor1::CheckSource(const IPlavexImage* image) {
  // A null image passes, so SetSource can bind no mosaic at all; size requests then answer
  // kNotAvailable.
  if (!image) return nullptr;
  long code = 0, width = 0, height = 0;
  IPlavexError* err = image->GetColorSpace(&code);
  if (!err) err = image->GetSize(&width, &height);
  if (err) return RADD(err);
  const uint32_t cs = static_cast<uint32_t>(code);
  if (!plavex::IsMosaic(cs) || plavex::ColorSpaceBits(cs) != 16 || plavex::ColorSpaceChannels(cs) != 1 ||
      !ConvertedSize(width, height, nullptr, nullptr)) {
    return RERR(zrerr::kNotAvailable);
  }
  return nullptr;
}

IPlavexImage* CProcessRawVendor1::CurrentSource() const {
  // The flag alone is not enough: without an alternate the mosaic is used, and that may be null.
  return m_useAlternate && m_alternate ? m_alternate : m_mosaic;
}

IPlavexError* CProcessRawVendor1::CopyRecord(IZrImageInfo* info) {
  if (!info->HasKey(kRecordKey, 0)) return RERR(zrerr::kNotAvailable);
  const uint32_t size = info->GetValueSize(kRecordKey, 0);
  // The module reads fixed offsets below 360.
  if (size < kMinRecordBytes) return RERR(zrerr::kNotAvailable);
  // The new record is read into its own block and swapped in only on success, so a failed read
  // keeps the old one.
  std::unique_ptr<uint8_t[]> record(new (std::nothrow) uint8_t[size]);
  if (!record) return RERR(zrerr::kOutOfMemory);
  IPlavexError* err = info->GetValue(kRecordKey, info->GetValueType(kRecordKey, 0), size, record.get(), 0);
  if (err) return RADD(err);
  m_record = std::move(record);
  m_recordSize = size;
  // The camera's own entries are those of the new record.
  m_whiteBalanceSaved = false;
  // Back at mode 0, the next SetWhiteBalance reports a change only for another mode, and saves the
  // new record's entries first.
  m_whiteBalanceMode = 0;
  return nullptr;
}

IPlavexError* CProcessRawVendor1::FindAlternate(IZrEmbeddedImageFile* file) {
  uint32_t record[3] = {0, 0, 0};
  IPlavexError* err = file->GetEmbeddedImageCount(&record);
  if (err) return RADD(err);
  uint32_t found = 0;
  // Images are numbered from 1 up to the second value of the count record, which leaves 0 free to
  // mean none found.
  for (uint32_t n = 1; n <= record[1] && !found; ++n) {
    int32_t code = 0;
    if (IPlavexError* formatErr = file->GetEmbeddedImageFormat(n, &code)) {
      formatErr->Release();  // an image that cannot be described is not the one
      continue;
    }
    if (static_cast<uint32_t>(code) == plavex::kCsCompactMosaic) found = n;
  }
  if (!found) {
    // An alternate left from an earlier file must not outlive the switch to a file without one.
    m_useAlternate = false;
    if (m_alternate) m_alternate->Destroy();
    m_alternate = nullptr;
    return nullptr;
  }
  // An alternate that already exists is reused as the target of the decode.
  if (!m_alternate) {
    if ((err = m_manager->CreateImage(&m_alternate, IPlavexImage::kUsagePlain))) {
      m_alternate = nullptr;
      return RADD(err);
    }
  }
  err = file->DecodeEmbeddedImage(found, m_alternate);
  if (!err) err = CheckSource(m_alternate);
  if (err) {
    // An alternate that cannot be converted is not kept.
    m_useAlternate = false;
    m_alternate->Destroy();
    m_alternate = nullptr;
    return RADD(err);
  }
  return nullptr;
}

IPlavexError* CProcessRawVendor1::SetSource(IZrEmbeddedImageFile* file, IZrImageInfo* info, IPlavexImage* mosaic) {
  if (!file || !info || !info->HasKey(kCfaPatternKey, 0)) return RERR(zrerr::kNotAvailable);
  IPlavexError* err = file->Parse();
  if (err) return RADD(err);
  uint8_t pattern[sizeof kComplementaryPattern];
  // Type and size are checked before the read so that the value fills the eight-byte buffer
  // exactly.
  if (info->GetValueType(kCfaPatternKey, 0) != kZrTypeBytes ||
      info->GetValueSize(kCfaPatternKey, 0) != sizeof pattern) {
    return RERR(zrerr::kNotAvailable);
  }
  if ((err = info->GetValue(kCfaPatternKey, kZrTypeBytes, sizeof pattern, pattern, 0))) return RADD(err);
  if (std::memcmp(pattern, kComplementaryPattern, sizeof pattern) != 0) return RERR(zrerr::kNotAvailable);
  if ((err = CheckSource(mosaic))) return err;
  // This is the last step that can fail before binding, so record and mosaic change together. An
  // error from FindAlternate comes later, when both are already bound.
  if ((err = CopyRecord(info))) return err;
  // Binding the same mosaic again must not destroy it.
  if (m_mosaic && m_mosaic != mosaic && m_ownsMosaic) m_mosaic->Destroy();
  m_mosaic = mosaic;
  err = FindAlternate(file);
  // The picture is that of the new source now.
  MarkChanged(true);
  return err;
}

void CProcessRawVendor1::MarkChanged(bool notify) {
  // The flag is set before anyone is notified, so a destination that asks for tiles in response
  // gets a new conversion.
  m_dirty = true;
  if (!notify) return;
  IPlavexError* err = PlavexSendDataNotification(this, IPlavexDataDestination::kNotifyAll, nullptr);
  // The change has already taken place, so a failed notification is released instead of returned.
  if (err) err->Release();
  if (m_relay && (err = PlavexSendDataNotification(m_relay, IPlavexDataDestination::kNotifyAll, nullptr))) {
    err->Release();
  }
}

IPlavexError* CProcessRawVendor1::SetParameters(const unsigned long parameters[kParameterCount], bool notify) {
  if (!parameters) return RERR(zrerr::kBadArgument);
  if (std::memcmp(parameters, m_parameters, sizeof m_parameters) == 0) return nullptr;
  std::memcpy(m_parameters, parameters, sizeof m_parameters);
  MarkChanged(notify);
  return nullptr;
}

void CProcessRawVendor1::GetParameters(unsigned long parameters[kParameterCount]) const {
  if (parameters) std::memcpy(parameters, m_parameters, sizeof m_parameters);
}

IPlavexError* CProcessRawVendor1::SetWhiteBalance(long red, long blue, long mode, bool* changed) {
  // The lower limit of 1 keeps blue - 1 and red - 1 from going below zero. Mode 0 ignores both
  // values but they must still be in range.
  if (red <= 0 || blue <= 0 || red > static_cast<long>(kMaxEntry) || blue > static_cast<long>(kMaxEntry)) {
    return RERR(zrerr::kBadArgument);
  }
  if (!m_record || m_recordSize < kMinRecordBytes) return RERR(zrerr::kNotAvailable);
  uint8_t* record = m_record.get();
  // The camera's entries are saved once per record, before the first write; saving on later calls
  // would capture values written here.
  if (!m_whiteBalanceSaved) {
    for (uint32_t i = 0; i < 8; ++i) {
      m_savedWhiteBalance[i] = GetEntry(record, kBlueOffsets[i]);
      m_savedWhiteBalance[8 + i] = GetEntry(record, kRedOffsets[i]);
    }
    m_whiteBalanceSaved = true;
  }
  // Compared before m_whiteBalanceMode is updated below, otherwise it would report no change.
  if (changed) *changed = mode != m_whiteBalanceMode;
  uint8_t before[kMinRecordBytes];
  std::memcpy(before, record, sizeof before);
  for (uint32_t i = 0; i < 8; ++i) {
    if (mode == 0) {
      PutEntry(record, kBlueOffsets[i], m_savedWhiteBalance[i]);
      PutEntry(record, kRedOffsets[i], m_savedWhiteBalance[8 + i]);
    } else {
      // With red 300, blue 400 and mode 1, every pair first becomes 399 and 299, then the pair at
      // 332 and 334 becomes 400 and 300.
      PutEntry(record, kBlueOffsets[i], static_cast<uint32_t>(blue - 1));
      PutEntry(record, kRedOffsets[i], static_cast<uint32_t>(red - 1));
    }
  }
  if (mode == 1) {
    PutEntry(record, kModeOneBlue, static_cast<uint32_t>(blue));
    PutEntry(record, kModeOneRed, static_cast<uint32_t>(red));
  }
  m_whiteBalanceMode = mode;
  // The module develops with these entries: a record that changed makes
  // the picture stale even when the parameters stay.
  if (std::memcmp(before, record, sizeof before) != 0) MarkChanged(true);
  return nullptr;
}

void CProcessRawVendor1::SetProgress(IProgress* progress) {
  // Setting the same object again sends it a detach followed by an attach.
  if (m_progress) m_progress->Report(kNoticeDetached, reinterpret_cast<long>(this));
  if (progress) progress->Report(kNoticeAttached, reinterpret_cast<long>(this));
  m_progress = progress;
}

IPlavexError* CProcessRawVendor1::UseAlternateSource(bool use, bool notify) {
  // Without an alternate the request is dropped and still returns success; IsUsingAlternateSource
  // tells the outcome.
  if (use == m_useAlternate || !m_alternate) return nullptr;
  m_useAlternate = use;
  MarkChanged(notify);
  return nullptr;
}

IPlavexError* CProcessRawVendor1::GetOutputSize(long* width, long* height) {
  if (!width || !height) return RERR(zrerr::kBadArgument);
  const bool alternate = m_useAlternate;
  // GetWidth and GetHeight measure the current source, so the alternate is switched off while they
  // run and restored even after an error.
  m_useAlternate = false;
  IPlavexError* err = GetWidth(width);
  if (!err) err = GetHeight(height);
  m_useAlternate = alternate;
  return err;
}

// With no progress object the answer is 1, so the conversion goes on.
long CProcessRawVendor1::Notify(long done, long total) const { return m_progress ? m_progress->Report(done, total) : 1; }

// The user pointer must be the CProcessRawVendor1 itself, since the cast is unchecked.
int32_t SIGPROC_STDCALL CProcessRawVendor1::ProgressThunk(int32_t done, int32_t total, void* user) {
  const CProcessRawVendor1* self = static_cast<const CProcessRawVendor1*>(user);
  return self ? static_cast<int32_t>(self->Notify(done, total)) : 1;
}
