// Helpers of the framework tests: result checks and test sources,
// destinations and filters written on the framework's interfaces.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"

namespace plavextest {

// Releases err and reports it as a failure when it is not null.
inline ::testing::AssertionResult Ok(IPlavexError* err) {
  // The framework reports success as a null error, so there is nothing to release on this path.
  if (!err) return ::testing::AssertionSuccess();
  ::testing::AssertionResult r = ::testing::AssertionFailure()
                                 << "error domain " << err->GetDomain() << " code " << err->GetCode()
                                 << " text \"" << err->GetText() << "\"";
  // Comes after the message is built, because domain, code and text are read from err.
  err->Release();
  return r;
}

// Releases err and checks that it is an error of code in domain 0.
inline ::testing::AssertionResult Fails(IPlavexError* err, long code) {
  if (!err) return ::testing::AssertionFailure() << "succeeded; expected code " << code;
  // Both values are copied out first, since err may not be touched after its release.
  long got = err->GetCode(), domain = err->GetDomain();
  err->Release();
  if (got != code || domain != 0)
    return ::testing::AssertionFailure() << "code " << got << " domain " << domain << "; expected "
                                         << code;
  return ::testing::AssertionSuccess();
}

// A source with a fixed geometry and no tiles, recording the graph's calls.
class TestSource : public IPlavexDataSource {
 public:
  // log is borrowed and must outlive the source. Several sources and destinations can share one
  // log, which then shows the order of calls across all of them; null turns logging off.
  TestSource(std::string name, std::vector<std::string>* log, long width = 10, long height = 10)
      : m_name(std::move(name)), m_log(log), m_width(width), m_height(height) {}

  // Tests set these flags to make the matching check fail. The calls that report a finished
  // change, such as PlavexAddedDataDestination, ignore them.
  bool refuseAdd = false;
  bool refuseRemove = false;

  IPlavexError* PlavexAddDataDestinationCheck(IPlavexDataDestination*) override {
    // Logged before the flag is looked at, so a refused check still appears in the log.
    Log("AddDestinationCheck");
    return refuseAdd ? IPlavexError::Add(nullptr, 1, __LINE__, 0, 1007) : nullptr;
  }
  IPlavexError* PlavexRemoveDataDestinationCheck(IPlavexDataDestination*) override {
    Log("RemoveDestinationCheck");
    return refuseRemove ? IPlavexError::Add(nullptr, 1, __LINE__, 0, 1007) : nullptr;
  }
  IPlavexError* PlavexAddedDataDestination(IPlavexDataDestination*) override {
    Log("AddedDestination");
    return nullptr;
  }
  IPlavexError* PlavexRemovedDataDestination(IPlavexDataDestination*) override {
    Log("RemovedDestination");
    return nullptr;
  }
  IPlavexError* GetWidth(long* w) const override { return Put(w, m_width); }
  IPlavexError* GetHeight(long* h) const override { return Put(h, m_height); }
  IPlavexError* GetColorSpace(long* cs) const override { return Put(cs, plavex::kCsGrey8); }
  IPlavexError* GetResolution(double* r) const override {
    *r = 72.0;
    return nullptr;
  }
  IPlavexError* GetFlip(bool* f) const override {
    *f = false;
    return nullptr;
  }
  IPlavexError* GetRotation(double* r) const override {
    *r = 0.0;
    return nullptr;
  }
  // A tile size is reported although TileExists always answers false and all tile calls fail, so
  // this source suits tests of links and geometry, not of pixels.
  IPlavexError* GetTileSize(long* t) const override { return Put(t, 16); }
  IPlavexError* GetPalette(PlavexPalette* p) const override {
    p->count = 0;
    return nullptr;
  }
  IPlavexError* TileExists(const IPlavexTileID&, bool* e) const override {
    *e = false;
    return nullptr;
  }
  IPlavexError* TileExists(long, long, bool* e) const override {
    *e = false;
    return nullptr;
  }
  IPlavexError* GetTile(const IPlavexTileID&, IPlavexTile**) const override { return No(); }
  IPlavexError* GetTile(long, long, IPlavexTile**) const override { return No(); }
  IPlavexError* LockTile(void**, PlavexRect*, PlavexRect*, long*, const IPlavexTileGrid*, long,
                         long, BITMAPINFOHEADER**) const override {
    return No();
  }
  IPlavexError* LockTile(void**, const IPlavexTileID&, BITMAPINFOHEADER**) const override {
    return No();
  }
  IPlavexError* LockTile(void**, long, long, BITMAPINFOHEADER**) const override { return No(); }
  IPlavexError* UnlockTile(const IPlavexTileGrid*, long, long) const override { return No(); }
  IPlavexError* UnlockTile(const IPlavexTileID&) const override { return No(); }
  IPlavexError* UnlockTile(long, long) const override { return No(); }
  IPlavexError* MapRect(IPlavexTileGrid**, const PlavexRect&) const override { return No(); }

