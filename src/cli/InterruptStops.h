#pragma once
// Ctrl-C stops the run instead of ending the process, so the rows so far and the report still
// print.

#include <signal.h>

#include <thread>

#include "core/StopSignal.h"

// While it exists, SIGINT stops the run instead of ending the process. The signal is blocked
// and read from a descriptor by a watcher thread, because CStopSignal::Stop is not safe in a
// signal handler; threads the run starts inherit the block.
class CInterruptStops {
 public:
  explicit CInterruptStops(CStopSignal& stop);
  ~CInterruptStops();
  CInterruptStops(const CInterruptStops&) = delete;
  CInterruptStops& operator=(const CInterruptStops&) = delete;

 private:
  sigset_t m_previousMask{};
  int m_fd = -1;
  CStopSignal m_done;
  std::thread m_watcher;
};
