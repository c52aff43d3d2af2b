#include "filelib/core/ZrStoreBlocks.h"

#include <new>

#include "filelib/core/CZrFileStream.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"

namespace {
IPlavexError* Fail(long source, long code) { return PLAVEX_NEW(source, 0, code); }

bool Resize(std::vector<uint8_t>* v, size_t n) {
  try {
    v->assign(n, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
}  // namespace

IPlavexError* ZrGetIptcBlock(CZrImageInfo* store, std::vector<uint8_t>* block, long source) {
  block->clear();
  if (!store || !store->HasKey(kZrKeyIptc, 0)) return nullptr;
  ZrInfoBlockRequest req = {kZrReqWholeBlock, 0, nullptr};
  IPlavexError* err = store->GetValue(kZrKeyIptc, kZrTypeIptc, sizeof req, &req, 0);
  if (err) return PLAVEX_ADD(source, err);
  if (req.length == 0) return nullptr;
  if (!Resize(block, req.length)) return Fail(source, zrerr::kOutOfMemory);
  req.data = block->data();
  if ((err = store->GetValue(kZrKeyIptc, kZrTypeIptc, sizeof req, &req, 0))) {
    block->clear();
    return PLAVEX_ADD(source, err);
  }
  return nullptr;
}

IPlavexError* ZrGetIccProfile(CZrImageInfo* store, std::vector<uint8_t>* profile, long source) {
  profile->clear();
  if (!store || !store->HasKey(kZrKeyIccProfile, 0)) return nullptr;
  const uint32_t type = store->GetValueType(kZrKeyIccProfile, 0);
  if (type == kZrTypeBytes) {
    const uint32_t size = store->GetValueSize(kZrKeyIccProfile, 0);
    if (size == 0) return nullptr;
    if (!Resize(profile, size)) return Fail(source, zrerr::kOutOfMemory);
    IPlavexError* err = store->GetValue(kZrKeyIccProfile, kZrTypeBytes, size, profile->data(), 0);
    if (err) profile->clear();
    return PLAVEX_ADD(source, err);
  }
  if (type != kZrTypeFileName) return Fail(source, zrerr::kNotAvailable);
  PlavexFile name;
  IPlavexError* err = store->GetValue(kZrKeyIccProfile, kZrTypeFileName, sizeof name, &name, 0);
  if (err) return PLAVEX_ADD(source, err);
  CZrFileStream* file = nullptr;
  if ((err = CZrFileStream::Create(&file))) return PLAVEX_ADD(source, err);
  uint32_t size = 0;
  if (!(err = file->SetFileName(&name)) && !(err = file->Open(IZrByteStream::kModeRead)) &&
      !(err = file->GetSize(&size))) {
    if (size > kZrMaxProfileFileSize) {
      err = Fail(source, zrerr::kBadArgument);
    } else if (size && !Resize(profile, size)) {
      err = Fail(source, zrerr::kOutOfMemory);
    } else if (size) {
      err = file->Read(profile->data(), size);
    }
  }
  IPlavexError* closeErr = file->Close();
  file->Release();
  if (closeErr) closeErr->Release();
  if (err) profile->clear();
  return PLAVEX_ADD(source, err);
}
