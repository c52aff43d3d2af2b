/*
 * Keeps no pointer of its own: creation, deletion and lookup all go through GetInstance, so
 * engines can be had only between CreateEngineCache and DeleteEngineCache.
 */
#include "develop/pipeline/ZrEngineCache.h"

#include <new>

#include "color/CVRXEngMgr.h"

namespace {

const long kIdleLimit = 4;

}  // namespace

bool CreateEngineCache() {
  if (CVRXEngMgr::GetInstance()) return true;
  CVRXEngMgr* cache = new (std::nothrow) CVRXEngMgr(0);
  if (!cache) return false;
  cache->SetIdleLimit(kIdleLimit);
  return true;
}

void DeleteEngineCache() { delete CVRXEngMgr::GetInstance(); }

bool AcquireColorEngine(CPlavexFilterVRXEngine::Holder* holder, const char* source, long bitsIn,
                        const char* destination, long bitsOut) {
  CVRXEngMgr* cache = CVRXEngMgr::GetInstance();
  if (!cache || !holder || !source || !destination) return false;
  PlavexFile from, to;
  if (!from.Set(source) || !to.Set(destination)) return false;
  IPlavexError* err = cache->GetEngine(from, to, bitsIn, bitsOut, holder);
  // A null error alone is not success; the holder must really have received an engine, or callers
  // would go on with an empty one.
  if (!err) return holder->Get() != nullptr;
  err->Release();
  return false;
}
