/*
 * Stores image metadata as typed value holders, looked up by directory and key. Directory 0 takes
 * only keys of the key table, which fixes their holder class and type (DeclareKey); the other
 * directories take any key with an accepted TIFF type and keep it as a blob (CreateKey). A key has
 * to exist before SetValue, which never creates one, and the holder itself judges type and size.
 * CopyFrom works through the public interface of its source, so it also accepts another
 * implementation of IZrImageInfo.
 */
#include "filelib/core/CZrImageInfo.h"

#include <new>
#include <vector>

#include "filelib/core/CZrInfoBlobValue.h"
#include "filelib/core/CZrInfoDoubleValue.h"
#include "filelib/core/CZrInfoFileValue.h"
#include "filelib/core/CZrInfoIntValue.h"
#include "filelib/core/CZrInfoIptcValue.h"
#include "filelib/core/CZrInfoPrintImValue.h"
#include "filelib/core/CZrInfoRecordValue.h"
#include "filelib/core/CameraModelCode.h"
#include "filelib/core/ZrImageInfoBlock.h"
#include "filelib/core/ZrInfoKeyTable.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {

IPlavexError* StoreError(long code) { return PLAVEX_NEW(zrsrc::kStore, 0, code); }

// Null stands for a failed allocation and for a kind without a case; DeclareKey reports both as
// out of memory.
CZrInfoValue* MakeHolder(const ZrInfoKeyEntry& e) {
  switch (e.kind) {
    case ZrHolderKind::kInt: return new (std::nothrow) CZrInfoIntValue(e.key, e.type);
    case ZrHolderKind::kDouble: return new (std::nothrow) CZrInfoDoubleValue(e.key, e.type);
    case ZrHolderKind::kBlob: return new (std::nothrow) CZrInfoBlobValue(e.key, e.type);
    case ZrHolderKind::kFile: return new (std::nothrow) CZrInfoFileValue(e.key, e.type);
    case ZrHolderKind::kIptc: return new (std::nothrow) CZrInfoIptcValue(e.key, e.type);
    case ZrHolderKind::kPrintIm: return new (std::nothrow) CZrInfoPrintImValue(e.key, e.type);
    case ZrHolderKind::kRecord: return new (std::nothrow) CZrInfoRecordValue(e.key, e.type);
  }
  return nullptr;
}

// Codes 0, 6 and those from 11 up are turned down, which CreateKey reports as kKeyRefused.
bool IsStoredTiffType(uint32_t type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 10:
      return true;
    default:
      return false;
  }
}

// Copies a key whose value is passed through a record naming a length and a
// data pointer: the first Get asks the length, the second fills the scratch.
template <typename Record, typename Pointer>
IPlavexError* CopyRecordKey(const IZrImageInfo* source, IZrImageInfo* target, ZrInfoKeyType kt,
                            uint32_t dir, std::vector<uint8_t>* scratch, Record rec,
                            uint32_t Record::*length, Pointer Record::*data) {
  IPlavexError* err = source->GetValue(kt.key, kt.type, sizeof rec, &rec, dir);
  if (err) return PLAVEX_ADD(zrsrc::kStore, err);
  // An empty record is left out: the copy succeeds, but the key is not declared in the target.
  if (rec.*length == 0) return nullptr;
  if (scratch->size() < rec.*length) scratch->resize(rec.*length);
  // Taken after the resize, which may move the scratch. The scratch can be longer than this
  // record, so only the length field tells how many bytes count.
  rec.*data = scratch->data();
  if ((err = source->GetValue(kt.key, kt.type, sizeof rec, &rec, dir))) {
    return PLAVEX_ADD(zrsrc::kStore, err);
  }
  // The target is touched only after both reads have worked, so a source that fails to deliver
  // leaves no empty key behind.
  if ((err = target->DeclareKey(kt.key))) return PLAVEX_ADD(zrsrc::kStore, err);
  return PLAVEX_ADD(zrsrc::kStore, target->SetValue(kt.key, kt.type, sizeof rec, &rec, dir));
}

