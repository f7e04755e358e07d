#include "FixtureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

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

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

CFixtureServer::CFixtureServer(const std::string& address, uint16_t port, Handler handler,
                               EFirstLine firstLine)
    : m_handler(std::move(handler)), m_firstLine(firstLine) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
    throw std::runtime_error("fixture server: not an IPv4 address: " + address);
  }
  m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0) throw SystemError("fixture server: socket");
  // Tests reuse the standard ports one after another; TIME_WAIT must not block the bind.
  const int on = 1;
  setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t length = sizeof local;
  if (bind(m_listenFd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      listen(m_listenFd, 16) != 0 ||
      getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    const std::runtime_error error =
        SystemError("fixture server: listen on " + address + ":" + std::to_string(port));
    close(m_listenFd);
    throw error;
  }
  m_port = ntohs(local.sin_port);
  m_thread = std::thread(&CFixtureServer::Serve, this);
}

CFixtureServer::~CFixtureServer() {
  {
    const std::lock_guard guard(m_lock);
    m_stopping = true;
    // Wakes a handler blocked in recv or send on the connection.
    if (m_connectionFd >= 0) shutdown(m_connectionFd, SHUT_RDWR);
  }
  // Makes a blocked accept return (EINVAL), or the next one fail at once.
  shutdown(m_listenFd, SHUT_RDWR);
  m_thread.join();
  close(m_listenFd);
}

void CFixtureServer::Serve() {
  for (;;) {
    const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    {
      const std::lock_guard guard(m_lock);
      if (m_stopping) {
        close(fd);
        return;
      }
      m_connectionFd = fd;
    }
    const std::string firstLine = m_firstLine == EFirstLine::Read ? ReadLine(fd) : std::string();
    {
      const std::lock_guard guard(m_lock);
      m_requests.push_back(firstLine);
    }
    m_handler(fd, firstLine);
    {
      const std::lock_guard guard(m_lock);
      m_connectionFd = -1;
    }
    close(fd);
  }
}

std::vector<std::string> CFixtureServer::Requests() const {
  const std::lock_guard guard(m_lock);
  return m_requests;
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
  char buffer[512];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EINTR)) return;
  }
}

CFixtureServer::Handler CFixtureServer::Answer(std::string bytes) {
  return [bytes = std::move(bytes)](int fd, const std::string&) { SendAll(fd, bytes); };
}

CFixtureServer::Handler CFixtureServer::Flood(std::string chunk) {
  return [chunk = std::move(chunk)](int fd, const std::string&) {
    while (SendAll(fd, chunk)) {
    }
  };
}
