#include "StopSignal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

CStopSignal::CStopSignal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (m_fd < 0) throw std::runtime_error("eventfd");
}

CStopSignal::~CStopSignal() { close(m_fd); }

void CStopSignal::Stop() {
  m_bStop.store(true, std::memory_order_release);
  const uint64_t one = 1;
  // A full counter is already readable, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
}

void CStopSignal::Reset() {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(m_fd, &count, sizeof count);
  m_bStop.store(false, std::memory_order_release);
}

bool CStopSignal::WaitFor(std::chrono::milliseconds duration) const {
  if (IsStopped()) return true;
  pollfd pfd{m_fd, POLLIN, 0};
  const auto ms = duration.count();
  poll(&pfd, 1, ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms));
  return IsStopped();
}