// Copies one key of directory dir from source to target, creating it there.
IPlavexError* CopyKey(const IZrImageInfo* source, IZrImageInfo* target, ZrInfoKeyType kt,
                      uint32_t dir, std::vector<uint8_t>* scratch) {
  // The special types are handled in directory 0 only; in the other directories this class keeps
  // plain blobs, which the size-based copy below covers.
  if (dir == 0 && (kt.type == kZrTypeIptc || kt.type == kZrTypePrintIm)) {
    ZrInfoBlockRequest req = {kZrReqWholeBlock, 0, nullptr};
    return CopyRecordKey(source, target, kt, dir, scratch, req, &ZrInfoBlockRequest::length,
                         &ZrInfoBlockRequest::data);
  }
  if (dir == 0 && kt.type == kZrTypeImageInfoBlock) {
    ZrImageInfoBlock rec = {};
    return CopyRecordKey(source, target, kt, dir, scratch, rec, &ZrImageInfoBlock::dataLength,
                         &ZrImageInfoBlock::data);
  }
  if (dir == 0 && kt.type == kZrTypeUserComment) {
    // A UserComment that was never set still has its open type, which no Set
    // takes: declaring the key is the whole copy.
    return PLAVEX_ADD(zrsrc::kStore, target->DeclareKey(kt.key));
  }
  uint32_t size = source->GetValueSize(kt.key, dir);
  // A file name's size leaves out its NUL, which the holder's Set needs.
  if (dir == 0 && kt.type == kZrTypeFileName) ++size;
  // The scratch only grows and is reused from key to key, so size, not the vector's length, must
  // be passed on.
  if (scratch->size() < size) scratch->resize(size);
  IPlavexError* err = source->GetValue(kt.key, kt.type, size, scratch->data(), dir);
  if (err) return PLAVEX_ADD(zrsrc::kStore, err);
  // The table supplies the type in directory 0; elsewhere the source's type has to be handed over
  // to create the key.
  err = dir == 0 ? target->DeclareKey(kt.key) : target->CreateKey(kt.key, kt.type, dir);
  if (err) return PLAVEX_ADD(zrsrc::kStore, err);
  return PLAVEX_ADD(zrsrc::kStore, target->SetValue(kt.key, kt.type, size, scratch->data(), dir));
}

}  // namespace

IPlavexError* CZrImageInfo::Create(CZrImageInfo** out) {
  if (!out) return StoreError(zrerr::kBadArgument);
  *out = new (std::nothrow) CZrImageInfo();
  if (!*out) return StoreError(zrerr::kOutOfMemory);
  return nullptr;
}

CZrImageInfo::~CZrImageInfo() { Clear(); }

// The object must come from new, as in Create, and must not be used after this call.
void CZrImageInfo::Release() { delete this; }

// The result still belongs to the directory and is valid until the key is removed or the store is
// cleared. An unknown directory number gives null just like a missing key, so callers need no
// range check of their own.
const CZrInfoValue* CZrImageInfo::Find(ZrInfoKey key, uint32_t dir) const {
  if (dir >= kDirectoryCount || !m_dirs[dir]) return nullptr;
  auto it = m_dirs[dir]->find(key);
  return it == m_dirs[dir]->end() ? nullptr : it->second.get();
}

uint32_t CZrImageInfo::GetCount(uint32_t dir) const {
  if (dir >= kDirectoryCount || !m_dirs[dir]) return 0;
  return static_cast<uint32_t>(m_dirs[dir]->size());
}

IPlavexError* CZrImageInfo::EnumerateKeys(ZrInfoKeyType* pairs, uint32_t count, uint32_t dir) const {
  if (dir >= kDirectoryCount) return StoreError(zrerr::kBadArgument);
  if (!m_dirs[dir]) return StoreError(zrerr::kNotFound);
  // The count must match exactly, so ask GetCount first and change no keys in between. A directory
  // emptied by RemoveKey still exists and succeeds with count 0, while one never created gives
  // kNotFound.
  if (count != m_dirs[dir]->size() || (count && !pairs)) return StoreError(zrerr::kBadArgument);
  for (const auto& kv : *m_dirs[dir]) {
    pairs->key = kv.first;
    pairs->type = kv.second->GetType();
    ++pairs;
  }
  return nullptr;
}

uint32_t CZrImageInfo::GetValueType(ZrInfoKey key, uint32_t dir) const {
  const CZrInfoValue* v = Find(key, dir);
  return v ? v->GetType() : 0;
}

uint32_t CZrImageInfo::GetValueSize(ZrInfoKey key, uint32_t dir) const {
  const CZrInfoValue* v = Find(key, dir);
  // 0 can also be the size of an existing value; HasKey tells the two apart.
  return v ? v->GetSize() : 0;
}

IPlavexError* CZrImageInfo::GetValue(ZrInfoKey key, uint32_t type, uint32_t size, void* buffer,
                                     uint32_t dir) const {
  const CZrInfoValue* v = Find(key, dir);
  if (!v) return StoreError(zrerr::kNotFound);
  if (size && !buffer) return StoreError(zrerr::kBadArgument);
  return v->Get(type, size, buffer);
}

