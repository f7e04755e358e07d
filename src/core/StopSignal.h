#pragma once
// How a stop reaches a running worker: a flag for loops that check between steps and a
// descriptor that every blocking wait of the run polls beside its socket, so a stop ends a
// connect, send or receive at once.

#include <atomic>
#include <chrono>
#include <mutex>

class CStopSignal {
 public:
  CStopSignal();
  ~CStopSignal();
  CStopSignal(const CStopSignal&) = delete;
  CStopSignal& operator=(const CStopSignal&) = delete;

  // Any thread: asks the run to stop; stays set until Reset.
  void Stop();
  // Before a run starts.
  void Reset();
  bool IsStopped() const { return m_bStop.load(std::memory_order_acquire); }
  // Readable (POLLIN) once Stop has been called.
  int Descriptor() const { return m_fd; }
  // Sleeps up to `duration`; returns true at once when a stop arrives.
  bool WaitFor(std::chrono::milliseconds duration) const;

 private:
  std::mutex m_lock;  // keeps the flag and the descriptor in step between Stop and Reset
  std::atomic<bool> m_bStop{false};
  int m_fd = -1;
};
