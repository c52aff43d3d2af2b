/*
 * Connects the host's commands to the sessions. Opening creates a session, reserves its handle,
 * reads the source, registers the session and builds its property table, in that order; closing
 * prepares the session and removes it from the table. The remaining workers pass the parameter
 * block on to a session method, with the library's framework manager where that method takes one.
 */
#include "filelib/ZrflSessionCommands.h"

#include <memory>
#include <new>

#include "filelib/CZrflLibrary.h"
#include "filelib/CZrflSession.h"
#include "zrwin/zrabi.h"

namespace {

enum : uint32_t { kSourcePath1 = 1, kSourcePath2 = 2, kSourceMemory = 4 };
// A property id that no row has: the accessor the open path is handed to.
const int32_t kPathPropertyId = 16;

}  // namespace

ZrflResult ZrflOpenFile(CZrflLibrary& library, uint32_t* block) {
  std::unique_ptr<CZrflSession> session(new (std::nothrow) CZrflSession());
  if (!session) return kZrflOutOfMemory;
  // A null source is refused before a handle is reserved, so it uses up no number. Later failures
  // do, because the counter never goes back.
  void* source = ZrWordToPtr<void>(block[3]);
  if (!source) return kZrflBadParameter;
  uint32_t kind = block[2];
  // The handle is known while the file opens: the session's temporary
  // profiles are named by it.
  int32_t handle = library.GetSessions().ReserveHandle();
  session->SetHandle(handle);
  ZrflResult r = kZrflOk;
  if (kind == kSourcePath1 || kind == kSourcePath2) {
    r = session->OpenPath(library.GetManager(), static_cast<const char*>(source));
  } else if (kind == kSourceMemory) {
    r = session->OpenMemory(library.GetManager(), source, block[4]);
  }
  if (r != kZrflOk) {
    // Opening may already have written temporary profiles when it fails. They are deleted here;
    // the session itself, still owned by the local pointer, goes on return.
    session->GetProfiles().DeleteTempFiles();
    return r;
  }

  // Taken before the move, which empties the local pointer. From registration on, the table owns
  // the session, and this pointer is valid only until Remove.
  CZrflSession* opened = session.get();
  if ((r = library.GetSessions().Register(std::move(session), handle)) != kZrflOk) return r;
  // An open either succeeds with a live handle or leaves nothing behind.
  if ((r = opened->BuildPropertyTable()) != kZrflOk) {
    // The files must be deleted before Remove, which destroys the session the pointer refers to.
    opened->GetProfiles().DeleteTempFiles();
    library.GetSessions().Remove(handle);
    return r;
  }
  // The host gets the handle only after every step that can fail, so on an error word 1 is
  // unchanged.
  block[1] = static_cast<uint32_t>(handle);
  if (kind == kSourcePath1 || kind == kSourcePath2) {
    CZrPropertyAccessor* pathAccessor = opened->GetProperties().Find(kPathPropertyId);
    if (pathAccessor) pathAccessor->SetText(static_cast<const char*>(source));
  }
  return kZrflOk;
}

ZrflResult ZrflCloseFile(CZrflLibrary& library, CZrflSession& session, uint32_t*) {
  // Must run while the session is still in the table. Remove destroys it, so the session reference
  // must not be used after that call.
  session.PrepareClose();
  library.GetSessions().Remove(session.GetHandle());
  return kZrflOk;
}

ZrflResult ZrflHostTableSize(CZrflLibrary&, CZrflSession& session, uint32_t* block) {
  return session.GetHostTableSize(block);
}

ZrflResult ZrflHostTableCell(CZrflLibrary&, CZrflSession& session, uint32_t* block) {
  return session.GetHostTableCell(block);
}

ZrflResult ZrflPropertyIds(CZrflLibrary&, CZrflSession& session, uint32_t* block) {
  // Without an array the table answers the count alone.
  return session.ListPropertyIds(block);
}

ZrflResult ZrflPropertyValue(CZrflLibrary&, CZrflSession& session, uint32_t* block) {
  return session.GetProperty(block);
}

ZrflResult ZrflFileKind(CZrflLibrary&, CZrflSession& session, uint32_t* block) {
  return session.GetFileKind(block);
}

ZrflResult ZrflGetSettings(CZrflLibrary&, CZrflSession& session, uint32_t* block) {
  return session.GetSettings(block);
}

ZrflResult ZrflSetSettings(CZrflLibrary& library, CZrflSession& session, uint32_t* block) {
  return session.SetSettings(block, library.GetManager());
}

ZrflResult ZrflOutputGeometry(CZrflLibrary& library, CZrflSession& session, uint32_t* block) {
  return session.SetOutputGeometry(block, library.GetManager());
}

ZrflResult ZrflPrepareOutput(CZrflLibrary& library, CZrflSession& session, uint32_t* block) {
  return session.PrepareOutputImage(library.GetManager(), block);
}

ZrflResult ZrflMainImageInfo(CZrflLibrary& library, CZrflSession& session, uint32_t* block) {
  return session.GetImageInfo(library.GetManager(), block);
}

ZrflResult ZrflDecode(CZrflLibrary& library, CZrflSession& session, uint32_t* block) {
  // A result code, or the host callback's non-zero answer passed on as it is.
  return static_cast<ZrflResult>(session.DecodeImage(library.GetManager(), block, library.IsLargeMemory()));
}

ZrflResult ZrflEmbeddedCount(CZrflLibrary& library, CZrflSession& session, uint32_t* block) {
  return session.CountSubImages(library.GetManager(), block);
}

ZrflResult ZrflEmbeddedInfo(CZrflLibrary& library, CZrflSession& session, uint32_t* block) {
  return session.GetSubImageInfo(library.GetManager(), block);
}

// Unlike the other embedded-image workers, this one hands over no framework manager.
ZrflResult ZrflEmbeddedGeometry(CZrflLibrary&, CZrflSession& session, uint32_t* block) {
  return session.SetSubImageGeometry(block);
}

ZrflResult ZrflEmbeddedDecode(CZrflLibrary& library, CZrflSession& session, uint32_t* block) {
  return session.DecodeSubImage(library.GetManager(), block);
}
