// Whois runs against a fixture server on 127.0.0.3:43 (also named whois.test), and a stop
// while connecting to an address that never answers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>

#include "AskText.h"
#include "FixtureServer.h"
#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "tools/textservice/TextQuery.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kWhoisAddress = "127.0.0.3";
// Generous bound for "a stop ends the run at once"; only a guard against hangs.
constexpr auto kPrompt = 2s;

CTextAnswer AskWhois(const CStopSignal& stop, const std::string& server, const CQueryParts& parts) {
  return AskTextService(stop, server, kWhoisPort, QueryLine(parts.query));
}

struct CQueryCase {
  const char* domainText;
  const char* userText;
  const char* sent;
};

void PrintTo(const CQueryCase& c, std::ostream* os) {
  *os << '"' << c.domainText << "\" user \"" << c.userText << '"';
}

class WhoisQueryTest : public testing::TestWithParam<CQueryCase> {};

TEST_P(WhoisQueryTest, SendsExactlyTheQueryLine) {
  const CQueryCase& c = GetParam();
  const CFixtureServer server(kWhoisAddress, kWhoisPort,
                              CFixtureServer::Answer("Domain Name: EXAMPLE.TEST\r\n"));
  const CStopSignal stop;
  const CTextAnswer answer =
      AskWhois(stop, "whois.test", SplitWhoisQuery(c.domainText, c.userText));
  EXPECT_TRUE(answer.connected);
  EXPECT_EQ(answer.text, "Domain Name: EXAMPLE.TEST\r\n");
  EXPECT_EQ(server.Requests(), std::vector<std::string>{c.sent});
}

INSTANTIATE_TEST_SUITE_P(
    Queries, WhoisQueryTest,
    testing::Values(CQueryCase{"user@example.test", "", "user@example.test\r\n"},
                    CQueryCase{"example.test", "admin", "admin@example.test\r\n"},
                    CQueryCase{"example.test", "", "example.test\r\n"},
                    CQueryCase{"", "", "\r\n"}));

struct CAnswerCase {
  const char* name;
  std::string served;
  std::string expected;
};

void PrintTo(const CAnswerCase& c, std::ostream* os) { *os << c.name; }

std::string SeveralMegabytes() {
  std::string text;
  for (int i = 0; text.size() < 6 * 1024 * 1024; ++i) {
    text += "% record " + std::to_string(i) + ": registrant contact data\r\n";
  }
  return text;
}

class WhoisAnswerTest : public testing::TestWithParam<CAnswerCase> {};

TEST_P(WhoisAnswerTest, ArrivesWholeWithCrLfLines) {
  const CFixtureServer server(kWhoisAddress, kWhoisPort, CFixtureServer::Answer(GetParam().served));
  const CStopSignal stop;
  const CTextAnswer answer = AskWhois(stop, kWhoisAddress, SplitWhoisQuery("example.test", ""));
  EXPECT_TRUE(answer.connected);
  // Compared as a flag so a mismatch of megabytes does not flood the log.
  EXPECT_TRUE(answer.text == GetParam().expected)
      << "got " << answer.text.size() << " bytes, expected " << GetParam().expected.size();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WhoisAnswerTest,
    testing::Values(CAnswerCase{"CrLf", "Domain: EXAMPLE.TEST\r\nStatus: active\r\n",
                                "Domain: EXAMPLE.TEST\r\nStatus: active\r\n"},
                    CAnswerCase{"BareLf", "Domain: EXAMPLE.TEST\n\nStatus: active\n",
                                "Domain: EXAMPLE.TEST\r\n\r\nStatus: active\r\n"},
                    CAnswerCase{"LoneCrKept", "a\rb\n", "a\rb\r\n"},
                    // CR as the last byte of the first 512-byte read, its LF first of the next: the
                    // pair must not turn into CR CR LF.
                    CAnswerCase{"CrLfAcrossReads", std::string(511, 'x') + "\r\nnext\n",
                                std::string(511, 'x') + "\r\nnext\r\n"},
                    CAnswerCase{"NulBytes", std::string("a\0b\r\n\0\n", 7),
                                std::string("a\0b\r\n\0\r\n", 8)},
                    CAnswerCase{"SeveralMegabytes", SeveralMegabytes(), SeveralMegabytes()}),
    [](const testing::TestParamInfo<CAnswerCase>& param) { return std::string(param.param.name); });

