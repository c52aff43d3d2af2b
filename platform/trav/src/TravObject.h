// A TRAV object: its type, the set-up of the current run, the run's memory
// and its position.
#pragma once
#include <cstdint>

#include "TravMemory.h"
#include "TravSetup.h"

namespace trav {

struct Object {
  enum : uint32_t { kMagic = 0x54524156 };  // "TRAV"
  enum State { kIdle, kInitialised, kReady, kRunning, kComplete };

  uint32_t magic = kMagic;
  long type = 0;
  State state = kIdle;
  Setup setup;
  Memory memory;
  // The statistics image (the statistics run's size, and the record to write).
  uint32_t statsWidth = 0;
  uint32_t statsHeight = 0;
  const void* statsRecord = nullptr;

  // Buffers of a run.
  Buffer logTable;   // u16 [65536]
  Buffer expTable;   // u32 [2049]
  Buffer planes;     // statistics: one source row; render: staged source row
  Buffer sums;       // statistics: cell sums; render: column sums of the window
  Buffer row;        // statistics: one statistics row; render: one work row
  Buffer ring;       // render: the window of work rows
  Buffer out;        // render: one destination row
  Buffer statRows;   // render: two statistics rows
  Buffer columns;    // render: statistics column and weight per band column

  long position = 0;  // rows (statistics) or units (render) done
  long total = 0;
  long statRowCached = -1;
};

// The runs (TravStatistics.cpp, TravRender.cpp). Init checks and grants,
// Begin allocates, Process does at most steps rows.
long InitStatistics(Object& o, uint8_t* result, void** errorOut);
long BeginStatistics(Object& o, void** errorOut);
long ProcessStatistics(Object& o, long steps, void** errorOut);
long InitRender(Object& o, void** errorOut);
long BeginRender(Object& o, void** errorOut);
long ProcessRender(Object& o, long steps, void** errorOut);
// Asks the memory-limit callback for at least bytes; -19 when refused.
long RequestGrant(Object& o, uint64_t bytes, void** errorOut);
void FreeRun(Object& o);

}  // namespace trav
