// Workers of the commands that open, close, read and set up files
// (3, 4, 5, 23, 65, 66, 81, 82, 273 and 279).
#pragma once
#include <cstdint>

#include "filelib/core/ZrflResult.h"

class CZrflLibrary;
class CZrflSession;

// Command 3: words 1 handle (out), 2 source kind (1 or 2 a path, 4 a memory
// block), 3 the path or block, 4 the block's size.
ZrflResult ZrflOpenFile(CZrflLibrary& library, uint32_t* block);
// Command 4.
ZrflResult ZrflCloseFile(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
// Commands 5, 23, 279 and 273.
ZrflResult ZrflFileKind(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
ZrflResult ZrflGetSettings(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
ZrflResult ZrflSetSettings(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
ZrflResult ZrflOutputGeometry(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
// Commands 65 and 66 (word 0 checked by the dispatcher).
ZrflResult ZrflHostTableSize(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
ZrflResult ZrflHostTableCell(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
// Commands 81 and 82.
ZrflResult ZrflPropertyIds(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
ZrflResult ZrflPropertyValue(CZrflLibrary& library, CZrflSession& session, uint32_t* block);

// Main-image output: 17, 49, 18.
ZrflResult ZrflPrepareOutput(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
ZrflResult ZrflMainImageInfo(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
ZrflResult ZrflDecode(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
// Embedded images: 37, 33, 289, 34.
ZrflResult ZrflEmbeddedCount(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
ZrflResult ZrflEmbeddedInfo(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
ZrflResult ZrflEmbeddedGeometry(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
ZrflResult ZrflEmbeddedDecode(CZrflLibrary& library, CZrflSession& session, uint32_t* block);
