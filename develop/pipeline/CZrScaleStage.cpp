#include "develop/pipeline/CZrScaleStage.h"

IPlavexError* CZrScaleStage::FollowSourceSize() {
  if (!IsEnabled() || IsFactorMode()) return nullptr;
  const IPlavexDataSource** sources = nullptr;
  long count = 0;
  GetSources(&sources, &count);
  if (count < 1 || !sources || !sources[0]) return nullptr;
  long sw = 0, sh = 0, tw = 0, th = 0;
  if (IPlavexError* err = sources[0]->GetSize(&sw, &sh)) return err;
  GetTargetSize(&tw, &th);
  if (IsPassThrough() == (sw == tw && sh == th)) return nullptr;
  // The size setter decides pass-through only when the size changes: the
  // stage leaves size mode silently first. What its destinations saw was
  // the source's size (pass-through) or the target, which then equals it,
  // so the size change notified from the factor 1.0 is what they had.
  if (IPlavexError* err = SetScale(1.0, false)) return err;
  return SetSize(tw, th, true);
}
