#include "AskText.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "LoopbackPeer.h"
#include "core/StopSignal.h"
#include "tools/textservice/TextQuery.h"

namespace {

using namespace std::chrono_literals;
using loopback::CListener;

constexpr const char* kLoopback = "127.0.0.1";

TEST(TextServiceClientTest, SendsRequestAndReturnsAnswerWithCrLf) {
  // Longer than several 512-byte chunks, with bare LF, CR LF and an empty line.
  std::string answer = "Login: alice\nName: Alice\r\n\n";
  std::string expected = "Login: alice\r\nName: Alice\r\n\r\n";
  for (int i = 0; i < 200; ++i) {
    answer += "plan line " + std::to_string(i) + "\n";
    expected += "plan line " + std::to_string(i) + "\r\n";
  }

  CListener listener;
  std::string request;
  CTextAnswer result;
  {
    auto peer = loopback::ServeOne(listener, [&](int fd, std::stop_token) {
      request = loopback::ReadUntil(fd, "\r\n");
      loopback::SendAll(fd, answer);
    });
    CStopSignal stop;
    result = AskTextService(stop, kLoopback, listener.Port(), QueryLine("alice"));
  }
  EXPECT_EQ(request, "alice\r\n");  // exactly the line, nothing more
  EXPECT_TRUE(result.connected);
  EXPECT_EQ(result.text, expected);
}

TEST(TextServiceClientTest, EmptyRequestSendsNothing) {
  CListener listener;
  std::string received = "unset";
  CTextAnswer result;
  {
    auto peer = loopback::ServeOne(listener, [&received](int fd, std::stop_token) {
      loopback::SendAll(fd, "Tuesday\n");
      shutdown(fd, SHUT_WR);
      received = loopback::ReadToClose(fd);  // until the client hangs up
    });
    CStopSignal stop;
    result = AskTextService(stop, kLoopback, listener.Port(), "");
  }
  EXPECT_TRUE(result.connected);
  EXPECT_EQ(result.text, "Tuesday\r\n");
  EXPECT_EQ(received, "");
}

TEST(TextServiceClientTest, EndlessAnswerStopsAtMaxBytes) {
  CListener listener;
  bool hungUp = false;
  CTextAnswer result;
  {
    // Talks until the client hangs up. The 32 MiB budget, far beyond what socket buffers
    // hold, only keeps a client without a cap from reading forever.
    auto peer = loopback::ServeOne(listener, [&hungUp](int fd, std::stop_token) {
      const std::string block(64 * 1024, 'x');
      for (int i = 0; i < 512 && !hungUp; ++i) {
        hungUp = send(fd, block.data(), block.size(), MSG_NOSIGNAL) < 0;
      }
    });
    CStopSignal stop;
    result = AskTextService(stop, kLoopback, listener.Port(), "", 1000);
  }
  EXPECT_TRUE(result.connected);
  EXPECT_EQ(result.text, std::string(1000, 'x'));
  EXPECT_TRUE(hungUp) << "the client read on past its cap";
}

TEST(TextServiceClientTest, RefusedConnectionGivesNoText) {
  CStopSignal stop;
  const CTextAnswer result = AskTextService(stop, kLoopback, loopback::ClosedPort(), "\r\n");
  EXPECT_FALSE(result.connected);
  EXPECT_EQ(result.text, "");
}

TEST(TextServiceClientTest, StopWhileReceivingKeepsTextSoFar) {
  CListener listener;
  CStopSignal stop;
  std::atomic<bool> sent{false};
  // Sends a part, then stays silent until the test ends.
  auto peer = loopback::ServeOne(listener, [&sent](int fd, std::stop_token token) {
    loopback::ReadUntil(fd, "\r\n");
    loopback::SendAll(fd, "partial\nanswer");
    sent = true;
    loopback::HoldUntil(token);
  });
  std::jthread stopper([&stop, &sent] {
    const auto deadline = std::chrono::steady_clock::now() + loopback::kGuard;
    while (!sent && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    // Time for the client to take the part in before the stop arrives.
    std::this_thread::sleep_for(200ms);
    stop.Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  const CTextAnswer result = AskTextService(stop, kLoopback, listener.Port(), "\r\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, loopback::kStopBound);
  EXPECT_TRUE(result.connected);
  EXPECT_EQ(result.text, "partial\r\nanswer");
}

}  // namespace
