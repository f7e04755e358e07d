#include "net/ToolSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FixtureServer.h"
#include "core/StopSignal.h"
#include "net/HostResolver.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Step = CFixtureStep;

constexpr const char* kLoopback = "127.0.0.1";
constexpr auto kGuard = CFixtureServer::kGuard;
// A wait that a stop ended returns well before a peer's guard time could have ended it.
constexpr auto kStopBound = kGuard / 2;
// Short enough to keep the suite quick, long enough that "returned at once" stands out.
constexpr auto kShortDeadline = 100ms;
// Time for the fixture's first bytes to reach the client before a test stops it.
constexpr auto kStopDelay = 100ms;

CFixtureServer TcpServer(CFixtureServer::Script script) {
  return CFixtureServer(kLoopback, 0, SOCK_STREAM, std::move(script));
}

// Stops `stop` from another thread after `delay`.
std::jthread StopAfter(CStopSignal& stop, std::chrono::milliseconds delay) {
  return std::jthread([&stop, delay] {
    std::this_thread::sleep_for(delay);
    stop.Stop();
  });
}

// Everything until the peer's close, through Receive with a small buffer.
std::string ReceiveToClose(CToolSocket& socket, size_t chunkSize = 5) {
  std::string text;
  std::vector<char> buffer(chunkSize);
  for (;;) {
    const ssize_t received = socket.Receive(buffer.data(), buffer.size(), CDeadline::In(kGuard));
    if (received < 0) {
      ADD_FAILURE() << "receive failed: " << std::strerror(socket.LastError());
      break;
    }
    if (received == 0) break;
    EXPECT_LE(static_cast<size_t>(received), buffer.size());
    text.append(buffer.data(), static_cast<size_t>(received));
  }
  return text;
}

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A listener that never accepts, with its one-place accept queue taken: the kernel drops
// further SYNs, so a connect to it waits like one to a host that never answers.
class CFullListener {
 public:
  CFullListener() : m_filler(m_idle) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_fd, 0) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("listener");
    }
    m_port = ntohs(address.sin_port);
    if (!m_filler.Connect(kLoopback, m_port)) throw std::runtime_error("filler connect");
  }
  ~CFullListener() { Close(); }
  CFullListener(const CFullListener&) = delete;
  CFullListener& operator=(const CFullListener&) = delete;

  uint16_t Port() const { return m_port; }

  // False when this kernel completes connects beyond the queue anyway.
  bool HoldsConnects() const {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in address = LoopbackAddress(m_port);
    connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    pollfd pfd{probe, POLLOUT, 0};
    const int ready = poll(&pfd, 1, 200);
    close(probe);
    return ready == 0;
  }

  // Refuses the connects waiting on it: the watchdog for a connect that ignores its end.
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

 private:
  CStopSignal m_idle;
  CToolSocket m_filler;
  int m_fd = -1;
  uint16_t m_port = 0;
};

// Closes `listener` after the guard time unless the test has ended first.
std::jthread Watchdog(CFullListener& listener) {
  return std::jthread([&listener](std::stop_token token) {
    const auto deadline = Clock::now() + kGuard;
    while (!token.stop_requested() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    if (!token.stop_requested()) listener.Close();
  });
}

TEST(ToolSocketTest, ConnectSendReceiveRoundTrip) {
  auto server = TcpServer({Step::ExpectLine(), Step::Send("pong\r\nsecond line\r\n")});
  CStopSignal stop;
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Create());
  ASSERT_TRUE(socket.Connect(kLoopback, server.Port())) << std::strerror(socket.LastError());
  ASSERT_TRUE(socket.Send("ping\r\n"));
  // A small buffer takes several receives; 0 marks the peer's close.
  EXPECT_EQ(ReceiveToClose(socket), "pong\r\nsecond line\r\n");
  EXPECT_EQ(server.Received(), std::vector<std::string>{"ping\r\n"});
}

