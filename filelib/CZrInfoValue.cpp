/*
 * Wraps a result code in a newly created framework error object.
 */
#include "filelib/CZrInfoValue.h"

#include "filelib/ZrflErrorCodes.h"

IPlavexError* CZrInfoValue::Fail(long code) { return PLAVEX_NEW(zrsrc::kHolder, 0, code); }