TEST(WhoisPeerTest, ServerClosingAtOnceGivesConnectedEmptyAnswer) {
  const CFixtureServer server(kWhoisAddress, kWhoisPort, CFixtureServer::Answer(""),
                              CFixtureServer::EFirstLine::Skip);
  const CStopSignal stop;
  const CTextAnswer answer = AskWhois(stop, kWhoisAddress, SplitWhoisQuery("example.test", ""));
  EXPECT_TRUE(answer.connected);
  EXPECT_EQ(answer.text, "");
}

TEST(WhoisPeerTest, EndlessAnswerEndsAtTheLimit) {
  const CFixtureServer server(kWhoisAddress, kWhoisPort,
                              CFixtureServer::Flood(std::string(8192, 'w')));
  CStopSignal stop;
  // Hang guard only: stops the run if the limit does not end it.
  std::jthread guard([&stop](std::stop_token token) {
    std::mutex lock;
    std::unique_lock held(lock);
    std::condition_variable_any().wait_for(held, token, 60s, [] { return false; });
    if (!token.stop_requested()) stop.Stop();
  });
  const CTextAnswer answer = AskWhois(stop, kWhoisAddress, SplitWhoisQuery("example.test", ""));
  EXPECT_FALSE(stop.IsStopped());
  EXPECT_TRUE(answer.connected);
  EXPECT_EQ(answer.text.size(), kMaxTextAnswer);
  EXPECT_EQ(answer.text.find_first_not_of('w'), std::string::npos);
}

TEST(WhoisPeerTest, StopWhileReceivingKeepsTheTextSoFar) {
  CStopSignal stop;
  std::atomic<Clock::rep> stoppedAt{0};
  // Sends part of an answer, gives the client time to take it in, stops the run from this
  // (the server's) thread and holds the connection open.
  const CFixtureServer server(kWhoisAddress, kWhoisPort, [&](int fd, const std::string&) {
    if (!CFixtureServer::SendAll(fd, "Domain: EXAMPLE.TEST\nRegistrar:")) return;
    std::this_thread::sleep_for(200ms);
    stoppedAt = Clock::now().time_since_epoch().count();
    stop.Stop();
    CFixtureServer::WaitForClose(fd);
  });
  const CTextAnswer answer = AskWhois(stop, kWhoisAddress, SplitWhoisQuery("example.test", ""));
  const auto returnedAt = Clock::now();
  ASSERT_NE(stoppedAt.load(), 0);
  EXPECT_LT(returnedAt - Clock::time_point(Clock::duration(stoppedAt.load())), kPrompt);
  EXPECT_TRUE(answer.connected);
  EXPECT_EQ(answer.text, "Domain: EXAMPLE.TEST\r\nRegistrar:");
}

TEST(WhoisPeerTest, StopWhileConnectingToSilentServer) {
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  ASSERT_FALSE(silent.empty());
  CStopSignal stop;
  std::atomic<Clock::rep> stoppedAt{0};
  std::jthread stopper([&] {
    std::this_thread::sleep_for(200ms);
    stoppedAt = Clock::now().time_since_epoch().count();
    stop.Stop();
  });
  const CTextAnswer answer = AskWhois(stop, silent, SplitWhoisQuery("example.test", ""));
  const auto returnedAt = Clock::now();
  // Zero would mean the connect failed by itself: the address was not silent.
  ASSERT_NE(stoppedAt.load(), 0);
  EXPECT_LT(returnedAt - Clock::time_point(Clock::duration(stoppedAt.load())), kPrompt);
  EXPECT_EQ(answer.result.status, EStatus::kStopped);  // a stop, not "cannot connect"
  EXPECT_EQ(answer.text, "");
}

}  // namespace
