// Seeds of the ICC profile reader: matrix and table profiles of every kind.
#include "support/fuzz/FuzzSeedParts.h"

namespace zrfuzz {

SeedList Seeds_icc_profile() { return IccProfiles(); }

}  // namespace zrfuzz