 private:
  void Log(const char* what) {
    // Entries have the form name:call, so a source named a logs a:AddedDestination.
    if (m_log) m_log->push_back(m_name + ":" + what);
  }
  // Shared by the getters of long values: a null output pointer gives error 1014 and does not
  // crash. The getters of other types write without this check.
  static IPlavexError* Put(long* out, long v) {
    if (!out) return IPlavexError::Add(nullptr, 1, __LINE__, 0, 1014);
    *out = v;
    return nullptr;
  }
  // The one answer of all calls that would need a tile or a grid. Their output arguments are left
  // untouched.
  static IPlavexError* No() { return IPlavexError::Add(nullptr, 1, __LINE__, 0, 1007); }

  std::string m_name;
  std::vector<std::string>* m_log;
  long m_width;
  long m_height;
};

// One notification as a destination received it.
struct Received {
  // The receiver's name, needed because several destinations may write into one vector.
  std::string destination;
  // The pointers are stored as they arrived, and nothing they point to is copied. Compare them,
  // but follow them only while the sender keeps the objects alive.
  const IPlavexDataSource* source;
  long code;
  void* data;
};

// A destination recording the graph's calls and the notifications it gets.
class TestDestination : public IPlavexDataDestination {
 public:
  // log and received are both borrowed and may each be null: the first gets every call as text,
  // the second only notifications with their arguments.
  TestDestination(std::string name, std::vector<std::string>* log,
                  std::vector<Received>* received = nullptr)
      : m_name(std::move(name)), m_log(log), m_received(received) {}

  // The four flags act at different stages: the refuse flags stop a change at its check, failAdded
  // reports an error after the check has passed, and failNotify fails the delivery of a
  // notification.
  bool refuseAdd = false;
  bool refuseRemove = false;
  bool failAdded = false;
  bool failNotify = false;

  IPlavexError* PlavexNotify(const IPlavexDataSource* source, long code, void* data) override {
    Log("Notify " + std::to_string(code));
    // Recorded before the result is chosen, so a destination that fails still shows that the
    // notification reached it.
    if (m_received) m_received->push_back(Received{m_name, source, code, data});
    return failNotify ? IPlavexError::Add(nullptr, 2, __LINE__, 0, 1003) : nullptr;
  }
  IPlavexError* PlavexAddDataSourceCheck(const IPlavexDataSource*) override {
    Log("AddSourceCheck");
    return refuseAdd ? IPlavexError::Add(nullptr, 2, __LINE__, 0, 1010) : nullptr;
  }
  IPlavexError* PlavexRemoveDataSourceCheck(const IPlavexDataSource*) override {
    Log("RemoveSourceCheck");
    return refuseRemove ? IPlavexError::Add(nullptr, 2, __LINE__, 0, 1010) : nullptr;
  }
  IPlavexError* PlavexAddedDataSource(const IPlavexDataSource*) override {
    Log("AddedSource");
    // Lets a test fail the second step of a connection: the check has accepted the source and the
    // error comes only now.
    return failAdded ? IPlavexError::Add(nullptr, 2, __LINE__, 0, 1005) : nullptr;
  }
  IPlavexError* PlavexRemovedDataSource(const IPlavexDataSource*) override {
    Log("RemovedSource");
    return nullptr;
  }

