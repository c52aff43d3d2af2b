#include "filelib/CZrflSessionTable.h"

// Files are not opened yet: the open command answers "not supported", so
// the table stays empty.
CZrflSession* CZrflSessionTable::Find(int32_t) const { return nullptr; }

void CZrflSessionTable::DestroyAll() {}
