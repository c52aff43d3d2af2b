#include "filelib/core/CZrInfoValue.h"

#include "filelib/core/ZrflErrorCodes.h"

IPlavexError* CZrInfoValue::Fail(long code) { return PLAVEX_NEW(zrsrc::kHolder, 0, code); }
