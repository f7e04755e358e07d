#include "ToolSocket.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "HostResolver.h"
#include "core/StopSignal.h"

CToolSocket::CToolSocket(const CStopSignal& stop) : m_stop(stop) {}

CToolSocket::~CToolSocket() { Close(); }

bool CToolSocket::Create(int type) {
  Close();
  m_type = type;
  m_fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return Fail(errno);
  return true;
}

void CToolSocket::Close() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_pending.clear();
}

bool CToolSocket::Fail(int error) {
  m_lastError = error;
  return false;
}

bool CToolSocket::WaitFor(short events, const CDeadline& deadline) {
  const CWaitOutcome outcome = WaitForEvents(m_fd, events, deadline, &m_stop);
  switch (outcome.result) {
    case EWaitResult::kReady:
      return true;
    case EWaitResult::kTimedOut:
      return Fail(ETIMEDOUT);
    case EWaitResult::kStopped:
      return Fail(ECANCELED);
    case EWaitResult::kFailed:
      break;
  }
  return Fail(outcome.error);
}

bool CToolSocket::Connect(const std::string& host, uint16_t port, const CDeadline& deadline) {
  const auto address = ResolveHostIPv4(host, &m_stop);
  if (!address) return Fail(m_stop.IsStopped() ? ECANCELED : EHOSTUNREACH);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr = *address;
  return Connect(target, deadline);
}

bool CToolSocket::Connect(const sockaddr_in& address, const CDeadline& deadline) {
  if (m_fd < 0 && !Create(m_type)) return false;
  if (m_stop.IsStopped()) return Fail(ECANCELED);
  // The lookup before may have used up the time.
  if (deadline.HasPassed()) return Fail(ETIMEDOUT);
  int error = 0;
  if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      if (WaitFor(POLLOUT, deadline)) {
        socklen_t length = sizeof error;
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      } else {
        error = m_lastError;
      }
    }
  }
  m_lastError = error;
  if (error == 0) return true;
  // A stream socket whose connect failed cannot be connected again.
  if (m_type == SOCK_STREAM) {
    Close();
  }
  return false;
}

bool CToolSocket::Send(std::string_view data, const CDeadline& deadline) {
  if (m_stop.IsStopped()) return Fail(ECANCELED);
  // A datagram socket sends even an empty datagram (some services are asked with nothing).
  bool sentOnce = false;
  for (;;) {
    if (data.empty() && (sentOnce || m_type != SOCK_DGRAM)) return true;
    const ssize_t sent = send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      sentOnce = true;
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Fail(errno);
    if (!WaitFor(POLLOUT, deadline)) return false;
  }
}

ssize_t CToolSocket::Receive(void* buffer, size_t size, const CDeadline& deadline) {
  if (m_stop.IsStopped()) {
    Fail(ECANCELED);
    return -1;
  }
  if (!m_pending.empty()) {
    const size_t count = std::min(size, m_pending.size());
    std::memcpy(buffer, m_pending.data(), count);
    m_pending.erase(0, count);
    return static_cast<ssize_t>(count);
  }
  for (;;) {
    const ssize_t received = recv(m_fd, buffer, size, 0);
    if (received >= 0) return received;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Fail(errno);
      return -1;
    }
    if (!WaitFor(POLLIN, deadline)) return -1;
  }
}

ssize_t CToolSocket::Fill(const CDeadline& deadline) {
  char chunk[4096];
  for (;;) {
    const ssize_t received = recv(m_fd, chunk, sizeof chunk, 0);
    if (received >= 0) {
      m_pending.append(chunk, static_cast<size_t>(received));
      return received;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Fail(errno);
      return -1;
    }
    if (!WaitFor(POLLIN, deadline)) return -1;
  }
}

ELineResult CToolSocket::ReceiveLine(std::string& line, size_t maxLength,
                                     const CDeadline& deadline) {
  line.clear();
  // Only the first maxLength + 2 bytes can hold the LF of a line that fits (text, CR, LF).
  const size_t scanLimit = maxLength < SIZE_MAX - 2 ? maxLength + 2 : SIZE_MAX;
  for (;;) {
    if (m_stop.IsStopped()) {
      Fail(ECANCELED);
      line = m_pending;
      return ELineResult::kFailed;
    }
    const std::string_view pending(m_pending);
    const size_t lf = pending.substr(0, scanLimit).find('\n');
    if (lf != std::string_view::npos) {
      const size_t end = lf > 0 && pending[lf - 1] == '\r' ? lf - 1 : lf;
      if (end <= maxLength) {
        line.assign(pending.substr(0, end));
        m_pending.erase(0, lf + 1);
        return ELineResult::kLine;
      }
    }
    // Without a LF in reach the line fits only while a CR LF (or LF) can still end it.
    const bool canFit = lf == std::string_view::npos &&
                        (pending.size() <= maxLength ||
                         (pending.size() == maxLength + 1 && pending.back() == '\r'));
    if (!canFit) {
      line.assign(pending.substr(0, maxLength));
      m_pending.erase(0, maxLength);
      return ELineResult::kTooLong;
    }
    const ssize_t received = Fill(deadline);
    if (received == 0) {
      line.swap(m_pending);
      m_pending.clear();
      return ELineResult::kClosed;
    }
    if (received < 0) {
      line = m_pending;
      return ELineResult::kFailed;
    }
  }
}

bool CToolSocket::IsReadable() const {
  if (!m_pending.empty()) return true;
  if (m_fd < 0) return false;
  // A deadline already passed makes this a look without a wait.
  const CWaitOutcome outcome =
      WaitForEvents(m_fd, POLLIN, CDeadline::In(std::chrono::milliseconds(0)), nullptr);
  return outcome.result == EWaitResult::kReady;
}
