#include "devfilters/lens/CZrLensInformation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {

const uint8_t kStateId[16] = {0x06, 0xd7, 0x42, 0xa0, 0x9b, 0xed, 0x4a, 0x3e,
                              0xa0, 0x19, 0x77, 0x2a, 0x0a, 0x9a, 0x76, 0x9c};

// Table values move as bytes, their bits untouched (a double handed back
// through the x87 return register would have its signalling NaNs made
// quiet).
void LoadDouble(const uint8_t* p, double* out) {
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
  std::memcpy(out, &u, sizeof u);
}

void StoreDouble(const double* in, uint8_t* p) {
  uint64_t u;
  std::memcpy(&u, in, sizeof u);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Takes the lens lock by its spin rule for the life of the guard.
class CLensLockGuard {
 public:
  CLensLockGuard() { CZrLensInformation::LensLock().Acquire(); }
  ~CLensLockGuard() { CZrLensInformation::LensLock().Release(); }
};

}  // namespace

CZrLensInformation::CZrLensInformation() : m_modelId(0), m_pManager(nullptr) {}

CZrLensInformation::~CZrLensInformation() {
  m_pManager = nullptr;
  m_tables.clear();
  m_tables.shrink_to_fit();
  for (auto it = m_holders.rbegin(); it != m_holders.rend(); ++it) (*it)->Forget();
  m_holders.clear();
}

const uint8_t* CZrLensInformation::StateId() { return kStateId; }
const uint8_t* CZrLensInformation::GetStateID() const { return kStateId; }

int32_t CZrLensInformation::GetSize() { return Write(nullptr, 0); }

int32_t CZrLensInformation::Write(uint8_t* buffer, int32_t size) {
  // A buffer that reaches the first table entry needs the tables.
  if (buffer && size >= kHeaderSize + 8 && m_tables.empty()) return 0;
  CZrStateWriter w(buffer, size);
  w.Begin(kStateId, kVersion);
  w.U8(m_modelId);
  // Without tables nothing past the model id is written (see above): a
  // place is reserved only when it fits, which needs the tables.
  const double* t = m_tables.empty() ? nullptr : m_tables.data();
  for (int pair = 0; pair < 2; ++pair) {
    const double* a = t ? t + (2 * pair) * kEntries : nullptr;
    const double* b = t ? t + (2 * pair + 1) * kEntries : nullptr;
    for (int i = 0; i < kEntries; ++i) {
      if (uint8_t* p = w.Reserve(8)) StoreDouble(&a[i], p);
      if (uint8_t* p = w.Reserve(8)) StoreDouble(&b[i], p);
    }
  }
  w.Finish();
  return kRecordSize;
}

int32_t CZrLensInformation::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  if (!r.Begin(kStateId, &version)) return 0;
  // Only a whole version-2 record is taken; any other record of this id
  // leaves the object without tables (its model id kept).
  if (version != kVersion || size != kRecordSize) {
    m_tables.clear();
    m_tables.shrink_to_fit();
    return 0;
  }
  std::vector<double> tables;
  try {
    tables.resize(4 * kEntries);
  } catch (const std::bad_alloc&) {
    m_tables.clear();
    m_tables.shrink_to_fit();
    return 0;
  }
  r.SkipLength();
  uint8_t model = 0;
  r.U8(&model);
  for (int pair = 0; pair < 2; ++pair) {
    double* a = tables.data() + (2 * pair) * kEntries;
    double* b = tables.data() + (2 * pair + 1) * kEntries;
    for (int i = 0; i < kEntries; ++i) {
      const uint8_t* bytes = r.Bytes(16);
      LoadDouble(bytes, &a[i]);
      LoadDouble(bytes + 8, &b[i]);
    }
  }
  m_modelId = model;
  m_tables.swap(tables);
  return kRecordSize;
}

void CZrLensInformation::GetTables(double** t0, double** t1, double** t2, double** t3) const {
  double* t = m_tables.empty() ? nullptr : const_cast<double*>(m_tables.data());
  if (t0) *t0 = t ? t : nullptr;
  if (t1) *t1 = t ? t + kEntries : nullptr;
  if (t2) *t2 = t ? t + 2 * kEntries : nullptr;
  if (t3) *t3 = t ? t + 3 * kEntries : nullptr;
}

void CZrLensInformation::AddReferencedObjectPointer(Holder* holder) {
  CLensLockGuard guard;
  try {
    m_holders.push_back(holder);
  } catch (const std::bad_alloc&) {
    // The holder stays unregistered; the object forgets nothing it never had.
    holder->Forget();
    return;
  }
  if (m_pManager) m_pManager->OnReferenceChanged(this, GetReferenceCount());
}

void CZrLensInformation::RemoveReferencedObjectPointer(Holder* holder) {
  CLensLockGuard guard;
  auto it = std::find(m_holders.begin(), m_holders.end(), holder);
  if (it == m_holders.end()) return;
  m_holders.erase(it);
  const long remaining = GetReferenceCount();
  // The object may be gone after either branch; nothing of it is touched.
  if (m_pManager)
    m_pManager->OnReferenceChanged(this, remaining);
  else if (remaining <= GetReleaseThreshold())
    delete this;
}