TEST(ToolSocketTest, ReceiveReturnsZeroWhenPeerClosesWithoutSending) {
  auto server = TcpServer({Step::Close()});
  CStopSignal stop;
  CToolSocket socket(stop);
  // Connect creates the socket itself when Create was not called.
  ASSERT_TRUE(socket.Connect(kLoopback, server.Port())) << std::strerror(socket.LastError());
  char buffer[16];
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer), 0);
}

TEST(ToolSocketTest, ConnectToClosedPortIsRefused) {
  CStopSignal stop;
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Create());
  EXPECT_FALSE(socket.Connect(kLoopback, CFixtureServer::ClosedPort(kLoopback)));
  EXPECT_EQ(socket.LastError(), ECONNREFUSED);
  // The failed socket is gone; the next connect starts afresh and works.
  auto server = TcpServer({Step::Close()});
  ASSERT_TRUE(socket.Connect(kLoopback, server.Port())) << std::strerror(socket.LastError());
}

TEST(ToolSocketTest, StopFromAnotherThreadEndsWaitingReceive) {
  auto server = TcpServer({Step::StallUntilClosed()});
  CStopSignal stop;
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Connect(kLoopback, server.Port())) << std::strerror(socket.LastError());

  auto stopper = StopAfter(stop, kStopDelay);
  const auto start = Clock::now();
  char buffer[16];
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer), -1);
  EXPECT_EQ(socket.LastError(), ECANCELED);
  EXPECT_LT(Clock::now() - start, kStopBound);
}

TEST(ToolSocketTest, PendingConnectEndsByStopOrDeadline) {
  struct {
    const char* name;
    bool stopIt;
    std::optional<std::chrono::milliseconds> deadline;
    int error;
  } const cases[] = {
      {"stop, no deadline", true, std::nullopt, ECANCELED},
      {"stop before the deadline", true, kGuard, ECANCELED},
      {"deadline", false, kShortDeadline, ETIMEDOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFullListener listener;
    if (!listener.HoldsConnects()) GTEST_SKIP() << "this kernel does not hold connects";
    auto watchdog = Watchdog(listener);
    CStopSignal stop;
    std::jthread stopper;
    if (c.stopIt) stopper = StopAfter(stop, kStopDelay);
    CToolSocket socket(stop);
    const auto start = Clock::now();
    const CDeadline deadline = c.deadline ? CDeadline::In(*c.deadline) : CDeadline::Never();
    EXPECT_FALSE(socket.Connect(kLoopback, listener.Port(), deadline));
    EXPECT_EQ(socket.LastError(), c.error) << std::strerror(socket.LastError());
    if (!c.stopIt) {
      EXPECT_GE(Clock::now() - start, *c.deadline);
    }
  }
}

TEST(ToolSocketTest, ConnectAfterStopFailsAtOnceWithoutContactingPeer) {
  auto server = TcpServer({Step::Close()});
  CStopSignal stop;
  stop.Stop();
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Create());
  EXPECT_FALSE(socket.Connect(kLoopback, server.Port()));
  EXPECT_EQ(socket.LastError(), ECANCELED);
  EXPECT_FALSE(server.WaitForServed(1, 200ms));

  char buffer[4];
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer), -1);
  EXPECT_EQ(socket.LastError(), ECANCELED);
  EXPECT_FALSE(socket.Send("x"));
  EXPECT_EQ(socket.LastError(), ECANCELED);
}

