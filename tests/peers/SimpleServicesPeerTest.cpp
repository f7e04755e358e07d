// Quote of the day, daytime and character generator against xinetd's own daytime and chargen
// (127.0.0.7, TCP and UDP) and fixture servers for what xinetd never sends; then the command
// line.

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "FixtureServer.h"
#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "tools/textservice/SimpleServiceTools.h"
#include "tools/textservice/SimpleServices.h"
#include "tools/textservice/TextServiceClient.h"

namespace {

using namespace std::chrono_literals;

// Fixture peers listen here on the services' own ports (xinetd has 127.0.0.7).
constexpr const char* kFixtureAddr = "127.0.0.5";
constexpr auto kQuoteTimeout = static_cast<uint32_t>(kDefaultTextTimeout.count());

struct CRun {
  CResult result;
  CRunOutput output;
};

CRun RunDaytime(const std::string& host, uint32_t socketType,
                uint32_t timeout = kDefaultDaytimeTimeoutSeconds) {
  CRecordingListener listener;
  const CStopSignal stop;
  CNoServices services;
  CRun run;
  run.result = CDaytimeTool::Run({host}, {socketType, timeout}, services, stop, listener);
  run.output = listener.Output();
  return run;
}

// The number at the start of a read-out ("2147483648 Bytes", "1.005 sec" gives 1).
uint64_t LeadingNumber(const std::string& text) {
  uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

uint64_t Milliseconds(const std::string& timeText) {
  const size_t point = timeText.find('.');
  return LeadingNumber(timeText) * 1000 + LeadingNumber(timeText.substr(point + 1));
}

// The read-outs must agree with each other: the average is the total over the time, and
// lies between the minimum and the maximum.
void ExpectConsistentReadouts(const CRunOutput& output) {
  const std::string total = output.Readout(kCharGenTotal, "");
  const std::string time = output.Readout(kCharGenTime, "");
  ASSERT_TRUE(total.ends_with(" Bytes")) << total;
  ASSERT_TRUE(time.ends_with(" sec")) << time;
  const uint64_t bytes = LeadingNumber(total);
  const uint64_t ms = Milliseconds(time);
  ASSERT_GT(ms, 0u);
  const uint64_t average = LeadingNumber(output.Readout(kCharGenAverage, ""));
  EXPECT_EQ(average, bytes * 1000 / ms) << total << " in " << time;
  EXPECT_LE(LeadingNumber(output.Readout(kCharGenMinimum, "")), average);
  EXPECT_GE(LeadingNumber(output.Readout(kCharGenMaximum, "")), average);
}

struct CDaytimePeerCase {
  const char* name;
  uint32_t socketType;
};

class DaytimeXinetdTest : public testing::TestWithParam<CDaytimePeerCase> {};

TEST_P(DaytimeXinetdTest, ShowsTheServersLineWithoutItsEnd) {
  const CRun run = RunDaytime(PeerAddress("MORVANE_INETD_ADDR"), GetParam().socketType);
  ASSERT_TRUE(run.result.IsOk()) << run.result.Text();
  const std::string shown = run.output.Readout(kDaytimeDisplay, "");
  // xinetd: "13 DEC 2026 02:39:57 UTC\r\n".
  EXPECT_TRUE(shown.ends_with(" UTC")) << shown;
  EXPECT_EQ(shown.find_first_of("\r\n"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(Transports, DaytimeXinetdTest,
                         testing::Values(CDaytimePeerCase{"tcp", kSocketTypeTcp},
                                         CDaytimePeerCase{"udp", kSocketTypeUdp}),
                         [](const auto& param) { return std::string(param.param.name); });

struct CDaytimeFixtureCase {
  const char* name;
  int type;
  std::string answer;
  std::optional<std::string> shown;  // nullopt: the display is never set
};

class DaytimeFixtureTest : public testing::TestWithParam<CDaytimeFixtureCase> {};

TEST_P(DaytimeFixtureTest, ShowsOneReceiveOfTheAnswer) {
  const CDaytimeFixtureCase& c = GetParam();
  CFixtureServer::Script script;
  // A datagram server answers the client's datagram; a stream server speaks at once.
  if (c.type == SOCK_DGRAM) script.push_back(CFixtureStep::Expect(std::string(1, '\0')));
  if (!c.answer.empty()) script.push_back(CFixtureStep::Send(c.answer));
  if (c.type == SOCK_STREAM) script.push_back(CFixtureStep::Close());
  const CFixtureServer server(kFixtureAddr, kDaytimePort, c.type, script);
  const CRun run = RunDaytime(kFixtureAddr, c.type == SOCK_DGRAM ? kSocketTypeUdp : kSocketTypeTcp);
  EXPECT_TRUE(run.result.IsOk()) << run.result.Text();
  if (c.shown) {
    EXPECT_EQ(run.output.Readout(kDaytimeDisplay, "<unset>"), *c.shown);
  } else {
    EXPECT_TRUE(run.output.readouts.empty());
  }
  if (c.type == SOCK_DGRAM) {
    // One byte of value 0, and nothing else.
    EXPECT_EQ(server.Received(), std::vector<std::string>{std::string(1, '\0')});
  } else {
    ASSERT_TRUE(server.WaitForServed(1));
    EXPECT_EQ(server.Received(), std::vector<std::string>{""});  // nothing sent
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DaytimeFixtureTest,
    testing::Values(CDaytimeFixtureCase{"one_character_tcp", SOCK_STREAM, "7", "7"},
                    CDaytimeFixtureCase{"one_character_udp", SOCK_DGRAM, "7", "7"},
                    CDaytimeFixtureCase{"crlf_line_tcp", SOCK_STREAM,
                                        "Sun Dec 13 02:39:57 2026\r\n", "Sun Dec 13 02:39:57 2026"},
                    CDaytimeFixtureCase{"crlf_line_udp", SOCK_DGRAM, "Sun Dec 13 02:39:57 2026\r\n",
                                        "Sun Dec 13 02:39:57 2026"},
                    CDaytimeFixtureCase{"short_reply_tcp", SOCK_STREAM, "12:0", "12:0"},
                    CDaytimeFixtureCase{"nul_bytes_tcp", SOCK_STREAM,
                                        std::string("12:00\0\0\0\r\n", 10), "12:00"},
                    // One receive of at most 512 bytes: a longer answer shows its start.
                    CDaytimeFixtureCase{"long_answer_tcp", SOCK_STREAM, std::string(2000, 'x'),
                                        std::string(512, 'x')},
                    // Closed without a word: nothing to show.
                    CDaytimeFixtureCase{"closed_at_once_tcp", SOCK_STREAM, "", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// A refused datagram is no answer: the run fails with a reason instead of ending as if the
// server had said nothing.
TEST(DaytimePeerTest, RefusedDatagramIsAFailure) {
  const CRun run = RunDaytime("127.0.0.9", kSocketTypeUdp);
  EXPECT_TRUE(run.result.IsFailed());
  EXPECT_EQ(run.result.Text().rfind("서버 시간을 받을 수 없음: ", 0), 0u) << run.result.Text();
  EXPECT_TRUE(run.output.readouts.empty());
}

// Runs `run` on a thread, checks that it is still waiting after a while, stops it and
// returns its result.
template <class TRun>
CResult StopAfterAWhile(const CStopSignal& stop, TRun run) {
  std::atomic<bool> done{false};
  CResult result;
  std::thread worker([&] {
    result = run();
    done = true;
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(done) << "the run ended before stop";
  const auto stopped = std::chrono::steady_clock::now();
  const_cast<CStopSignal&>(stop).Stop();
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
  return result;
}

// A server that never answers keeps the run until stop, which ends it with the display empty
// and no error.
TEST(DaytimePeerTest, SilentServerWaitsUntilStop) {
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  for (const uint32_t type : {kSocketTypeUdp, kSocketTypeTcp}) {
    SCOPED_TRACE(type == kSocketTypeUdp ? "udp" : "tcp");
    CStopSignal stop;
    CRecordingListener listener;
    CNoServices services;
    const CResult result = StopAfterAWhile(stop, [&] {
      return CDaytimeTool::Run({silent}, {type, kDefaultDaytimeTimeoutSeconds}, services, stop,
                               listener);
    });
    EXPECT_TRUE(listener.Output().readouts.empty());
    EXPECT_EQ(result.status, EStatus::kStopped);
  }
}

// ...or until the time-out: a datagram server, a host that never takes the connection and a
// server that takes it and says nothing.
TEST(DaytimePeerTest, SilentServerIsGivenUpOnAtTheTimeout) {
  const CFixtureServer mute(kFixtureAddr, kDaytimePort, SOCK_STREAM,
                            {CFixtureStep::StallUntilClosed()});
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  const struct {
    std::string host;
    uint32_t type;
  } cases[] = {{silent, kSocketTypeUdp}, {silent, kSocketTypeTcp}, {kFixtureAddr, kSocketTypeTcp}};
  for (const auto& c : cases) {
    const CRun run = RunDaytime(c.host, c.type, 1);
    EXPECT_TRUE(run.result.IsFailed()) << c.host << " " << c.type;
    EXPECT_EQ(run.result.Text(), "No answer from " + c.host + " within 1 s.");
    EXPECT_TRUE(run.output.readouts.empty());
  }
}

TEST(QuotePeerTest, ShowsTheWholeAnswerAndSendsNothing) {
  const CFixtureServer server(kFixtureAddr, kQuotePort,
                              CFixtureServer::Answer("\"Be kind.\"\n  -- Anon\n"),
                              CFixtureServer::EFirstLine::Skip);
  CRecordingListener listener;
  const CStopSignal stop;
  CNoServices services;
  const CResult result = CQuoteTool::Run({kFixtureAddr}, {kQuoteTimeout}, services, stop, listener);
  EXPECT_TRUE(result.IsOk()) << result.Text();
  EXPECT_EQ(listener.Output().text, "\"Be kind.\"\r\n  -- Anon\r\n");
  EXPECT_EQ(CQuoteTool::Report({kFixtureAddr}, {kQuoteTimeout}, listener.Output()),
            "오늘의 명언\r\n원격 호스트 주소: 127.0.0.5\r\n\r\n\"Be kind.\"\r\n  -- Anon\r\n\r\n");
}

// A quote server that never closes: stop ends the run and keeps what came.
TEST(QuotePeerTest, ServerThatNeverClosesEndsAtStop) {
  const CFixtureServer server(
      kFixtureAddr, kQuotePort, SOCK_STREAM,
      {CFixtureStep::Send("Patience.\n"), CFixtureStep::StallUntilClosed()});
  CRecordingListener listener;
  CStopSignal stop;
  CNoServices services;
  const CResult result = StopAfterAWhile(stop, [&] {
    return CQuoteTool::Run({kFixtureAddr}, {kQuoteTimeout}, services, stop, listener);
  });
  EXPECT_EQ(result.status, EStatus::kStopped);
  EXPECT_EQ(listener.Output().text, "Patience.\r\n");
}

// Megabytes of NULs without end: the answer stops at its cap and says so.
TEST(QuotePeerTest, EndlessFloodStopsAtTheCap) {
  const CFixtureServer server(kFixtureAddr, kQuotePort,
                              CFixtureServer::Flood(std::string(65536, '\0')),
                              CFixtureServer::EFirstLine::Skip);
  CRecordingListener listener;
  const CStopSignal stop;
  CNoServices services;
  const CResult result = CQuoteTool::Run({kFixtureAddr}, {kQuoteTimeout}, services, stop, listener);
  EXPECT_TRUE(result.IsFailed());
  EXPECT_EQ(listener.Output().text.size(), kMaxTextAnswer);
  EXPECT_EQ(listener.Output().status.rfind("응답이 ", 0), 0u) << listener.Output().status;
}

TEST(CharGenPeerTest, ShowsTheFirstThreeChunksAndMeasuresTheStream) {
  CRecordingListener listener;
  const CStopSignal stop;
  CNoServices services;
  const CResult result =
      CCharGenTool::Run({PeerAddress("MORVANE_INETD_ADDR")}, {1}, services, stop, listener);
  EXPECT_TRUE(result.IsOk()) << result.Text();
  const CRunOutput& output = listener.Output();
  // xinetd writes a line at a time, so each of the three chunks holds at least one line.
  const std::string firstLines =
      "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefgh\r\n"
      "\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghi\r\n"
      "#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghij\r\n";
  EXPECT_EQ(output.text.substr(0, firstLines.size()), firstLines);
  EXPECT_LE(output.text.size(), 3u * 512);
  EXPECT_GT(LeadingNumber(output.Readout(kCharGenTotal, "")), 3u * 74);
  // The time is that of the last chunk, which a busy server may send a little before the
  // one-second limit ends the run.
  EXPECT_GE(Milliseconds(output.Readout(kCharGenTime, "")), 900u);
  EXPECT_LE(Milliseconds(output.Readout(kCharGenTime, "")), 1100u);
  ExpectConsistentReadouts(output);
}

// The server's close ends the run; the last read-outs count every byte, even those that came
// after the read-outs were last shown.
TEST(CharGenPeerTest, ServerCloseEndsWithEveryByteCounted) {
  std::string stream;
  for (int i = 0; stream.size() < 100000; ++i) stream += static_cast<char>(i % 251);
  const CFixtureServer server(kFixtureAddr, kCharGenPort, CFixtureServer::Answer(stream),
                              CFixtureServer::EFirstLine::Skip);
  CRecordingListener listener;
  const CStopSignal stop;
  CNoServices services;
  const CResult result = CCharGenTool::Run({kFixtureAddr}, {0}, services, stop, listener);
  EXPECT_TRUE(result.IsOk());
  const CRunOutput& output = listener.Output();
  EXPECT_EQ(output.Readout(kCharGenTotal, ""), "100000 Bytes");
  // NUL bytes included: the chunks are shown as they came.
  EXPECT_LE(output.text.size(), 3u * 512);
  EXPECT_GE(output.text.size(), 3u);
  EXPECT_EQ(output.text, stream.substr(0, output.text.size()));
  ExpectConsistentReadouts(output);
}

// A loopback chargen passes 2^31 bytes in seconds: the totals and rates must stay right
// there, where 32-bit counters turn negative (and wrap at 2^32).
TEST(CharGenPeerTest, TotalsStayRightPastTwoGibibytes) {
  constexpr uint64_t kTarget = (uint64_t{1} << 31) + (uint64_t{1} << 24);
  // Stops the run once the total shown has passed the target.
  class CStopPast : public CRecordingListener {
   public:
    explicit CStopPast(CStopSignal& stop) : m_stop(stop) {}
    void OnReadout(const std::string& name, const std::string& text, EReadoutColor color) override {
      CRecordingListener::OnReadout(name, text, color);
      if (name == kCharGenTotal && LeadingNumber(text) >= kTarget) m_stop.Stop();
    }

   private:
    CStopSignal& m_stop;
  };
  CStopSignal stop;
  CStopPast listener(stop);
  CNoServices services;
  // Hang guard far above the time loopback needs.
  std::jthread guard([&stop](std::stop_token token) {
    for (int i = 0; i < 3000 && !token.stop_requested(); ++i) std::this_thread::sleep_for(100ms);
    stop.Stop();
  });
  const CResult result =
      CCharGenTool::Run({PeerAddress("MORVANE_INETD_ADDR")}, {0}, services, stop, listener);
  guard.request_stop();
  EXPECT_EQ(result.status, EStatus::kStopped);
  const CRunOutput& output = listener.Output();
  EXPECT_GE(LeadingNumber(output.Readout(kCharGenTotal, "")), kTarget)
      << output.Readout(kCharGenTotal, "");
  ExpectConsistentReadouts(output);
}

// Command line.

CCliRun RunCli(const std::vector<std::string>& args, const CCliOptions& options = {}) {
  return RunProgram(MORVANE_CLI, args, options);
}

TEST(SimpleServicesCliTest, DaytimeOverEitherTransport) {
  const std::string inetd = PeerAddress("MORVANE_INETD_ADDR");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"daytime", inetd},
        std::vector<std::string>{"daytime", "--socket-type", "udp", inetd},
        std::vector<std::string>{"daytime", "--socket-type", "tcp", inetd}}) {
    const CCliRun run = RunCli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("서버 시간\n원격 호스트 주소: 127.0.0.7\n", 0), 0u) << run.out;
    EXPECT_TRUE(run.out.ends_with(" UTC\n")) << run.out;
  }
}

struct CCliFailure {
  std::vector<std::string> args;
  int status;
  std::string err;
};

TEST(SimpleServicesCliTest, BadInput) {
  const CCliFailure cases[] = {
      {{"daytime", ""}, 1, "대상 서버를 입력해야 합니다\n"},
      {{"chargen", "  "}, 1, "대상 서버를 입력해야 합니다\n"},
      {{"quote", ""}, 2, "morvane-cli quote: nothing to look up: give HOST (see --help)\n"},
      {{"daytime", "--socket-type", "raw", "127.0.0.7"},
       2,
       "morvane-cli daytime: --socket-type takes tcp (a stream) or udp (one datagram); default "
       "tcp\n"},
      {{"chargen", "--seconds", "-1", "127.0.0.7"},
       2,
       "morvane-cli chargen: --seconds takes a number from 0 to 86400\n"},
      {{"quote", "127.0.0.9"}, 1, "연결할 수 없음: 127.0.0.9\n"},
  };
  for (const CCliFailure& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const CCliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

TEST(SimpleServicesCliTest, QuotePrintsTheReport) {
  const CFixtureServer server(kFixtureAddr, kQuotePort, CFixtureServer::Answer("Carpe diem.\r\n"),
                              CFixtureServer::EFirstLine::Skip);
  const CCliRun run = RunCli({"quote", kFixtureAddr});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "오늘의 명언\n원격 호스트 주소: 127.0.0.5\n\nCarpe diem.\n\n");
}

// On a terminal the read-outs print as the stream runs, at most ten times a second; the
// report follows when the time is up.
TEST(SimpleServicesCliTest, ChargenStopsAfterItsSecondsWithReadoutsOnATerminal) {
  const auto start = std::chrono::steady_clock::now();
  const CCliRun run =
      RunCli({"chargen", "--seconds", "2", PeerAddress("MORVANE_INETD_ADDR")}, {.terminal = true});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 2s);
  EXPECT_LT(took, 15s);  // hang guard
  size_t lines = 0;
  for (size_t at = run.out.find("총: "); at != std::string::npos;
       at = run.out.find("총: ", at + 1)) {
    ++lines;
  }
  // Live lines (with the report's own "총:" line among them).
  EXPECT_GE(lines, 3u) << run.out;
  EXPECT_LE(lines, 2u * 10 + 2) << run.out;
  EXPECT_NE(run.out.find("  시간: "), std::string::npos) << run.out;  // a live line
  EXPECT_NE(run.out.find("\n최소: "), std::string::npos) << run.out;  // the report
}

// A host that never takes the connection is given up on within the run's own bound, not after
// the system's connect time-out of minutes (the guard kills the program long before that):
// chargen's --seconds bounds the whole run, quote's --timeout the connect.
TEST(SimpleServicesCliTest, ASilentHostIsGivenUpOnWithinTheRunsBound) {
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"chargen", "--seconds", "1", silent}, "연결할 수 없음: " + silent + "\n"},
      {{"quote", "--timeout", "1", silent}, "No answer from " + silent + " within 1 s.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const CCliRun run = RunCli(c.args, {.guard = 30s});
    EXPECT_EQ(run.status, 1) << "-1: killed by the hang guard";
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

// Ctrl-C ends an endless stream within a second; the report still prints.
TEST(SimpleServicesCliTest, InterruptEndsChargenWithTheReport) {
  const auto start = std::chrono::steady_clock::now();
  const CCliRun run = RunCli({"chargen", "--seconds", "0", PeerAddress("MORVANE_INETD_ADDR")},
                             {.interruptAfter = 1000ms});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("문자 생성기\n원격 호스트 주소: 127.0.0.7\n총: ", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find("총: 0 Bytes"), std::string::npos) << run.out;
}

// A datagram daytime server that never answers: only Ctrl-C ends the wait.
TEST(SimpleServicesCliTest, InterruptEndsASilentDaytimeWait) {
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  const auto start = std::chrono::steady_clock::now();
  const CCliRun run =
      RunCli({"daytime", "--socket-type", "udp", silent}, {.interruptAfter = 500ms});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "서버 시간\n원격 호스트 주소: " + silent + "\n\n");
}

}  // namespace
