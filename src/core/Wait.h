#pragma once
// The one blocking wait of the program: a descriptor becomes ready, a deadline passes or the
// run's stop arrives, whichever comes first. Every socket, ICMP, DNS and lookup wait goes
// through here, so a stop ends any of them at once.

#include <chrono>
#include <optional>

class CStopSignal;

using CSteadyClock = std::chrono::steady_clock;

// A point in time a wait must not pass; "never" when empty.
class CDeadline {
 public:
  CDeadline() = default;  // never
  static CDeadline Never() { return {}; }
  static CDeadline At(CSteadyClock::time_point when) { return CDeadline(when); }
  static CDeadline In(std::chrono::milliseconds duration) {
    return CDeadline(CSteadyClock::now() + duration);
  }
  bool IsNever() const { return !m_when.has_value(); }
  bool HasPassed() const { return m_when && CSteadyClock::now() >= *m_when; }
  // The earlier of two deadlines.
  CDeadline Min(const CDeadline& other) const;
  // Milliseconds left for poll(): -1 for never, 0 once passed, rounded up otherwise.
  int PollTimeout() const;

 private:
  explicit CDeadline(CSteadyClock::time_point when) : m_when(when) {}
  std::optional<CSteadyClock::time_point> m_when;
};

enum class EWaitResult {
  kReady,     // the descriptor reported an event (see revents)
  kTimedOut,  // the deadline passed first
  kStopped,   // the stop signal (or the extra wake descriptor) came first
  kFailed,    // poll itself failed (errno in error)
};

struct CWaitOutcome {
  EWaitResult result = EWaitResult::kFailed;
  short revents = 0;  // of the descriptor, when ready; errors (POLLERR, POLLHUP) count as ready
  int error = 0;
};

// Waits until `fd` reports `events`, `deadline` passes or `stop` (may be null) is set. A
// negative `fd` waits for the deadline or the stop alone. `wake`, when not negative, is one
// more descriptor whose readability ends the wait like a stop (an object's own close signal).
// A stop already set returns kStopped without polling. EINTR is retried.
CWaitOutcome WaitForEvents(int fd, short events, const CDeadline& deadline, const CStopSignal* stop,
                           int wake = -1);