// Each call that waits ends at its deadline with ETIMEDOUT, and a stop still ends it with
// ECANCELED while a deadline is set.
TEST(ToolSocketTest, WaitingCallsEndAtDeadlineOrStop) {
  struct {
    const char* name;
    CFixtureServer::Script script;
    // Makes the call; true when it failed, as it must.
    std::function<bool(CToolSocket&, const CDeadline&)> call;
  } const cases[] = {
      {"Receive",
       {Step::StallUntilClosed()},
       [](CToolSocket& socket, const CDeadline& deadline) {
         char buffer[16];
         return socket.Receive(buffer, sizeof buffer, deadline) == -1;
       }},
      {"ReceiveLine",
       {Step::Send("no end"), Step::StallUntilClosed()},
       [](CToolSocket& socket, const CDeadline& deadline) {
         std::string line;
         const ELineResult result = socket.ReceiveLine(line, 100, deadline);
         EXPECT_EQ(line, "no end");  // the text so far comes back with the failure
         return result == ELineResult::kFailed;
       }},
      {"Send",
       // The server reads nothing, so the send buffers fill up and stay full.
       {Step::StallUntilClosed()},
       [](CToolSocket& socket, const CDeadline& deadline) {
         const int small = 4096;
         setsockopt(socket.Handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
         return !socket.Send(std::string(16 << 20, 's'), deadline);
       }},
  };
  for (const auto& c : cases) {
    for (const bool stopIt : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stopIt ? " stopped" : " timed out"));
      auto server = TcpServer(c.script);
      CStopSignal stop;
      CToolSocket socket(stop);
      ASSERT_TRUE(socket.Connect(kLoopback, server.Port())) << std::strerror(socket.LastError());
      std::jthread stopper;
      if (stopIt) stopper = StopAfter(stop, kStopDelay);
      const auto start = Clock::now();
      EXPECT_TRUE(c.call(socket, CDeadline::In(stopIt ? kGuard : kShortDeadline)));
      const auto elapsed = Clock::now() - start;
      EXPECT_EQ(socket.LastError(), stopIt ? ECANCELED : ETIMEDOUT)
          << std::strerror(socket.LastError());
      EXPECT_LT(elapsed, kStopBound);
      if (!stopIt) {
        EXPECT_GE(elapsed, kShortDeadline);
      }
    }
  }
}

TEST(ToolSocketTest, LineThatMissedItsDeadlineIsCompletedByTheNextCall) {
  auto server = TcpServer(
      {Step::Send("no end"), Step::ExpectLine(), Step::Send(" yet\r\nnext\n"), Step::Close()});
  CStopSignal stop;
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Connect(kLoopback, server.Port())) << std::strerror(socket.LastError());
  std::string line;
  ASSERT_EQ(socket.ReceiveLine(line, 100, CDeadline::In(kShortDeadline)), ELineResult::kFailed);
  EXPECT_EQ(socket.LastError(), ETIMEDOUT);
  ASSERT_TRUE(socket.Send("go\n"));
  EXPECT_EQ(socket.ReceiveLine(line, 100, CDeadline::In(kGuard)), ELineResult::kLine);
  EXPECT_EQ(line, "no end yet");
  EXPECT_EQ(socket.ReceiveLine(line, 100, CDeadline::In(kGuard)), ELineResult::kLine);
  EXPECT_EQ(line, "next");
}

