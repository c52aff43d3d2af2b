/*
 * Holds a dust-map blob with its eight parameters and turns the blob into the process context that
 * GetProcess hands out. The blob arrives through AllocateBlob or Read; Prepare then loads it into
 * a map reader, runs a detector over that and builds the context from the detector, while
 * RestoreProcess makes a context from stored context bytes without needing a blob. Write and Read
 * share one byte layout, and Read takes over its result through the assignment operator. A
 * non-zero m_nSize goes with an allocated m_pBlob, which AllocateBlob and Reset keep true.
 */
#include "devfilters/dust/CZrDustRemoval.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "devfilters/dust/CDustDetector.h"
#include "devfilters/dust/CDustMapReader.h"
#include "devfilters/dust/CDustProcess.h"
#include "devfilters/dust/ZrDustErrors.h"

namespace {

// {F852757D-654C-460B-9D02-64665E45696B} in GUID memory order.
const uint8_t kId[16] = {0x7D, 0x75, 0x52, 0xF8, 0x4C, 0x65, 0x0B, 0x46,
                         0x9D, 0x02, 0x64, 0x66, 0x5E, 0x45, 0x69, 0x6B};

// Bytes of the stored form besides the blob.
const int64_t kFixedBytes = 37;
// Id 16, version 2, length 4 and blob size 4 precede the blob; the 11 parameter bytes behind it
// bring the total to 37.
const int64_t kBlobOffset = 26;

void Release(IPlavexError* err) {
  if (err) err->Release();
}

// Runs a step machine to its end, reporting each step's progress as
// base + done * span / total percent; a false answer aborts the machine and
// ends with a "Cancelled" error.
template <class Machine>
IPlavexError* RunMachine(Machine* machine, DustProgressProc callback, void* user, long base, long span,
                         bool* cancelled) {
  // Starting at 0 of 1 forces a first step; after that the machine's own numbers decide when it
  // ends.
  long done = 0, total = 1;
  while (done < total) {
    IPlavexError* err = machine->Step(&done, &total);
    if (err) return err;
    // With base 5 and span 95, step 1 of 4 reports 5 + 95 / 4 = 28. A total of 0 skips the
    // division, and the loop then ends.
    if (callback && total != 0 &&
        !callback(1, static_cast<long>(base + static_cast<int64_t>(done) * span / total), user)) {
      // The abort's own error is dropped because the "Cancelled" error is what the caller gets;
      // the flag tells it apart from a failed step.
      Release(machine->Abort());
      *cancelled = true;
      return IPlavexError::Add(nullptr, zrdust::kTag, __LINE__, "Cancelled");
    }
  }
  return nullptr;
}

}  // namespace

const uint8_t* CZrDustRemoval::StateId() { return kId; }
const uint8_t* CZrDustRemoval::GetStateID() const { return kId; }

CZrDustRemoval::CZrDustRemoval() : m_nSize(0) { Reset(); }

// Delegating first gives the assignment an initialised, empty record to reset.
CZrDustRemoval::CZrDustRemoval(const CZrDustRemoval& other) : CZrDustRemoval() { *this = other; }

CZrDustRemoval::~CZrDustRemoval() {}

void CZrDustRemoval::ResetParameters() {
  m_word1 = 1900;
  m_byte1 = 1;
  m_byte2 = 1;
  m_byte3 = 0;
  m_byte4 = 0;
  m_byte5 = 0;
  m_word2 = 0;
  m_word3 = 0;
}

void CZrDustRemoval::Reset() {
  m_nSize = 0;
  m_pBlob.reset();
  m_pProcess.reset();
  ResetParameters();
}

// Drops the old blob before checking the size, so a refusal or failed allocation leaves no blob.
// The new bytes are uninitialised and for the caller to fill; parameters and context stay as they
// are.
bool CZrDustRemoval::AllocateBlob(uint32_t size) {
  m_nSize = 0;
  m_pBlob.reset();
  // The stored form's size n + 37 must stay a 32-bit size.
  if (size == 0 || size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max() - kFixedBytes)) return false;
  m_pBlob.reset(new (std::nothrow) uint8_t[size]);
  if (m_pBlob) m_nSize = size;
  return m_pBlob != nullptr;
}

