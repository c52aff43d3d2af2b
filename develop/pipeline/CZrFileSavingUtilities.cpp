/*
 * Creates the engine cache on construction and deletes it on destruction, and marks both tone
 * tables as not computed through entry 0 alone.
 */
#include "develop/pipeline/CZrFileSavingUtilities.h"

#include "develop/pipeline/ZrEngineCache.h"

CZrFileSavingUtilities::CZrFileSavingUtilities() : m_bEngineCache(CreateEngineCache()), m_square(), m_squareRoot() {
  m_square[0] = kNotComputed;
  m_squareRoot[0] = kNotComputed;
}

CZrFileSavingUtilities::~CZrFileSavingUtilities() { DeleteEngineCache(); }

IPlavexError* CZrFileSavingUtilities::PlavexFilterNotify(CPlavexFilterBase*, long, void*) { return nullptr; }
