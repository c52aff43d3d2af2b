// The process-wide cache of configured colour engines as the development
// pipeline uses it: made with the shared state of the pipeline objects,
// holding at most four idle engines, and asked for an engine by profile
// paths and bits.
#pragma once
#include "color/CPlavexFilterVRXEngine.h"

// Makes the cache singleton with an idle limit of 4 (when there is none);
// false without memory.
bool CreateEngineCache();
// Destroys the singleton when there is one (every engine it keeps with it).
void DeleteEngineCache();

// Puts the cache's engine for (source, bits in, destination, bits out) into
// holder; false when there is no cache or it reports an error (released).
bool AcquireColorEngine(CPlavexFilterVRXEngine::Holder* holder, const char* source, long bitsIn,
                        const char* destination, long bitsOut);
