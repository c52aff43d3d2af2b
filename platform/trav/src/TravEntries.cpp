// The library's C entries: loading, objects and the run protocol.
#include <new>

#include "TravObject.h"

namespace {

long s_loads = 0;

// The magic word is read through the handle itself, so a handle that is not null must point to
// readable memory; a mismatch is treated like null.
trav::Object* ObjectOf(void* handle) {
  trav::Object* o = static_cast<trav::Object*>(handle);
  return o && o->magic == trav::Object::kMagic ? o : nullptr;
}

// Hands out the text itself and not a copy, so it must be a static string that the caller does not
// free.
long Message(void** errorOut, const char* text) {
  if (errorOut) *errorOut = const_cast<char*>(text);
  return trav::kMessage;
}

}  // namespace

namespace trav {

// Passes the same figure as minimum and as requested amount, so a run gets all its memory or does
// not start. The size arrives in 64 bits so that a total beyond 32 bits is refused before the cast
// could cut it.
long RequestGrant(Object& o, uint64_t bytes, void** errorOut) {
  if (bytes > 0xFFFFFFFFull) return Message(errorOut, "image too large for the library's memory");
  uint32_t granted = 0;
  if (void* err = o.setup.memoryLimit(static_cast<uint32_t>(bytes), static_cast<uint32_t>(bytes), 0, &granted)) {
    *errorOut = err;
    return kCallbackFailed;
  }
  // A larger grant is kept whole and becomes the ceiling that Memory::Allocate enforces.
  if (granted < bytes) return Message(errorOut, "memory grant below the minimum");
  o.memory.SetGrant(granted);
  return kOk;
}

// Free skips empty buffers, so this may be called repeatedly and with nothing allocated. Setting
// statRowCached to -1 makes the next render run read its statistics rows again instead of relying
// on a released buffer.
void FreeRun(Object& o) {
  Buffer* all[] = {&o.logTable, &o.expTable, &o.planes, &o.sums, &o.row, &o.ring, &o.out, &o.statRows, &o.columns};
  for (Buffer* b : all) o.memory.Free(*b);
  o.position = o.total = 0;
  o.statRowCached = -1;
}

}  // namespace trav

extern "C" {

long TRAVLoad(void) {
  ++s_loads;
  return trav::kOk;
}

void TRAVUnload(void) {
  if (s_loads > 0) --s_loads;
}

long TRAVGetLoadCount(void) { return s_loads; }

void* TRAVNew(long type, long, long) {
  if (s_loads <= 0 || type < trav::kMinType || type > trav::kMaxType) return nullptr;
  trav::Object* o = new (std::nothrow) trav::Object;
  if (o) o->type = type;
  return o;
}

// The buffers go back through the caller's free callback first, since deleting the object does not
// release them.
void TRAVDelete(void* handle) {
  trav::Object* o = ObjectOf(handle);
  if (!o) return;
  trav::FreeRun(*o);
  o->magic = 0;
  delete o;
}

long TRAVInit(void* handle, const void* setup, void* result, void** errorOut) {
  trav::Object* o = ObjectOf(handle);
  if (!o || !errorOut) return trav::kBadArgument;
  *errorOut = nullptr;
  // A run that is under way or complete must first pass through TRAVEnd or TRAVAbort; an idle,
  // initialised or ready object may be set up anew.
  if (o->state == trav::Object::kRunning || o->state == trav::Object::kComplete) return trav::kOutOfOrder;
  const char* message = nullptr;
  trav::Setup s;
  // Parsed into a local, so a refused record leaves the object's earlier set-up and state as they
  // were.
  if (!trav::ReadSetup(static_cast<const uint8_t*>(setup), &s, &message)) return Message(errorOut, message);
  // Comes before Bind replaces the callbacks, because memory has to return through the free
  // callback that belongs to its allocator.
  trav::FreeRun(*o);
  o->setup = s;
  o->memory.Bind(s.allocate, s.free);
  // Idle until the run's own Init succeeds, so a failure there cannot leave an earlier ready state
  // paired with the new set-up.
  o->state = trav::Object::kIdle;
  const long status = s.render ? trav::InitRender(*o, errorOut)
                               : trav::InitStatistics(*o, static_cast<uint8_t*>(result), errorOut);
  if (status != trav::kOk) return status;
  o->state = s.render ? trav::Object::kReady : trav::Object::kInitialised;
  return trav::kOk;
}

long TRAVSetStatisticsImageInfo(void* handle, const void* block) {
  trav::Object* o = ObjectOf(handle);
  if (!o || !block) return trav::kBadArgument;
  if (o->state != trav::Object::kInitialised || o->setup.render) return trav::kOutOfOrder;
  trav::Block b;
  const char* message = nullptr;
  // The block must have exactly the size that InitStatistics reported and cover its whole image.
  if (!trav::ReadBlock(static_cast<const uint8_t*>(block), trav::kModeStatistics, &b, &message) ||
      b.width != o->statsWidth || b.height != o->statsHeight || b.left != 0 || b.top != 0 ||
      b.right != long(b.width) || b.bottom != long(b.height))
    return trav::kBadArgument;
  o->statsRecord = b.record;
  o->state = trav::Object::kReady;
  return trav::kOk;
}

long TRAVBegin(void* handle, void** errorOut) {
  trav::Object* o = ObjectOf(handle);
  if (!o || !errorOut) return trav::kBadArgument;
  *errorOut = nullptr;
  if (o->state != trav::Object::kReady) return trav::kOutOfOrder;
  const long status = o->setup.render ? trav::BeginRender(*o, errorOut) : trav::BeginStatistics(*o, errorOut);
  // A failed Begin gives back what it had allocated; the state stays ready, so Begin can be called
  // again.
  if (status != trav::kOk) {
    trav::FreeRun(*o);
    return status;
  }
  o->state = trav::Object::kRunning;
  return trav::kOk;
}

long TRAVProcess(void* handle, long steps, long* progress, void** errorOut) {
  trav::Object* o = ObjectOf(handle);
  if (!o || !errorOut) return trav::kBadArgument;
  *errorOut = nullptr;
  if (o->state == trav::Object::kComplete) {
    if (progress) *progress = 100;
    return trav::kOk;
  }
  if (o->state != trav::Object::kRunning) return trav::kOutOfOrder;
  if (steps < 1) steps = 1;
  const long status = o->setup.render ? trav::ProcessRender(*o, steps, errorOut)
                                      : trav::ProcessStatistics(*o, steps, errorOut);
  if (o->position >= o->total) o->state = trav::Object::kComplete;
  // Rounds down: 199 of 200 gives 99, so 100 appears only once position reaches total.
  if (progress) *progress = o->total > 0 ? static_cast<long>(int64_t(o->position) * 100 / o->total) : 100;
  return status;
}

long TRAVComplete(void* handle) {
  trav::Object* o = ObjectOf(handle);
  return o && o->state == trav::Object::kComplete ? 1 : 0;
}

long TRAVEnd(void* handle, void** errorOut) {
  trav::Object* o = ObjectOf(handle);
  if (!o || !errorOut) return trav::kBadArgument;
  *errorOut = nullptr;
  if (o->state != trav::Object::kComplete) return trav::kOutOfOrder;
  trav::FreeRun(*o);
  o->state = trav::Object::kIdle;
  return trav::kOk;
}

long TRAVAbort(void* handle, void** errorOut) {
  trav::Object* o = ObjectOf(handle);
  if (!o || !errorOut) return trav::kBadArgument;
  *errorOut = nullptr;
  trav::FreeRun(*o);
  o->state = trav::Object::kIdle;
  return trav::kOk;
}

}  // extern "C"
