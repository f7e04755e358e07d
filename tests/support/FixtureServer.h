#pragma once
// A TCP peer for protocols that have no daemon to test against (whois, quote of the day):
// listens on one IPv4 address and port and serves each connection, one at a time, on its
// own thread with a handler or one of the scripts below.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CFixtureServer {
 public:
  // Called for each connection on the server's thread; the server closes `fd` afterwards.
  // `firstLine` is what the client sent up to and including its first LF (all it sent, if
  // it closed before one), or empty when the server does not wait for a request.
  using Handler = std::function<void(int fd, const std::string& firstLine)>;

  enum class EFirstLine { Read, Skip };

  // Listens at once; throws std::runtime_error when the address cannot be bound. Port 0
  // picks a free port (see Port()).
  CFixtureServer(const std::string& address, uint16_t port, Handler handler,
                 EFirstLine firstLine = EFirstLine::Read);
  // Stops accepting, cuts the connection being served and joins the thread.
  ~CFixtureServer();
  CFixtureServer(const CFixtureServer&) = delete;
  CFixtureServer& operator=(const CFixtureServer&) = delete;

  uint16_t Port() const { return m_port; }
  // The first lines of the connections served so far, in order.
  std::vector<std::string> Requests() const;

  // Scripts: write `bytes`, then close.
  static Handler Answer(std::string bytes);
  // Write `chunk` again and again until the client closes.
  static Handler Flood(std::string chunk);

  // For handlers: writes all of `bytes`; false once the peer has gone. Never raises SIGPIPE.
  static bool SendAll(int fd, std::string_view bytes);
  // For handlers: returns when the client has closed (or the server stops).
  static void WaitForClose(int fd);

 private:
  void Serve();

  int m_listenFd = -1;
  uint16_t m_port = 0;
  Handler m_handler;
  EFirstLine m_firstLine;
  mutable std::mutex m_lock;
  bool m_stopping = false;              // guarded by m_lock
  int m_connectionFd = -1;              // guarded by m_lock
  std::vector<std::string> m_requests;  // guarded by m_lock
  std::thread m_thread;
};