// Writes the fields that fit whole and returns the full size either way, so a null buffer just
// measures. With a 100-byte blob the parameters start at 126 and the result is 137.
int32_t CZrDustRemoval::Write(uint8_t* buffer, int32_t size) {
  const int64_t n = m_nSize;
  auto fits = [&](int64_t end) { return buffer != nullptr && size >= end; };
  int64_t pos = 0;
  if (fits(16)) {
    CopyStateBytes(kId, buffer, 16);
    pos = 16;
  }
  const uint16_t version = kVersion;
  if (fits(18)) {
    CopyStateField(&version, buffer + 16, 2);
    pos = 18;
  }
  const bool length = fits(22);
  if (fits(26)) {
    CopyStateField(&m_nSize, buffer + 22, 4);
    pos = 26;
  }
  if (n > 0 && fits(n + kBlobOffset)) {
    CopyStateBytes(m_pBlob.get(), buffer + kBlobOffset, static_cast<int32_t>(n));
    pos = n + kBlobOffset;
  }
  struct Field {
    const void* value;
    int width;
  } const fields[] = {{&m_word1, 2}, {&m_byte1, 1}, {&m_byte2, 1}, {&m_byte3, 1},
                      {&m_byte4, 1}, {&m_byte5, 1}, {&m_word2, 2}, {&m_word3, 2}};
  // Counted from n even if the blob was not written: a buffer too short for the blob is too short
  // for these as well.
  int64_t at = n + kBlobOffset;
  for (const Field& f : fields) {
    if (!fits(at + f.width)) break;
    CopyStateField(f.value, buffer + at, f.width);
    at += f.width;
    pos = at;
  }
  // The length field is filled in last, when something follows it.
  if (length && pos > 22) {
    // Here pos is the end of the last field written: for n = 100 a full write stores 137 - 18 =
    // 119, one that ends after the blob 126 - 18 = 108.
    const uint32_t distance = static_cast<uint32_t>(pos - 18);
    CopyStateField(&distance, buffer + 18, 4);
  }
  return static_cast<int32_t>(n + kFixedBytes);
}

// A refused id, version or blob size returns 0 with this record untouched. Otherwise the fields go
// into a temporary, whose assignment also drops the present context, since the temporary has none.
int32_t CZrDustRemoval::Read(const uint8_t* buffer, int32_t size) {
  if (size < 16 || !buffer) return 0;
  if (std::memcmp(buffer, kId, 16) != 0) return 0;
  uint16_t version = 0;
  // A buffer that ends before the version leaves it 0, which the next check refuses.
  if (size >= 18) CopyStateField(buffer + 16, &version, 2);
  if (version != kVersion) return 0;
  CZrDustRemoval temp;
  uint32_t n = 0;
  if (size >= 26) CopyStateField(buffer + 22, &n, 4);
  // A blob size whose record would not fit a 32-bit size is refused.
  if (static_cast<int64_t>(n) + kFixedBytes > std::numeric_limits<int32_t>::max()) return 0;
  // Parameters are read only behind a whole blob; those the buffer does not reach keep their
  // defaults.
  if (n > 0 && size >= static_cast<int64_t>(n) + kBlobOffset && temp.AllocateBlob(n)) {
    std::memcpy(temp.m_pBlob.get(), buffer + kBlobOffset, n);
    struct Field {
      void* value;
      int width;
    } const fields[] = {{&temp.m_word1, 2}, {&temp.m_byte1, 1}, {&temp.m_byte2, 1}, {&temp.m_byte3, 1},
                        {&temp.m_byte4, 1}, {&temp.m_byte5, 1}, {&temp.m_word2, 2}, {&temp.m_word3, 2}};
    int64_t at = static_cast<int64_t>(n) + kBlobOffset;
    for (const Field& f : fields) {
      if (size < at + f.width) break;
      CopyStateField(buffer + at, f.value, f.width);
      at += f.width;
    }
  }
  *this = temp;
  return static_cast<int32_t>(n + kFixedBytes);
}