 private:
  void Log(const std::string& what) {
    if (m_log) m_log->push_back(m_name + ":" + what);
  }
  std::string m_name;
  std::vector<std::string>* m_log;
  std::vector<Received>* m_received;
};

// A filter that shows its first source with its width widened by a fixed
// amount, forwards tiles unchanged, and passes every notification on.
#define FORWARD(call)                        \
  const IPlavexDataSource* s = Source(); \
  if (!s) return NoSource();             \
  return s->call

// A filter stands in the graph both as a destination of its source and as a source for what
// follows. Questions about geometry and tiles go up to the source, and notifications go down
// through PlavexNotify.
class TestFilter : public IPlavexFilter {
 public:
  TestFilter(long code, long addWidth, std::vector<Received>* received = nullptr)
      : m_code(code), m_addWidth(addWidth), m_received(received) {}

  const IPlavexDataSource* Source() const {
    // Looked up anew on each call, so connecting or disconnecting takes effect at once; callers
    // have to handle null. The cast picks the destination side of the filter, whose sources are
    // wanted here.
    return PlavexGetDataSource(static_cast<const IPlavexDataDestination*>(this), 0);
  }

  IPlavexError* GetWidth(long* w) const override {
    const IPlavexDataSource* s = Source();
    if (!s) return NoSource();
    // An error from the source goes straight back to the caller, before w is used: with a
    // TestSource, a null w ends here and is never dereferenced. Otherwise a width of 10 with 5
    // added reads as 15.
    if (IPlavexError* e = s->GetWidth(w)) return e;
    *w += m_addWidth;
    return nullptr;
  }
  // FORWARD declares a local variable and returns, so it has to be the whole body of a method.
  IPlavexError* GetHeight(long* h) const override { FORWARD(GetHeight(h)); }
  IPlavexError* GetColorSpace(long* cs) const override { FORWARD(GetColorSpace(cs)); }
  IPlavexError* GetResolution(double* r) const override { FORWARD(GetResolution(r)); }
  IPlavexError* GetFlip(bool* f) const override { FORWARD(GetFlip(f)); }
  IPlavexError* GetRotation(double* r) const override { FORWARD(GetRotation(r)); }
  IPlavexError* GetTileSize(long* t) const override { FORWARD(GetTileSize(t)); }
  IPlavexError* GetPalette(PlavexPalette* p) const override { FORWARD(GetPalette(p)); }
  IPlavexError* TileExists(const IPlavexTileID& id, bool* e) const override {
    FORWARD(TileExists(id, e));
  }
  IPlavexError* TileExists(long c, long r, bool* e) const override { FORWARD(TileExists(c, r, e)); }
  IPlavexError* GetTile(const IPlavexTileID& id, IPlavexTile** t) const override {
    FORWARD(GetTile(id, t));
  }
  IPlavexError* GetTile(long c, long r, IPlavexTile** t) const override { FORWARD(GetTile(c, r, t)); }
  IPlavexError* LockTile(void** d, PlavexRect* tr, PlavexRect* cr, long* rb,
                         const IPlavexTileGrid* g, long c, long r,
                         BITMAPINFOHEADER** h) const override {
    // The grid is passed up as it is. That works because MapRect below also comes from the source,
    // so the grid belongs to the source's own tiles.
    FORWARD(LockTile(d, tr, cr, rb, g, c, r, h));
  }
  IPlavexError* LockTile(void** d, const IPlavexTileID& id, BITMAPINFOHEADER** h) const override {
    FORWARD(LockTile(d, id, h));
  }
  IPlavexError* LockTile(void** d, long c, long r, BITMAPINFOHEADER** h) const override {
    FORWARD(LockTile(d, c, r, h));
  }
  IPlavexError* UnlockTile(const IPlavexTileGrid* g, long c, long r) const override {
    FORWARD(UnlockTile(g, c, r));
  }
  IPlavexError* UnlockTile(const IPlavexTileID& id) const override { FORWARD(UnlockTile(id)); }
  IPlavexError* UnlockTile(long c, long r) const override { FORWARD(UnlockTile(c, r)); }
  IPlavexError* MapRect(IPlavexTileGrid** g, const PlavexRect& r) const override {
    // The rectangle is not adjusted for the added width, so the grid covers what the source has
    // and does not reach into the extra columns.
    FORWARD(MapRect(g, r));
  }

