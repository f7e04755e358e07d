#include "net/ToolSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "LoopbackPeer.h"
#include "core/StopSignal.h"
#include "net/HostResolver.h"

namespace {

using namespace std::chrono_literals;
using loopback::CListener;

constexpr const char* kLoopback = "127.0.0.1";

TEST(ToolSocketTest, ConnectSendReceiveRoundTrip) {
  CListener listener;
  std::string request;
  {
    auto peer = loopback::ServeOne(listener, [&request](int fd, std::stop_token) {
      request = loopback::ReadUntil(fd, "\r\n");
      loopback::SendAll(fd, "pong\r\nsecond line\r\n");
    });
    CStopSignal stop;
    CToolSocket socket(stop);
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect(kLoopback, listener.Port())) << std::strerror(socket.LastError());
    ASSERT_TRUE(socket.Send("ping\r\n"));

    // A small buffer takes several receives; 0 marks the peer's close.
    std::string answer;
    char buffer[5];
    for (;;) {
      const ssize_t received = socket.Receive(buffer, sizeof buffer);
      ASSERT_GE(received, 0) << std::strerror(socket.LastError());
      if (received == 0) break;
      EXPECT_LE(static_cast<size_t>(received), sizeof buffer);
      answer.append(buffer, static_cast<size_t>(received));
    }
    EXPECT_EQ(answer, "pong\r\nsecond line\r\n");
  }
  EXPECT_EQ(request, "ping\r\n");
}

TEST(ToolSocketTest, ReceiveReturnsZeroWhenPeerClosesWithoutSending) {
  CListener listener;
  auto peer = loopback::ServeOne(listener, [](int, std::stop_token) {});
  CStopSignal stop;
  CToolSocket socket(stop);
  // Connect creates the socket itself when Create was not called.
  ASSERT_TRUE(socket.Connect(kLoopback, listener.Port())) << std::strerror(socket.LastError());
  char buffer[16];
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer), 0);
}

TEST(ToolSocketTest, ConnectToClosedPortIsRefused) {
  CStopSignal stop;
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Create());
  EXPECT_FALSE(socket.Connect(kLoopback, loopback::ClosedPort()));
  EXPECT_EQ(socket.LastError(), ECONNREFUSED);
}

TEST(ToolSocketTest, StopFromAnotherThreadEndsWaitingReceive) {
  CListener listener;
  // Silent until the test ends (or the guard time passes).
  auto peer =
      loopback::ServeOne(listener, [](int, std::stop_token token) { loopback::HoldUntil(token); });
  CStopSignal stop;
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Connect(kLoopback, listener.Port())) << std::strerror(socket.LastError());

  std::jthread stopper([&stop] {
    std::this_thread::sleep_for(50ms);
    stop.Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  char buffer[16];
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer), -1);
  EXPECT_EQ(socket.LastError(), ECANCELED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, loopback::kStopBound);
}

TEST(ToolSocketTest, StopFromAnotherThreadEndsPendingConnect) {
  // A zero backlog admits one connection; while it waits unaccepted, the listener drops
  // further SYNs, so the next connect waits like one to a host that never answers.
  CListener listener(0);
  const uint16_t port = listener.Port();
  CStopSignal idle;
  CToolSocket filler(idle);
  ASSERT_TRUE(filler.Connect(kLoopback, port)) << std::strerror(filler.LastError());
  {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback::Address(port);
    connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    pollfd pfd{probe, POLLOUT, 0};
    const int ready = poll(&pfd, 1, 200);
    close(probe);
    if (ready != 0) GTEST_SKIP() << "this kernel does not hold connects at a full backlog";
  }

  CStopSignal stop;
  CToolSocket socket(stop);
  std::jthread stopper([&stop, &listener](std::stop_token token) {
    std::this_thread::sleep_for(50ms);
    stop.Stop();
    // Watchdog: should the stop be lost, closing the listener refuses the connect.
    const auto deadline = std::chrono::steady_clock::now() + loopback::kGuard;
    while (!token.stop_requested() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    if (!token.stop_requested()) listener.Close();
  });
  EXPECT_FALSE(socket.Connect(kLoopback, port));
  EXPECT_EQ(socket.LastError(), ECANCELED);
}

TEST(ToolSocketTest, ConnectAfterStopFailsAtOnceWithoutContactingPeer) {
  CListener listener;
  CStopSignal stop;
  stop.Stop();
  CToolSocket socket(stop);
  ASSERT_TRUE(socket.Create());
  EXPECT_FALSE(socket.Connect(kLoopback, listener.Port()));
  EXPECT_EQ(socket.LastError(), ECANCELED);
  EXPECT_EQ(listener.Accept(100ms), -1);

  char buffer[4];
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer), -1);
  EXPECT_EQ(socket.LastError(), ECANCELED);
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