TEST(ToolSocketTest, ReceiveLineSplitsTheStream) {
  using R = ELineResult;
  struct {
    const char* name;
    CFixtureServer::Script script;  // what the server sends, then it closes
    size_t maxLength;
    std::vector<std::pair<ELineResult, std::string>> lines;
    int error;         // LastError after the last kFailed
    const char* rest;  // what Receive gets after the lines, up to the close
  } const cases[] = {
      {"CR LF", {Step::Send("HELO there\r\n")}, 64, {{R::kLine, "HELO there"}}, 0, ""},
      {"bare LF", {Step::Send("one\ntwo\n")}, 64, {{R::kLine, "one"}, {R::kLine, "two"}}, 0, ""},
      {"empty lines", {Step::Send("\r\n\n")}, 64, {{R::kLine, ""}, {R::kLine, ""}}, 0, ""},
      {"a CR inside a line stays", {Step::Send("a\rb\r\r\n")}, 64, {{R::kLine, "a\rb\r"}}, 0, ""},
      {"line split across writes, CR apart from LF",
       {Step::Send("par"), Step::Stall(20ms), Step::Send("tial\r"), Step::Stall(20ms),
        Step::Send("\nnext"), Step::Stall(20ms), Step::Send("\n")},
       64,
       {{R::kLine, "partial"}, {R::kLine, "next"}},
       0,
       ""},
      {"two lines in one write, Receive gets the rest",
       {Step::Send("first\r\nsecond\r\nrest of it")},
       64,
       {{R::kLine, "first"}, {R::kLine, "second"}},
       0,
       "rest of it"},
      {"lines of exactly the cap",
       {Step::Send("abcde\r\nfghij\nk\r\n")},
       5,
       {{R::kLine, "abcde"}, {R::kLine, "fghij"}, {R::kLine, "k"}},
       0,
       ""},
      {"CR LF split at the cap",
       {Step::Send("abcde\r"), Step::Stall(20ms), Step::Send("\n")},
       5,
       {{R::kLine, "abcde"}},
       0,
       ""},
      {"over the cap: pieces of the cap, then the rest of the line",
       {Step::Send("abcdefghijkl\r\nok\r\n")},
       5,
       {{R::kTooLong, "abcde"}, {R::kTooLong, "fghij"}, {R::kLine, "kl"}, {R::kLine, "ok"}},
       0,
       ""},
      {"one byte over the cap",
       {Step::Send("abcdef\n")},
       5,
       {{R::kTooLong, "abcde"}, {R::kLine, "f"}},
       0,
       ""},
      {"over the cap leaves the line's rest to Receive",
       {Step::Send("abcd"), Step::Stall(20ms), Step::Send("efg\r\n")},
       4,
       {{R::kTooLong, "abcd"}},
       0,
       "efg\r\n"},
      {"close mid-line",
       {Step::Send("no end")},
       64,
       {{R::kClosed, "no end"}, {R::kClosed, ""}},
       0,
       ""},
      {"reset", {Step::Reset()}, 64, {{R::kFailed, ""}}, ECONNRESET, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = TcpServer(c.script);
    CStopSignal stop;
    CToolSocket socket(stop);
    ASSERT_TRUE(socket.Connect(kLoopback, server.Port())) << std::strerror(socket.LastError());
    for (const auto& [result, text] : c.lines) {
      std::string line = "stale";
      EXPECT_EQ(socket.ReceiveLine(line, c.maxLength, CDeadline::In(kGuard)), result);
      EXPECT_EQ(line, text);
    }
    if (c.error != 0) {
      EXPECT_EQ(socket.LastError(), c.error) << std::strerror(socket.LastError());
    }
    if (c.rest != nullptr) {
      EXPECT_EQ(ReceiveToClose(socket, 3), c.rest);
    }
  }
}

TEST(ToolSocketTest, StopEndsWaitingReceiveLineWithTheTextSoFar) {
  auto server = TcpServer({Step::Send("half"), Step::StallUntilClosed()});
  CStopSignal stop;
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Connect(kLoopback, server.Port())) << std::strerror(socket.LastError());
  auto stopper = StopAfter(stop, kStopDelay);
  const auto start = Clock::now();
  std::string line;
  EXPECT_EQ(socket.ReceiveLine(line, 100), ELineResult::kFailed);
  EXPECT_EQ(socket.LastError(), ECANCELED);
  EXPECT_EQ(line, "half");
  EXPECT_LT(Clock::now() - start, kStopBound);
}

