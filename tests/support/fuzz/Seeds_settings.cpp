// Seeds of the development-settings container: the whole development, the
// empty record and a version-1 record.
#include "support/fuzz/FuzzSeedParts.h"

namespace zrfuzz {

SeedList Seeds_settings() { return SettingsRecords(); }

}  // namespace zrfuzz
