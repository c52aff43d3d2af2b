// Mapping of framework error codes onto the entry's result codes.
#pragma once
#include "filelib/core/ZrflResult.h"
#include "plavex/PlavexError.h"

// The result code of a framework code. A code that maps to success does so
// only in domain 0; in any other domain it is a general failure.
ZrflResult MapPlavexError(long code, long domain = IPlavexError::kDomainFramework);
// The result code of an error chain: 0 for none. A text-only error (code 0)
// is a failure and gives 8.
ZrflResult MapPlavexErrorChain(const IPlavexError* chain);
// Releases the chain the holder holds, if any, and clears the holder.
void ReleaseError(IPlavexError** holder);
// Maps the holder's chain, releases it and clears the holder.
ZrflResult TakeMappedError(IPlavexError** holder);
