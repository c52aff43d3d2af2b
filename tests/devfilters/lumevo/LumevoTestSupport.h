// Helpers of the Lumevo tests: a watcher that records the progress reports
// and may cancel, a source whose tiles fail, test images.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "devfilters/lumevo/CFltLumevo.h"
#include "framework/CPlavexFilterWatcher.h"
#include "support/framework/PlavexTestImage.h"
#include "support/framework/NotifyRecorder.h"
#include "support/framework/SpySource.h"

namespace zrtest {

// Keeps a copy of each progress record in order of arrival. Notifications with other codes are
// ignored, as their data need not be a ProgressRecord.
class ProgressWatcher : public CPlavexFilterWatcher {
 public:
  IPlavexError* PlavexFilterNotify(CPlavexFilterBase*, long code, void* data) override {
    if (code != kCodeProgress) return nullptr;
    CFltLumevo::ProgressRecord* r = static_cast<CFltLumevo::ProgressRecord*>(data);
    // Copied before cancel runs, so the stored proceed is the value the filter sent, even for the
    // report that cancels.
    reports.push_back(*r);
    // Clears proceed in the sender's own record, which is how the answer gets back. An empty
    // cancel lets the run go on.
    if (cancel && cancel(*r)) r->proceed = 0;
    return nullptr;
  }
  long Count(uint32_t tag) const {
    long n = 0;
    for (const auto& r : reports) n += r.tag == tag;
    return n;
  }
  std::vector<CFltLumevo::ProgressRecord> reports;
  std::function<bool(const CFltLumevo::ProgressRecord&)> cancel;
};

// A source whose tile locks fail with (domain, code) once armed.
class FailingSource : public SpySource {
 public:
  explicit FailingSource(const IPlavexDataSource* inner) : SpySource(inner) {}
  // While armed, it returns before data and header are written. Otherwise the call goes on to
  // SpySource.
  IPlavexError* LockTile(void** data, long column, long row, BITMAPINFOHEADER** header) const override {
    if (armed) return IPlavexError::Add(nullptr, 0x7465, 1, domain, code);
    return SpySource::LockTile(data, column, row, header);
  }
  bool armed = false;
  long domain = PLAVEX_FOURCC('t', 'e', 's', 't');
  long code = 4242;
};

inline void Rgb16Pattern(long x, long y, uint8_t* px) {
  const uint16_t v[3] = {static_cast<uint16_t>((x * 613 + y * 97) % 60000 + 300),
                         static_cast<uint16_t>((x * 7 + y * y * 3) % 50000 + 100),
                         static_cast<uint16_t>(((x ^ y) * 1777) % 65000)};
  std::memcpy(px, v, 6);
}
// Values wrap at 256: at (20, 13) the third byte is 260 & 0xFF = 4.
inline void Rgb8Pattern(long x, long y, uint8_t* px) {
  px[0] = static_cast<uint8_t>((x * 3 + y) & 0xFF);
  px[1] = static_cast<uint8_t>((x + y * 5) & 0xFF);
  px[2] = static_cast<uint8_t>((x * y) & 0xFF);
}
inline void Grey8Pattern(long x, long y, uint8_t* px) { px[0] = static_cast<uint8_t>((x * 9 + y * 4) & 0xFF); }

}  // namespace zrtest
