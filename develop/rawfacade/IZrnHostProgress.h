// The host side of a conversion's progress: the file session hands itself
// to the compact cameras' raw source as such an object. ReportProgress
// (step, total) answers 0 to go on and anything else to stop.
#pragma once

class IZrnHostProgress {
 public:
  virtual long ReportProgress(long step, long total) = 0;

 protected:
  ~IZrnHostProgress() {}
};
