#include "FixtureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

sockaddr_in ParseAddress(const std::string& address, uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &result.sin_addr) != 1) {
    throw std::runtime_error("fixture server: not an IPv4 address: " + address);
  }
  return result;
}

enum class EReady { kReady, kTimedOut, kWoken };

// The server's own wait (independent of the code under test): `fd` reports `events`, the
// deadline passes or `wakeFd` becomes readable. A negative `fd` waits for the other two.
EReady WaitReady(int fd, short events, Clock::time_point deadline, int wakeFd) {
  pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int timeout = left.count() <= 0        ? 0
                        : left.count() > INT_MAX ? INT_MAX
                                                 : static_cast<int>(left.count());
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return EReady::kWoken;  // nothing sensible is left to wait for
    }
    if (fds[1].revents != 0) return EReady::kWoken;
    if (fds[0].revents != 0) return EReady::kReady;
    if (Clock::now() >= deadline) return EReady::kTimedOut;
  }
}

Clock::time_point GuardEnd() { return Clock::now() + CFixtureServer::kGuard; }

std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (line.empty() || line.back() != '\n') {
    const ssize_t n = recv(fd, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.push_back(c);
  }
  return line;
}

// Blocking reads and writes of a handler give up after the guard time.
void SetGuardTimeouts(int fd) {
  timeval guard{};
  guard.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(CFixtureServer::kGuard).count();
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard);
}

}  // namespace

CFixtureServer::CFixtureServer(const std::string& address, uint16_t port, Handler handler,
                               EFirstLine firstLine)
    : m_handler(std::move(handler)), m_firstLine(firstLine) {
  Bind(address, port, SOCK_STREAM);
  m_thread = std::thread(&CFixtureServer::ServeStream, this);
}

CFixtureServer::CFixtureServer(const std::string& address, uint16_t port, int type, Script script)
    : m_script(std::move(script)) {
  if (type == SOCK_DGRAM &&
      (m_script.empty() || (m_script.front().kind != CFixtureStep::EKind::kExpect &&
                            m_script.front().kind != CFixtureStep::EKind::kExpectLine))) {
    throw std::invalid_argument("fixture server: a UDP script starts with a datagram");
  }
  Bind(address, port, type);
  if (type == SOCK_DGRAM) {
    m_thread = std::thread(&CFixtureServer::ServeDatagrams, this);
  } else {
    m_thread = std::thread(&CFixtureServer::ServeStream, this);
  }
}

void CFixtureServer::Bind(const std::string& address, uint16_t port, int type) {
  sockaddr_in local = ParseAddress(address, port);
  m_type = type;
  m_fd = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (m_fd < 0) throw SystemError("fixture server: socket");
  // Tests reuse the standard ports one after another; TIME_WAIT must not block the bind.
  const int on = 1;
  setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t length = sizeof local;
  if (bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      (type == SOCK_STREAM && listen(m_fd, 16) != 0) ||
      getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    const std::runtime_error error =
        SystemError("fixture server: bind " + address + ":" + std::to_string(port));
    close(m_fd);
    throw error;
  }
  m_port = ntohs(local.sin_port);
  m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wakeFd < 0) {
    const std::runtime_error error = SystemError("fixture server: eventfd");
    close(m_fd);
    throw error;
  }
}

CFixtureServer::~CFixtureServer() {
  {
    const std::lock_guard guard(m_lock);
    m_stopping = true;
    // Wakes a handler blocked in recv or send on the connection.
    if (m_connectionFd >= 0) shutdown(m_connectionFd, SHUT_RDWR);
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
  m_thread.join();
  close(m_fd);
  close(m_wakeFd);
}

void CFixtureServer::ServeStream() {
  for (;;) {
    if (WaitReady(m_fd, POLLIN, Clock::time_point::max(), m_wakeFd) != EReady::kReady) return;
    const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK) {
        continue;
      }
      return;
    }
    {
      const std::lock_guard guard(m_lock);
      if (m_stopping) {
        close(fd);
        return;
      }
      m_connectionFd = fd;
      m_received.emplace_back();
    }
    if (m_handler) {
      SetGuardTimeouts(fd);
      const std::string firstLine = m_firstLine == EFirstLine::Read ? ReadLine(fd) : std::string();
      {
        const std::lock_guard guard(m_lock);
        m_requests.push_back(firstLine);
        m_received.back() = firstLine;
      }
      m_handler(fd, firstLine);
    } else {
      RunScript(fd);
    }
    {
      const std::lock_guard guard(m_lock);
      m_connectionFd = -1;
    }
    close(fd);
    MarkServed();
  }
}

