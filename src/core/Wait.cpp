#include "Wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "StopSignal.h"

CDeadline CDeadline::Min(const CDeadline& other) const {
  if (IsNever()) return other;
  if (other.IsNever()) return *this;
  return At(std::min(*m_when, *other.m_when));
}

int CDeadline::PollTimeout() const {
  if (!m_when) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*m_when - CSteadyClock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

CWaitOutcome WaitForEvents(int fd, short events, const CDeadline& deadline, const CStopSignal* stop,
                           int wake) {
  pollfd fds[3] = {
      {fd, events, 0}, {stop != nullptr ? stop->Descriptor() : -1, POLLIN, 0}, {wake, POLLIN, 0}};
  for (;;) {
    if (stop != nullptr && stop->IsStopped()) return {EWaitResult::kStopped, 0, 0};
    const int timeout = deadline.PollTimeout();
    const int ready = poll(fds, 3, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return {EWaitResult::kFailed, 0, errno};
    }
    if (fds[1].revents != 0 || fds[2].revents != 0) return {EWaitResult::kStopped, 0, 0};
    if (fds[0].revents != 0) return {EWaitResult::kReady, fds[0].revents, 0};
    // poll's own rounding may wake a little early: only a passed deadline ends the wait.
    if (timeout == 0 || deadline.HasPassed()) return {EWaitResult::kTimedOut, 0, 0};
  }
}
