// The process-wide state of the lens data, built at load in this order: the
// lens lock, the release threshold and the lens cache. Static objects go in
// reverse order, so the cache (whose entries may still take the lock) is
// destroyed before the lock.
#include "devfilters/lens/CFisheyeFilter.h"

namespace {

Zr::CSyncCritical s_lensLock("CZrLensInformation", -1);
long s_releaseThreshold = 0;
CFisheyeFilter::CliManager s_lensCache(0);

}  // namespace

Zr::CSyncCritical& CZrLensInformation::LensLock() { return s_lensLock; }
long CZrLensInformation::GetReleaseThreshold() { return s_releaseThreshold; }
void CZrLensInformation::SetReleaseThreshold(long threshold) { s_releaseThreshold = threshold; }
CFisheyeFilter::CliManager& CFisheyeFilter::LensCache() { return s_lensCache; }
