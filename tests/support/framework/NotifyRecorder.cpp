/*
 * Stores each notification as an entry, copying the payload of the three known codes so that tests
 * need not follow the raw data pointer later.
 */
#include "support/framework/NotifyRecorder.h"

namespace zrtest {

IPlavexError* NotifyRecorder::PlavexNotify(const IPlavexDataSource* source, long code, void* data) {
  Entry e = {};
  e.source = source;
  e.code = code;
  e.data = data;
  if (code == IPlavexDataDestination::kNotifyData && data) e.rect = *static_cast<PlavexRect*>(data);
  if (code == IPlavexDataDestination::kNotifySize && data)
    e.size = *static_cast<IPlavexDataDestination::ChangeSize*>(data);
  if (code == IPlavexDataDestination::kNotifyTransform && data)
    e.xform = *static_cast<IPlavexDataDestination::ChangeTransform*>(data);
  // Recorded before failCode is looked at, so a notification answered with an error is kept too.
  entries.push_back(e);
  if (failCode) return PLAVEX_NEW(0x7E57, 0, failCode);
  return nullptr;
}

}  // namespace zrtest
