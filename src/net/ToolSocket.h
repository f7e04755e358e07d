#pragma once
// The blocking socket of a run. Non-blocking underneath: every wait polls the socket and
// the run's stop descriptor, so a stop ends a connect, send or receive at once.

#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CStopSignal;

class CToolSocket {
 public:
  explicit CToolSocket(const CStopSignal& stop);
  ~CToolSocket();
  CToolSocket(const CToolSocket&) = delete;
  CToolSocket& operator=(const CToolSocket&) = delete;

  // SOCK_STREAM or SOCK_DGRAM, IPv4.
  bool Create(int type = SOCK_STREAM);
  // Resolves `host` (a dotted quad is used as it is) and connects to it.
  bool Connect(const std::string& host, uint16_t port);
  bool Connect(const sockaddr_in& address);
  // Sends all of `data`; false on failure or stop.
  bool Send(std::string_view data);
  // Up to `size` bytes; 0 when the peer closed, -1 on failure or stop.
  ssize_t Receive(void* buffer, size_t size);
  void Close();

  // errno of the last failure (ECANCELED after a stop).
  int LastError() const { return m_lastError; }
  int Handle() const { return m_fd; }

 private:
  // Waits until the socket reports `events`; false on stop or poll failure.
  bool WaitFor(short events);

  const CStopSignal& m_stop;
  int m_fd = -1;
  int m_lastError = 0;
};