  IPlavexError* PlavexNotify(const IPlavexDataSource* source, long code, void* data) override {
    // Recorded first, so that kNotifyDestroy is seen too, although it goes no further.
    if (m_received) m_received->push_back(Received{"filter", source, code, data});
    // The notification is sent on with this filter as its sender. Passing this code on would tell
    // the destinations that the filter is being destroyed, when it is only its source.
    if (code == kNotifyDestroy) return nullptr;
    return PlavexSendDataNotification(this, code, data);
  }

  IPlavexError* Enable(bool enable, bool) override {
    // Only stores the flag for IsEnabled. Forwarding does not look at it, so a disabled filter
    // still widens and passes on tiles.
    m_enabled = enable;
    return nullptr;
  }
  bool IsEnabled() const override { return m_enabled; }
  IPlavexManager* GetManager() const override { return nullptr; }
  long GetFilterID() const override { return 0; }
  long GetFilterCode() const override { return m_code; }
  const char* GetFilterDescription() const override { return "test filter"; }
  // Points move right by the added width.
  IPlavexError* FilterPoint(double* x, double*, const IPlavexDataSource**, long) const override {
    *x += m_addWidth;
    return nullptr;
  }
  IPlavexError* FilterPoint(long* x, long*, const IPlavexDataSource**, long) const override {
    *x += m_addWidth;
    return nullptr;
  }
  IPlavexError* FilterRect(PlavexDblRect*, const IPlavexDataSource**, long) const override {
    // Rectangles stay as they are in both directions; only the point functions apply the shift.
    return nullptr;
  }
  IPlavexError* FilterRect(PlavexRect*, const IPlavexDataSource**, long) const override {
    return nullptr;
  }
  IPlavexError* DefilterPoint(double* x, double*, const IPlavexDataSource**, long) const override {
    *x -= m_addWidth;
    // Undoes FilterPoint: with an added width of 5, x goes from 10 to 15 there and back to 10
    // here.
    return nullptr;
  }
  IPlavexError* DefilterPoint(long* x, long*, const IPlavexDataSource**, long) const override {
    *x -= m_addWidth;
    return nullptr;
  }
  IPlavexError* DefilterRect(PlavexDblRect*, const IPlavexDataSource**, long) const override {
    return nullptr;
  }
  IPlavexError* DefilterRect(PlavexRect*, const IPlavexDataSource**, long) const override {
    return nullptr;
  }

 private:
  // Another code than the 1007 of TestSource, so a failed read through the filter shows whether
  // the source was missing or refused the call.
  static IPlavexError* NoSource() { return IPlavexError::Add(nullptr, 3, __LINE__, 0, 1003); }

  long m_code;
  // Used twice: added to the source's width and as the shift of x in the point functions. With 0
  // the filter is a plain pass-through.
  long m_addWidth;
  std::vector<Received>* m_received;
  bool m_enabled = true;
};

#undef FORWARD

}  // namespace plavextest
