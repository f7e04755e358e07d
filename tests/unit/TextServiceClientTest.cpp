#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "AskText.h"
#include "FixtureServer.h"
#include "core/StopSignal.h"
#include "tools/textservice/TextQuery.h"

namespace {

using namespace std::chrono_literals;
using Step = CFixtureStep;

constexpr const char* kLoopback = "127.0.0.1";
// A wait that a stop ended returns well before the server's guard could have ended it.
constexpr auto kStopBound = CFixtureServer::kGuard / 2;

CFixtureServer Serve(CFixtureServer::Script script) {
  return CFixtureServer(kLoopback, 0, SOCK_STREAM, std::move(script));
}

TEST(TextServiceClientTest, SendsRequestAndReturnsAnswerWithCrLf) {
  // Longer than several 512-byte chunks, with bare LF, CR LF and an empty line.
  std::string answer = "Login: alice\nName: Alice\r\n\n";
  std::string expected = "Login: alice\r\nName: Alice\r\n\r\n";
  for (int i = 0; i < 200; ++i) {
    answer += "plan line " + std::to_string(i) + "\n";
    expected += "plan line " + std::to_string(i) + "\r\n";
  }
  CTextAnswer result;
  std::vector<std::string> received;
  {
    const CFixtureServer server = Serve({Step::ExpectLine(), Step::Send(answer)});
    CStopSignal stop;
    result = AskTextService(stop, kLoopback, server.Port(), QueryLine("alice"));
    received = server.Received();
  }
  EXPECT_EQ(received, std::vector<std::string>{"alice\r\n"});  // exactly the line
  EXPECT_TRUE(result.connected);
  EXPECT_TRUE(result.result.IsOk());
  EXPECT_EQ(result.text, expected);
}

TEST(TextServiceClientTest, EmptyRequestSendsNothing) {
  CTextAnswer result;
  std::string received = "unset";
  {
    // Speaks first and closes its side, then keeps whatever the client sends until it hangs up.
    const CFixtureServer server(
        kLoopback, 0,
        [&received](int fd, const std::string&) {
          CFixtureServer::SendAll(fd, "Tuesday\n");
          shutdown(fd, SHUT_WR);
          received.clear();
          char chunk[64];
          for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, 0)) > 0;) {
            received.append(chunk, static_cast<size_t>(n));
          }
        },
        CFixtureServer::EFirstLine::Skip);
    CStopSignal stop;
    result = AskTextService(stop, kLoopback, server.Port(), "");
    ASSERT_TRUE(server.WaitForServed(1));
  }
  EXPECT_TRUE(result.connected);
  EXPECT_TRUE(result.result.IsOk());
  EXPECT_EQ(result.text, "Tuesday\r\n");
  EXPECT_EQ(received, "");
}

TEST(TextServiceClientTest, EndlessAnswerStopsAtMaxBytes) {
  const CFixtureServer server(kLoopback, 0, CFixtureServer::Flood(std::string(64 * 1024, 'x')),
                              CFixtureServer::EFirstLine::Skip);
  CStopSignal stop;
  const CTextAnswer result = AskTextService(stop, kLoopback, server.Port(), "", 1000);
  EXPECT_TRUE(result.connected);
  EXPECT_EQ(result.text, std::string(1000, 'x'));
  // The flood ends only when the client hangs up (or after the guard time).
  EXPECT_TRUE(server.WaitForServed(1, kStopBound)) << "the client read on past its cap";
}

TEST(TextServiceClientTest, RefusedConnectionFailsWithTheHost) {
  CStopSignal stop;
  const CTextAnswer result =
      AskTextService(stop, kLoopback, CFixtureServer::ClosedPort(kLoopback), "\r\n");
  EXPECT_FALSE(result.connected);
  EXPECT_EQ(result.result.Text(), "연결할 수 없음: 127.0.0.1");
  EXPECT_EQ(result.text, "");
}

TEST(TextServiceClientTest, StopWhileReceivingKeepsTextSoFar) {
  const CFixtureServer server =
      Serve({Step::ExpectLine(), Step::Send("partial\nanswer"), Step::StallUntilClosed()});
  CStopSignal stop;
  // Shows each piece as it comes: the stop follows the first one.
  class CStopAtText final : public CRecordingListener {
   public:
    explicit CStopAtText(CStopSignal& stop) : m_stop(stop) {}
    void OnText(const std::string& text) override {
      CRecordingListener::OnText(text);
      m_stop.Stop();
    }

   private:
    CStopSignal& m_stop;
  } listener(stop);
  const auto start = std::chrono::steady_clock::now();
  const CResult result = ExchangeText(stop, kLoopback, server.Port(), "\r\n", listener);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kStopBound);
  EXPECT_EQ(result.status, EStatus::kStopped);
  EXPECT_EQ(listener.Output().text, "partial\r\nanswer");
}

// A slow server's text shows while it is still talking, not only when it closes; a CR LF split
// between two pieces still becomes one line end.
TEST(TextServiceClientTest, TextArrivesPieceByPieceAsTheServerSendsIt) {
  const CFixtureServer server =
      Serve({Step::ExpectLine(), Step::Send("first\r"), Step::Stall(300ms),
             Step::Send("\nsecond\n"), Step::Stall(300ms), Step::Send("third")});
  std::vector<std::string> pieces;
  class CPieces final : public CRecordingListener {
   public:
    explicit CPieces(std::vector<std::string>& pieces) : m_pieces(pieces) {}
    void OnText(const std::string& text) override {
      CRecordingListener::OnText(text);
      m_pieces.push_back(text);
    }

   private:
    std::vector<std::string>& m_pieces;
  } listener(pieces);
  CStopSignal stop;
  EXPECT_TRUE(ExchangeText(stop, kLoopback, server.Port(), "\r\n", listener).IsOk());
  EXPECT_EQ(pieces, (std::vector<std::string>{"first\r", "\nsecond\r\n", "third"}));
  EXPECT_EQ(listener.Output().text, "first\r\nsecond\r\nthird");
}

// An answer cut short keeps what came and says why, instead of passing for a whole answer.
TEST(TextServiceClientTest, AnswerCutShortSaysWhy) {
  const struct {
    const char* name;
    CFixtureServer::Script script;
    size_t maxBytes;
    std::string status;  // the start of it
    std::string text;
  } cases[] = {
      {"reset",
       {Step::ExpectLine(), Step::Send("half an\n"), Step::Reset()},
       1000,
       "연결이 끊어져 응답이 완전하지 않습니다: ",
       "half an\r\n"},
      {"silent",
       {Step::ExpectLine(), Step::Send("slow"), Step::StallUntilClosed()},
       1000,
       "1초 동안 서버가 응답하지 않아",
       "slow"},
      {"over the cap",
       {Step::ExpectLine(), Step::Send("0123456789"), Step::StallUntilClosed()},
       8,
       "응답이 8 바이트를 넘어",
       "01234567"},
      {"closed at the cap", {Step::ExpectLine(), Step::Send("01234567")}, 8, "", "01234567"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CFixtureServer server = Serve(c.script);
    CStopSignal stop;
    CRecordingListener listener;
    const CResult result = ExchangeText(stop, kLoopback, server.Port(), "\r\n", listener,
                                        std::chrono::seconds(1), c.maxBytes);
    EXPECT_EQ(listener.Output().text, c.text);
    EXPECT_EQ(listener.Output().status.substr(0, c.status.size()), c.status);
    EXPECT_EQ(result.IsFailed(), !c.status.empty());
    EXPECT_EQ(result.Text(), "");  // no message box: the page shows the status under the text
  }
}

}  // namespace
