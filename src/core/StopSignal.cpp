#include "StopSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

#include "Wait.h"

CStopSignal::CStopSignal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (m_fd < 0) throw std::runtime_error("eventfd");
}

CStopSignal::~CStopSignal() { close(m_fd); }

void CStopSignal::Stop() {
  const std::lock_guard guard(m_lock);
  m_bStop.store(true, std::memory_order_release);
  const uint64_t one = 1;
  // A full counter is already readable, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
}

void CStopSignal::Reset() {
  const std::lock_guard guard(m_lock);
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(m_fd, &count, sizeof count);
  m_bStop.store(false, std::memory_order_release);
}

bool CStopSignal::WaitFor(std::chrono::milliseconds duration) const {
  WaitForEvents(-1, 0, CDeadline::In(duration), this);
  return IsStopped();
}
