#pragma once
// The blocking socket of a run. Non-blocking underneath: every wait goes through
// WaitForEvents with the run's stop, so a stop ends a connect, send or receive at once, and
// each call can carry a deadline of its own.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Wait.h"

class CStopSignal;

// How ReceiveLine ended.
enum class ELineResult {
  kLine,     // a whole line; `line` holds it without its LF or CR LF
  kTooLong,  // maxLength bytes came without the line ending; `line` holds them and the rest
             // of the line stays unread, so the next ReceiveLine returns its continuation
  kClosed,   // the peer closed before a LF; `line` holds the partial text (empty if none)
  kFailed,   // stop, deadline or socket error (see LastError); `line` holds the partial text,
             // which also stays buffered, so a later call returns it again
};

class CToolSocket {
 public:
  explicit CToolSocket(const CStopSignal& stop);
  ~CToolSocket();
  CToolSocket(const CToolSocket&) = delete;
  CToolSocket& operator=(const CToolSocket&) = delete;

  // SOCK_STREAM or SOCK_DGRAM, IPv4. Closes the socket held before, if any.
  bool Create(int type = SOCK_STREAM);
  // Resolves `host` (a dotted quad is used as it is) and connects to it. Creates the socket
  // (of the last type given to Create, SOCK_STREAM at first) when there is none. A datagram
  // socket only records its peer: afterwards it exchanges datagrams with that peer alone,
  // and an ICMP port unreachable from it fails the next call with ECONNREFUSED. A failed
  // stream connect closes the socket (its state is undefined), so a retry starts afresh.
  bool Connect(const std::string& host, uint16_t port,
               const CDeadline& deadline = CDeadline::Never());
  bool Connect(const sockaddr_in& address, const CDeadline& deadline = CDeadline::Never());
  // Sends all of `data` (one datagram on a datagram socket); false on failure or stop.
  bool Send(std::string_view data, const CDeadline& deadline = CDeadline::Never());
  // Stream: up to `size` bytes, those a ReceiveLine left buffered first; 0 when the peer
  // closed. Datagram: the next datagram, cut to `size` bytes (the rest of it is dropped),
  // so 0 is an empty datagram there. -1 on failure or stop.
  ssize_t Receive(void* buffer, size_t size, const CDeadline& deadline = CDeadline::Never());
  // Reads one line of a stream up to and including its LF; what arrived after the LF is kept
  // for the next ReceiveLine or Receive. A line longer than `maxLength` (not counting its
  // ending) comes back in pieces of `maxLength` bytes, each as kTooLong.
  ELineResult ReceiveLine(std::string& line, size_t maxLength,
                          const CDeadline& deadline = CDeadline::Never());
  // True when a Receive would not block now: bytes are buffered, or the socket has data, an
  // end of stream or an error waiting. For taking in what has already arrived in one go.
  bool IsReadable() const;
  void Close();

  // errno of the last failure: ECANCELED after a stop, ETIMEDOUT after a deadline.
  int LastError() const { return m_lastError; }
  int Handle() const { return m_fd; }

 private:
  // Waits until the socket reports `events`; false (LastError set) on stop, deadline or
  // poll failure. Socket errors surface in the call that follows a true.
  bool WaitFor(short events, const CDeadline& deadline);
  // Reads what the socket has into m_pending, waiting for it; the byte count, 0 on the
  // peer's close, -1 on failure.
  ssize_t Fill(const CDeadline& deadline);
  bool Fail(int error);

  const CStopSignal& m_stop;
  int m_fd = -1;
  int m_type = SOCK_STREAM;
  int m_lastError = 0;
  std::string m_pending;  // received after the last line, not yet handed out
};
