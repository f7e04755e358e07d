#pragma once
// In-process TCP peers on 127.0.0.1 for the socket tests: nothing leaves loopback, and every
// wait of a peer ends after a guard time so a broken client fails a test instead of hanging it.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace loopback {

using namespace std::chrono_literals;

// Hang guard for peers and watchdogs; never a performance bound.
inline constexpr std::chrono::milliseconds kGuard = 10s;
// A wait that a stop ended returns well before a peer's guard time could have ended it.
inline constexpr std::chrono::milliseconds kStopBound = kGuard / 2;

inline sockaddr_in Address(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

inline uint16_t LocalPort(int fd) {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    throw std::runtime_error("getsockname");
  }
  return ntohs(bound.sin_port);
}

// A listening socket on 127.0.0.1 and an ephemeral port.
class CListener {
 public:
  explicit CListener(int backlog = 4) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Address(0);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_fd, backlog) != 0) {
      Close();
      throw std::runtime_error("loopback listener");
    }
    m_port = LocalPort(m_fd);
  }
  ~CListener() { Close(); }
  CListener(const CListener&) = delete;
  CListener& operator=(const CListener&) = delete;

  uint16_t Port() const { return m_port; }

  // The next client's descriptor, or -1 when none came within `timeout`.
  int Accept(std::chrono::milliseconds timeout = kGuard) {
    pollfd pfd{m_fd, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(timeout.count())) != 1) return -1;
    return accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
  }

  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

// A port on 127.0.0.1 that nothing listens on: bound once to draw it, then released.
inline uint16_t ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Address(0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("bind");
  }
  const uint16_t port = LocalPort(fd);
  close(fd);
  return port;
}

inline void SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;  // the client went away; its test decides whether that is wrong
    data.remove_prefix(static_cast<size_t>(sent));
  }
}

// Reads until `end` has arrived (or the close, when `end` is empty) or the guard time passes.
inline std::string ReadUntil(int fd, std::string_view end) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + kGuard;
  while (end.empty() || text.find(end) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd pfd{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) != 1) break;
    char chunk[256];
    const ssize_t received = recv(fd, chunk, sizeof chunk, 0);
    if (received <= 0) break;
    text.append(chunk, static_cast<size_t>(received));
  }
  return text;
}

inline std::string ReadToClose(int fd) { return ReadUntil(fd, {}); }

// Keeps a connection silent until the owning thread is asked to stop (or the guard passes).
inline void HoldUntil(const std::stop_token& token) {
  const auto deadline = std::chrono::steady_clock::now() + kGuard;
  while (!token.stop_requested() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
}

// Accepts one client and runs `serve` on it in a thread; the descriptor is closed after
// `serve` returns. Destroying the thread asks `serve` to stop, then joins it.
inline std::jthread ServeOne(CListener& listener,
                             std::function<void(int fd, std::stop_token token)> serve) {
  return std::jthread([&listener, serve = std::move(serve)](std::stop_token token) {
    const int fd = listener.Accept();
    if (fd < 0) return;
    serve(fd, token);
    close(fd);
  });
}

}  // namespace loopback
