#pragma once
// The test peer for protocols and socket behaviour that need no real daemon: a TCP or UDP
// server on one IPv4 address and port (127.0.0.1 in unit tests, other 127.x addresses in the
// isolated suites) with a thread of its own. It plays a scripted transcript per TCP
// connection or per UDP exchange and records what the client sent, or hands each TCP
// connection to a handler. Connections are served one at a time.
//
// No wait of the server outlives it: the destructor cuts every wait short. Every wait on a
// client also ends after kGuard, so a broken client fails its test instead of hanging it.

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// One step of a scripted transcript.
class CFixtureStep {
 public:
  enum class EKind { kExpect, kExpectLine, kSend, kStall, kStallUntilClosed, kClose, kReset };

  // TCP: reads until `bytes.size()` more bytes have come; bytes that differ end the script
  // (the connection is closed). UDP: takes the next datagram, whatever it holds.
  static CFixtureStep Expect(std::string bytes) { return {EKind::kExpect, std::move(bytes)}; }
  // TCP: reads up to and including the next LF. UDP: as Expect.
  static CFixtureStep ExpectLine() { return {EKind::kExpectLine, {}}; }
  // Writes `bytes` (UDP: as one datagram to the client of the exchange).
  static CFixtureStep Send(std::string bytes) { return {EKind::kSend, std::move(bytes)}; }
  // Does nothing for `duration`: reads nothing, writes nothing.
  static CFixtureStep Stall(std::chrono::milliseconds duration) {
    return {EKind::kStall, {}, duration};
  }
  // TCP: does nothing until the client closes its side (unread bytes stay unread). UDP: until
  // the server is destroyed. Both at most kGuard.
  static CFixtureStep StallUntilClosed() { return {EKind::kStallUntilClosed, {}}; }
  // Ends the script: TCP closes the connection (as the end of a script does anyway).
  static CFixtureStep Close() { return {EKind::kClose, {}}; }
  // Ends the script: TCP aborts the connection with a RST (SO_LINGER 0).
  static CFixtureStep Reset() { return {EKind::kReset, {}}; }

  EKind kind;
  std::string bytes;
  std::chrono::milliseconds duration{0};
};

class CFixtureServer {
 public:
  // Hang guard for every wait on a client; never a performance bound.
  static constexpr std::chrono::milliseconds kGuard{10000};

  using Script = std::vector<CFixtureStep>;

  // Called for each connection on the server's thread; the server closes `fd` afterwards.
  // `firstLine` is what the client sent up to and including its first LF (all it sent, if
  // it closed before one), or empty when the server does not wait for a request. Blocking
  // reads and writes on `fd` give up after kGuard.
  using Handler = std::function<void(int fd, const std::string& firstLine)>;

  enum class EFirstLine { Read, Skip };

  // TCP server with a handler. Listens at once; throws std::runtime_error when the address
  // cannot be bound. Port 0 picks a free port (see Port()).
  CFixtureServer(const std::string& address, uint16_t port, Handler handler,
                 EFirstLine firstLine = EFirstLine::Read);
  // Scripted server of `type` (SOCK_STREAM or SOCK_DGRAM). TCP runs `script` on each
  // connection and then closes it. UDP runs it for each exchange, which begins with a
  // datagram from a client: the script must start with Expect or ExpectLine.
  CFixtureServer(const std::string& address, uint16_t port, int type, Script script);
  // Stops serving, cuts the connection being served and joins the thread.
  ~CFixtureServer();
  CFixtureServer(const CFixtureServer&) = delete;
  CFixtureServer& operator=(const CFixtureServer&) = delete;

  uint16_t Port() const { return m_port; }
  // The first lines of the connections a handler served so far, in order.
  std::vector<std::string> Requests() const;
  // What the client sent, as far as the server read it: one entry per TCP connection (all
  // its bytes) or per UDP datagram, in order. With a handler: the first line.
  std::vector<std::string> Received() const;
  // True once `count` connections (UDP: exchanges) have been served to their end; false
  // when `timeout` passes first.
  bool WaitForServed(size_t count, std::chrono::milliseconds timeout = kGuard) const;

  // Scripts for a handler: write `bytes`, then close.
  static Handler Answer(std::string bytes);
  // Write `chunk` again and again until the client closes (at most for kGuard).
  static Handler Flood(std::string chunk);

  // For handlers: writes all of `bytes`; false once the peer has gone. Never raises SIGPIPE.
  static bool SendAll(int fd, std::string_view bytes);
  // For handlers: returns when the client has closed (or the server stops, or kGuard passed).
  static void WaitForClose(int fd);

  // A port on `address` that nothing of `type` listens on: bound once to draw it, then freed.
  static uint16_t ClosedPort(const std::string& address, int type = SOCK_STREAM);

 private:
  void Bind(const std::string& address, uint16_t port, int type);
  void ServeStream();
  void ServeDatagrams();
  void RunScript(int fd);
  // One UDP exchange; false once the server is being destroyed.
  bool RunExchange();
  // Appends to the record of the current connection.
  void Record(std::string_view bytes);
  void MarkServed();

  int m_fd = -1;      // listening (TCP) or bound (UDP) socket
  int m_wakeFd = -1;  // eventfd, readable once the server is being destroyed
  int m_type = SOCK_STREAM;
  uint16_t m_port = 0;
  Handler m_handler;
  EFirstLine m_firstLine = EFirstLine::Read;
  Script m_script;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_servedChanged;
  bool m_stopping = false;              // guarded by m_lock
  int m_connectionFd = -1;              // guarded by m_lock
  std::vector<std::string> m_requests;  // guarded by m_lock
  std::vector<std::string> m_received;  // guarded by m_lock
  size_t m_served = 0;                  // guarded by m_lock
  std::thread m_thread;
};
