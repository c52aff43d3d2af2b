/*
 * Counts the live pipeline objects of the process, making the shared object and the named mutex
 * for the first and dropping both with the last. The variables are plain and unguarded, so calls
 * to Enter and Leave must be serialised from outside.
 */
#include "develop/pipeline/CZrPipelineState.h"

#include <new>

#include "develop/pipeline/CZrFileSavingUtilities.h"
#include "develop/pipeline/CZrPropertiesMutex.h"

namespace {

long s_nLiveCount = 0;
CZrFileSavingUtilities* s_pShared = nullptr;
bool s_bProfilePathsSetUp = false;

}  // namespace

bool CZrPipelineState::Enter() {
  if (s_nLiveCount == 0 && !s_pShared) {
    s_pShared = new (std::nothrow) CZrFileSavingUtilities();
    CZrPropertiesMutex::Create(CZrPropertiesMutex::kName);
  }
  ++s_nLiveCount;
  return s_pShared && s_pShared->Ready();
}

void CZrPipelineState::Leave() {
  // A surplus call is ignored, so the count stays at 0 or above.
  if (s_nLiveCount == 0) return;
  if (--s_nLiveCount == 0) {
    delete s_pShared;
    s_pShared = nullptr;
    s_bProfilePathsSetUp = false;
    CZrPropertiesMutex::Close();
  }
}

long CZrPipelineState::GetLiveCount() { return s_nLiveCount; }

CZrFileSavingUtilities* CZrPipelineState::GetShared() { return s_pShared; }

bool CZrPipelineState::ProfilePathsSetUp() { return s_bProfilePathsSetUp; }

void CZrPipelineState::SetProfilePathsSetUp(bool on) { s_bProfilePathsSetUp = on; }
