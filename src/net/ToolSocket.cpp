#include "ToolSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "HostResolver.h"
#include "core/StopSignal.h"

CToolSocket::CToolSocket(const CStopSignal& stop) : m_stop(stop) {}

CToolSocket::~CToolSocket() { Close(); }

bool CToolSocket::Create(int type) {
  Close();
  m_fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_fd < 0) {
    m_lastError = errno;
    return false;
  }
  return true;
}

void CToolSocket::Close() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

bool CToolSocket::WaitFor(short events) {
  pollfd fds[2] = {{m_fd, events, 0}, {m_stop.Descriptor(), POLLIN, 0}};
  for (;;) {
    if (m_stop.IsStopped()) break;
    const int ready = poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      m_lastError = errno;
      return false;
    }
    if (fds[1].revents != 0) break;
    if (fds[0].revents != 0) return true;  // errors surface in the following call
  }
  m_lastError = ECANCELED;
  return false;
}

bool CToolSocket::Connect(const std::string& host, uint16_t port) {
  const auto address = ResolveHostIPv4(host, &m_stop);
  if (!address) {
    m_lastError = m_stop.IsStopped() ? ECANCELED : EHOSTUNREACH;
    return false;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr = *address;
  return Connect(target);
}

bool CToolSocket::Connect(const sockaddr_in& address) {
  if (m_fd < 0 && !Create()) return false;
  if (m_stop.IsStopped()) {
    m_lastError = ECANCELED;
    return false;
  }
  if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINPROGRESS) {
    m_lastError = errno;
    return false;
  }
  if (!WaitFor(POLLOUT)) return false;
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  m_lastError = error;
  return error == 0;
}

bool CToolSocket::Send(std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      m_lastError = errno;
      return false;
    }
    if (!WaitFor(POLLOUT)) return false;
  }
  return true;
}

ssize_t CToolSocket::Receive(void* buffer, size_t size) {
  for (;;) {
    if (m_stop.IsStopped()) {
      m_lastError = ECANCELED;
      return -1;
    }
    const ssize_t received = recv(m_fd, buffer, size, 0);
    if (received >= 0) return received;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      m_lastError = errno;
      return -1;
    }
    if (!WaitFor(POLLIN)) return -1;
  }
}