// Parameters travel only with a blob: an empty source, or no memory for the blob, leaves this
// record at its defaults. A context is copied too, but if that fails the copy silently keeps the
// blob and parameters with a null context.
CZrDustRemoval& CZrDustRemoval::operator=(const CZrDustRemoval& other) {
  // Resetting first would free the very blob to be copied.
  if (this == &other) return *this;
  Reset();
  if (other.m_nSize == 0 || !other.m_pBlob) return *this;
  if (!AllocateBlob(other.m_nSize)) return *this;
  std::memcpy(m_pBlob.get(), other.m_pBlob.get(), m_nSize);
  m_word1 = other.m_word1;
  m_byte1 = other.m_byte1;
  m_byte2 = other.m_byte2;
  m_byte3 = other.m_byte3;
  m_byte4 = other.m_byte4;
  m_byte5 = other.m_byte5;
  m_word2 = other.m_word2;
  m_word3 = other.m_word3;
  const CFltDust::CDustProcess* source = other.m_pProcess.get();
  const long stored = source ? source->GetStoredSize() : 0;
  if (stored > 0) {
    // The copy's context is a twin rebuilt from the stored form.
    std::unique_ptr<CFltDust::CDustProcess> twin(new (std::nothrow) CFltDust::CDustProcess(source->GetManager()));
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(stored)]);
    if (twin && bytes) {
      IPlavexError* err = source->Store(static_cast<uint32_t>(stored), bytes.get());
      if (!err) err = twin->Restore(static_cast<uint32_t>(stored), bytes.get());
      if (err)
        err->Release();
      else
        m_pProcess = std::move(twin);
    }
  }
  return *this;
}

// Errors do not leave this method: they are released and reduced to a result code. The old context
// is gone once the arguments pass, whatever the outcome.
long CZrDustRemoval::Prepare(IPlavexManager* manager, const IPlavexDataSource* source, IZrImageInfo* info,
                             bool linearRequest, bool rawShot, DustProgressProc callback, void* user) {
  if (!manager || !info) return kMissingArgument;
  m_pProcess.reset();
  if (!m_pBlob || m_nSize == 0) return kBadDustMap;
  if (callback && !callback(0, 0, user)) return kCancelled;

  long result = kPrepared;
  bool cancelled = false;
  CFltDust::CDustMapReader reader(manager);
  IPlavexError* err = reader.Load(m_nSize, m_pBlob.get());
  if (err) {
    result = kBadDustMap;
  } else {
    CFltDust::CDustDetector detector(manager);
    err = detector.Begin(&reader, info);
    // The detector fills 0 to 5 percent of the progress, the context's own steps the remaining 95.
    if (!err) err = RunMachine(&detector, callback, user, 0, 5, &cancelled);
    if (!err) {
      m_pProcess.reset(new (std::nothrow) CFltDust::CDustProcess(manager));
      if (!m_pProcess) {
        err = DUST_FAIL(zrerr::kOutOfMemory);
        result = kNoMemory;
      }
    }
    if (!err) err = m_pProcess->Begin(&detector, source, rawShot, linearRequest);
    if (!err) err = RunMachine(m_pProcess.get(), callback, user, 5, 95, &cancelled);
  }
  // A cancelled run also carries an error, which would count as kStageError below if the result
  // were not set first.
  if (cancelled) result = kCancelled;
  if (err) {
    err->Release();
    if (result == kPrepared) result = kStageError;
  }
  // Reported after failure and cancellation too, with the answer ignored; the early returns above
  // skip it.
  if (callback) callback(2, 100, user);
  return result;
}

// Leaves the blob and parameters alone. The previous context is destroyed even when the new bytes
// are refused, and GetProcess then returns null.
long CZrDustRemoval::RestoreProcess(IPlavexManager* manager, const void* buffer, long size) {
  if (!manager || !buffer || size <= 0) return kMissingArgument;
  m_pProcess.reset(new (std::nothrow) CFltDust::CDustProcess(manager));
  if (!m_pProcess) return kNoMemory;
  IPlavexError* err = m_pProcess->Restore(static_cast<uint32_t>(size), buffer);
  if (err) {
    err->Release();
    m_pProcess.reset();
    return kBadStoredContext;
  }
  return kPrepared;
}