void CFixtureServer::RunScript(int fd) {
  std::string unread;  // received, not yet taken by an Expect
  // Waits for and reads what the client sends next; false on close, error, guard or wake.
  const auto readMore = [&](Clock::time_point deadline) {
    for (;;) {
      if (WaitReady(fd, POLLIN, deadline, m_wakeFd) != EReady::kReady) return false;
      char chunk[4096];
      const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) return false;
      Record({chunk, static_cast<size_t>(n)});
      unread.append(chunk, static_cast<size_t>(n));
      return true;
    }
  };
  for (const CFixtureStep& step : m_script) {
    switch (step.kind) {
      case CFixtureStep::EKind::kExpect: {
        const auto deadline = GuardEnd();
        while (unread.size() < step.bytes.size()) {
          if (!readMore(deadline)) return;
        }
        if (unread.compare(0, step.bytes.size(), step.bytes) != 0) return;
        unread.erase(0, step.bytes.size());
        break;
      }
      case CFixtureStep::EKind::kExpectLine: {
        const auto deadline = GuardEnd();
        size_t lf = 0;
        while ((lf = unread.find('\n')) == std::string::npos) {
          if (!readMore(deadline)) return;
        }
        unread.erase(0, lf + 1);
        break;
      }
      case CFixtureStep::EKind::kSend: {
        std::string_view rest(step.bytes);
        const auto deadline = GuardEnd();
        while (!rest.empty()) {
          if (WaitReady(fd, POLLOUT, deadline, m_wakeFd) != EReady::kReady) return;
          const ssize_t sent = send(fd, rest.data(), rest.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
          if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
          if (sent <= 0) return;
          rest.remove_prefix(static_cast<size_t>(sent));
        }
        break;
      }
      case CFixtureStep::EKind::kStall:
        if (WaitReady(-1, 0, Clock::now() + step.duration, m_wakeFd) == EReady::kWoken) return;
        break;
      case CFixtureStep::EKind::kStallUntilClosed:
        // POLLRDHUP reports the client's FIN without reading what it sent.
        if (WaitReady(fd, POLLRDHUP, GuardEnd(), m_wakeFd) != EReady::kReady) return;
        break;
      case CFixtureStep::EKind::kClose:
        return;
      case CFixtureStep::EKind::kReset: {
        const linger abort{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        return;
      }
    }
  }
}

void CFixtureServer::ServeDatagrams() {
  while (RunExchange()) MarkServed();
}

bool CFixtureServer::RunExchange() {
  sockaddr_in client{};
  std::vector<char> datagram(65536);
  bool first = true;
  for (const CFixtureStep& step : m_script) {
    switch (step.kind) {
      case CFixtureStep::EKind::kExpect:
      case CFixtureStep::EKind::kExpectLine: {
        // An exchange may wait as long as the server lives for its first datagram.
        const auto deadline = first ? Clock::time_point::max() : GuardEnd();
        first = false;
        ssize_t n = -1;
        while (n < 0) {
          const EReady ready = WaitReady(m_fd, POLLIN, deadline, m_wakeFd);
          if (ready == EReady::kWoken) return false;
          if (ready == EReady::kTimedOut) return true;
          socklen_t length = sizeof client;
          // Negative on EAGAIN, EINTR or a stray error report: wait again.
          n = recvfrom(m_fd, datagram.data(), datagram.size(), MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&client), &length);
        }
        const std::lock_guard guard(m_lock);
        m_received.emplace_back(datagram.data(), static_cast<size_t>(n));
        break;
      }
      case CFixtureStep::EKind::kSend:
        sendto(m_fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&client), sizeof client);
        break;
      case CFixtureStep::EKind::kStall:
        if (WaitReady(-1, 0, Clock::now() + step.duration, m_wakeFd) == EReady::kWoken) {
          return false;
        }
        break;
      case CFixtureStep::EKind::kStallUntilClosed:
        if (WaitReady(-1, 0, GuardEnd(), m_wakeFd) == EReady::kWoken) return false;
        break;
      case CFixtureStep::EKind::kClose:
      case CFixtureStep::EKind::kReset:
        return true;
    }
  }
  return true;
}

void CFixtureServer::Record(std::string_view bytes) {
  const std::lock_guard guard(m_lock);
  m_received.back().append(bytes);
}

void CFixtureServer::MarkServed() {
  {
    const std::lock_guard guard(m_lock);
    ++m_served;
  }
  m_servedChanged.notify_all();
}

std::vector<std::string> CFixtureServer::Requests() const {
  const std::lock_guard guard(m_lock);
  return m_requests;
}

std::vector<std::string> CFixtureServer::Received() const {
  const std::lock_guard guard(m_lock);
  return m_received;
}

bool CFixtureServer::WaitForServed(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_lock);
  return m_servedChanged.wait_for(lock, timeout, [&] { return m_served >= count; });
}

bool CFixtureServer::SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void CFixtureServer::WaitForClose(int fd) {
  const auto deadline = GuardEnd();
  char buffer[512];
  while (Clock::now() < deadline) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EINTR)) return;
  }
}

CFixtureServer::Handler CFixtureServer::Answer(std::string bytes) {
  return [bytes = std::move(bytes)](int fd, const std::string&) { SendAll(fd, bytes); };
}

CFixtureServer::Handler CFixtureServer::Flood(std::string chunk) {
  return [chunk = std::move(chunk)](int fd, const std::string&) {
    const auto deadline = GuardEnd();
    while (Clock::now() < deadline && SendAll(fd, chunk)) {
    }
  };
}

uint16_t CFixtureServer::ClosedPort(const std::string& address, int type) {
  sockaddr_in local = ParseAddress(address, 0);
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  socklen_t length = sizeof local;
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    const std::runtime_error error = SystemError("fixture server: bind " + address);
    if (fd >= 0) close(fd);
    throw error;
  }
  close(fd);
  return ntohs(local.sin_port);
}