IPlavexError* CZrImageInfo::SetValue(ZrInfoKey key, uint32_t type, uint32_t size, const void* data,
                                     uint32_t dir) {
  // Find is const so that the reading methods can share it; the cast is valid because this method
  // is not const.
  CZrInfoValue* v = const_cast<CZrInfoValue*>(Find(key, dir));
  if (!v) return StoreError(zrerr::kNotFound);
  if (size && !data) return StoreError(zrerr::kBadArgument);
  return v->Set(type, size, data);
}

// Callers have checked dir and that the key is absent: emplace would keep an existing entry and
// drop the new holder. Ownership passes in with the pointer, so the holder is also freed when
// memory runs out.
IPlavexError* CZrImageInfo::Insert(uint32_t dir, std::unique_ptr<CZrInfoValue> holder) {
  try {
    if (!m_dirs[dir]) m_dirs[dir].reset(new Directory());
    uint32_t key = holder->GetKey();
    m_dirs[dir]->emplace(key, std::move(holder));
  } catch (const std::bad_alloc&) {
    return StoreError(zrerr::kOutOfMemory);
  }
  return nullptr;
}

IPlavexError* CZrImageInfo::DeclareKey(ZrInfoKey key) {
  // Declaring a key again is harmless: it succeeds and the present value stays, so callers need
  // not ask HasKey first.
  if (Find(key, 0)) return nullptr;
  const ZrInfoKeyEntry* entry = FindInfoKey(key);
  if (!entry) return StoreError(zrerr::kKeyRefused);
  std::unique_ptr<CZrInfoValue> holder(MakeHolder(*entry));
  if (!holder) return StoreError(zrerr::kOutOfMemory);
  return Insert(0, std::move(holder));
}

IPlavexError* CZrImageInfo::CreateKey(ZrInfoKey key, uint32_t tiffType, uint32_t dir) {
  // Directory 0 is closed to this method because its holders must come from the key table.
  if (dir == 0 || dir >= kDirectoryCount) return StoreError(zrerr::kBadArgument);
  // An existing key keeps its type and value, whatever tiffType asks for.
  if (Find(key, dir)) return nullptr;
  if (!IsStoredTiffType(tiffType)) return StoreError(zrerr::kKeyRefused);
  std::unique_ptr<CZrInfoValue> holder(new (std::nothrow) CZrInfoBlobValue(key, tiffType));
  if (!holder) return StoreError(zrerr::kOutOfMemory);
  return Insert(dir, std::move(holder));
}

IPlavexError* CZrImageInfo::RemoveKey(ZrInfoKey key, uint32_t dir) {
  // Removing an absent key counts as success.
  if (dir < kDirectoryCount && m_dirs[dir]) m_dirs[dir]->erase(key);
  return nullptr;
}

bool CZrImageInfo::HasKey(ZrInfoKey key, uint32_t dir) const { return Find(key, dir) != nullptr; }

// Merges into what is already here: keys that the source lacks stay, and shared keys take the
// source's value. An error ends the copy at once and keeps the keys copied so far; call Clear
// first for an exact copy.
IPlavexError* CZrImageInfo::CopyFrom(const IZrImageInfo* source) {
  if (!source) return StoreError(zrerr::kBadArgument);
  if (source == this) return nullptr;
  try {
    // Starting with 8 bytes gives data() a usable address even when the first value has size 0.
    std::vector<uint8_t> scratch(8);
    for (uint32_t dir = 0; dir < kDirectoryCount; ++dir) {
      uint32_t count = source->GetCount(dir);
      // Skipping here also avoids the kNotFound that EnumerateKeys returns for a directory never
      // created.
      if (count == 0) continue;
      std::vector<ZrInfoKeyType> keys(count);
      IPlavexError* err = source->EnumerateKeys(keys.data(), count, dir);
      if (err) return PLAVEX_ADD(zrsrc::kStore, err);
      for (const ZrInfoKeyType& kt : keys) {
        if ((err = CopyKey(source, this, kt, dir, &scratch))) return err;
      }
    }
  } catch (const std::bad_alloc&) {
    // Also catches the scratch resizes inside CopyKey and CopyRecordKey, which have no handler of
    // their own.
    return StoreError(zrerr::kOutOfMemory);
  }
  return nullptr;
}

IPlavexError* CZrImageInfo::Clear() {
  // The directories themselves go, not just their keys; Insert creates them anew when needed.
  for (auto& d : m_dirs) d.reset();
  return nullptr;
}

IPlavexError* CZrImageInfo::GetCameraModelCode(uint32_t* code) const {
  if (!code) return StoreError(zrerr::kBadArgument);
  *code = CameraModelCode(this);
  return nullptr;
}
