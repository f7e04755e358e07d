// Time synchronisation against real servers: chronyd's SNTP (MORVANE_NTP_ADDR) and xinetd's
// internal Time service over TCP and UDP (MORVANE_INETD_ADDR), through the time client, the
// tool and morvane-cli. The clock is only read here, never set: no test passes --set.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "net/TimeClient.h"
#include "tools/time/TimeSync.h"

namespace {

using namespace std::chrono_literals;

// Both peers read the clock this test reads: their time is ours within a few seconds.
constexpr int64_t kSameClockSeconds = 5;

int64_t NowSeconds() { return CSystemClock().NowMicroseconds() / 1000000; }

TEST(TimePeerTest, EachProtocolGetsThePeersTime) {
  const std::string ntp = PeerAddress("MORVANE_NTP_ADDR");
  const std::string inetd = PeerAddress("MORVANE_INETD_ADDR");
  const struct {
    ETimeProtocol protocol;
    const std::string& server;
  } cases[] = {{ETimeProtocol::kSntp, ntp},
               {ETimeProtocol::kTimeUdp, inetd},
               {ETimeProtocol::kTimeTcp, inetd}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.protocol));
    CStopSignal stop;
    const CSystemClock clock;
    CTimeSocket socket(stop, c.protocol, clock);
    CServerTime time;
    ASSERT_EQ(socket.GetTime(c.server, time), EStatus::kOk);
    EXPECT_LE(std::abs(int64_t{time.seconds1970} - NowSeconds()), kSameClockSeconds);
    EXPECT_EQ(time.hasExchange, c.protocol == ETimeProtocol::kSntp);
    if (time.hasExchange) {
      const COffsetDelay measured = OffsetAndDelay(time);
      EXPECT_LT(std::abs(measured.offsetMs), 1000.0);
      EXPECT_GE(measured.delayMs, -1.0);  // chronyd stamps to the microsecond
    }
  }
}

TEST(TimePeerTest, ToolAgainstChronydShowsNoDifference) {
  CTimeSyncTool::Input input{PeerAddress("MORVANE_NTP_ADDR")};
  const CTimeSyncTool::Settings settings{static_cast<uint32_t>(ETimeProtocol::kSntp), false,
                                         kDefaultTimeTimeoutSeconds};
  CSystemClock clock;  // read only: the settings do not set it
  CTimeSyncTool::Services services{&clock, 0};
  CStopSignal stop;
  CRecordingListener listener;
  ASSERT_TRUE(CTimeSyncTool::Run(input, settings, services, stop, listener).IsOk());
  const CRunOutput& output = listener.Output();
  EXPECT_EQ(output.Readout(kDifferenceReadout, ""), "00:00:00");
  EXPECT_NE(output.Readout(kSntpReadout, ""), "");
}

CCliRun RunCli(const std::vector<std::string>& args, const CCliOptions& options = {}) {
  return RunProgram(MORVANE_CLI, args, options);
}

const std::string kDate = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)";

TEST(TimeCliPeerTest, SntpReportEndsWithOffsetAndDelay) {
  const std::string server = PeerAddress("MORVANE_NTP_ADDR");
  const CCliRun run = RunCli({"time", server});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::regex report("시간 동기\n현재 서버: " + server + "\n시스템: " + kDate +
                          "\n시간 서버: " + kDate +
                          "\n시간차: 00:00:00\n"
                          "SNTP 오프셋\\(시스템 - 시간 서버\\): ([-+]\\d+\\.\\d{3}) ms, 왕복 지연: "
                          "(-?\\d+\\.\\d{3}) ms\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.out, match, report)) << run.out;
  EXPECT_LT(std::abs(std::stod(match[1].str())), 1000.0);
  EXPECT_LT(std::stod(match[2].str()), 1000.0);
}

TEST(TimeCliPeerTest, TimeProtocolReportHasTheFiveLinesAlone) {
  const std::string server = PeerAddress("MORVANE_INETD_ADDR");
  for (const char* protocol : {"time-tcp", "time-udp"}) {
    const CCliRun run = RunCli({"time", "--protocol", protocol, server});
    ASSERT_EQ(run.status, 0) << protocol << ": " << run.err;
    // Whole seconds on both sides: a second may tick between the reply and the reading.
    const std::regex report("시간 동기\n현재 서버: " + server + "\n시스템: " + kDate +
                            "\n시간 서버: " + kDate + "\n시간차: 00:00:0[01]\n");
    EXPECT_TRUE(std::regex_match(run.out, report)) << protocol << ":\n" << run.out;
  }
}

TEST(TimeCliPeerTest, BadInput) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"time", ""}, 1, "대상 서버를 입력해야 합니다"},
      {{"time", "   "}, 1, "대상 서버를 입력해야 합니다"},
      {{"time", "--protocol", "ntp", "127.0.0.8"}, 2, "morvane-cli time: --protocol takes"},
      {{"time", "127.0.0.8", "extra"}, 2, "morvane-cli time: too many arguments"},
  };
  for (const auto& c : cases) {
    const CCliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(TimeCliPeerTest, RefusedOrSilentServer) {
  // Nothing on UDP 123 of the Time peer's address: the port unreachable fails the run.
  const CCliRun refused = RunCli({"time", PeerAddress("MORVANE_INETD_ADDR")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "시간을 가져올 수 없음\n");
  EXPECT_EQ(refused.out, "시간 동기\n현재 서버: " + PeerAddress("MORVANE_INETD_ADDR") +
                             "\n시스템: \n시간 서버: 시간을 가져올 수 없음\n시간차: \n");

  // A server that never answers is given up on at --timeout...
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  for (const char* protocol : {"sntp", "time-udp", "time-tcp"}) {
    const CCliRun timedOut = RunCli({"time", "--protocol", protocol, "--timeout", "1", silent});
    EXPECT_EQ(timedOut.status, 1) << protocol;
    EXPECT_EQ(timedOut.err, "No answer from " + silent + " within 1 s.\n") << protocol;
  }
  // ...or at Ctrl-C, which ends the run with the failure display in the report.
  const CCliRun stopped =
      RunCli({"time", "--protocol", "time-udp", silent}, {.interruptAfter = 1000ms});
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_EQ(stopped.out, "시간 동기\n현재 서버: " + silent +
                             "\n시스템: \n시간 서버: 시간을 가져올 수 없음\n시간차: \n");
}

}  // namespace
