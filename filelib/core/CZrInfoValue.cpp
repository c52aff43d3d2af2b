/*
 * Creates the value holders' own errors under one source id.
 */
#include "filelib/core/CZrInfoValue.h"
#include "framework/base/ZrSourceIds.h"


IPlavexError* CZrInfoValue::Fail(long code) { return PLAVEX_NEW(zrsrc::kValueHolder, 0, code); }