TEST(ToolSocketTest, IsReadableSeesBufferedBytesAndTheClose) {
  auto server = TcpServer({Step::ExpectLine(), Step::Send("x\ny"), Step::ExpectLine()});
  CStopSignal stop;
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Connect(kLoopback, server.Port())) << std::strerror(socket.LastError());
  EXPECT_FALSE(socket.IsReadable());  // the server waits for a line first

  ASSERT_TRUE(socket.Send("go\n"));
  std::string line;
  ASSERT_EQ(socket.ReceiveLine(line, 10, CDeadline::In(kGuard)), ELineResult::kLine);
  EXPECT_EQ(line, "x");
  EXPECT_TRUE(socket.IsReadable());  // "y" came with the line
  char byte = 0;
  ASSERT_EQ(socket.Receive(&byte, 1, CDeadline::In(kGuard)), 1);
  EXPECT_EQ(byte, 'y');
  EXPECT_FALSE(socket.IsReadable());

  ASSERT_TRUE(socket.Send("end\n"));  // the server closes
  const auto deadline = Clock::now() + kGuard;
  while (!socket.IsReadable() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(socket.IsReadable());
  EXPECT_EQ(socket.Receive(&byte, 1), 0);
}

TEST(ToolSocketTest, ConnectedUdpExchangesWholeDatagrams) {
  // Each exchange: a datagram in, a long one and a short one back.
  CFixtureServer server(
      kLoopback, 0, SOCK_DGRAM,
      {Step::Expect(""), Step::Send(std::string(100, 'a')), Step::Send("second")});
  CStopSignal stop;
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Create(SOCK_DGRAM));
  ASSERT_TRUE(socket.Connect(kLoopback, server.Port())) << std::strerror(socket.LastError());
  // Some services are asked with an empty datagram: it must still go out.
  for (const std::string request : {"query", ""}) {
    SCOPED_TRACE(request);
    ASSERT_TRUE(socket.Send(request)) << std::strerror(socket.LastError());
    char buffer[64];
    // A datagram longer than the buffer is cut, and its tail does not leak into the next.
    ASSERT_EQ(socket.Receive(buffer, 10, CDeadline::In(kGuard)), 10)
        << std::strerror(socket.LastError());
    EXPECT_EQ(std::string(buffer, 10), std::string(10, 'a'));
    const ssize_t received = socket.Receive(buffer, sizeof buffer, CDeadline::In(kGuard));
    ASSERT_GE(received, 0) << std::strerror(socket.LastError());
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(received)), "second");
  }
  EXPECT_TRUE(server.WaitForServed(2));
  EXPECT_EQ(server.Received(), (std::vector<std::string>{"query", ""}));
}

TEST(ToolSocketTest, UdpToClosedPortIsRefused) {
  CStopSignal stop;
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Create(SOCK_DGRAM));
  ASSERT_TRUE(socket.Connect(kLoopback, CFixtureServer::ClosedPort(kLoopback, SOCK_DGRAM)));
  ASSERT_TRUE(socket.Send("anyone?")) << std::strerror(socket.LastError());
  char buffer[16];
  // The ICMP port unreachable ends the wait; without it this would run into the deadline.
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer, CDeadline::In(kGuard)), -1);
  EXPECT_EQ(socket.LastError(), ECONNREFUSED) << std::strerror(socket.LastError());
}

TEST(HostResolverTest, DottedQuadNeedsNoLookup) {
  struct {
    const char* text;
    uint32_t hostOrder;
  } const cases[] = {
      {"127.0.0.1", 0x7f000001},
      {"192.0.2.17", 0xc0000211},
      {"0.0.0.0", 0},
      {"255.255.255.255", 0xffffffff},
  };
  // A lookup would give up on a stopped signal, so an answer here proves there was none.
  CStopSignal stopped;
  stopped.Stop();
  const CStopSignal* const stops[] = {nullptr, &stopped};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (const CStopSignal* stop : stops) {
      const auto address = ResolveHostIPv4(c.text, stop);
      ASSERT_TRUE(address.has_value());
      EXPECT_EQ(address->s_addr, htonl(c.hostOrder));  // network byte order
      EXPECT_EQ(AddressToText(*address), c.text);
    }
  }
}

}  // namespace
