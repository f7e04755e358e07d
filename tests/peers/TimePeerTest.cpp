// Time synchronisation against real servers: chronyd's SNTP (MORVANE_NTP_ADDR) and xinetd's
// internal Time service over TCP and UDP (MORVANE_INETD_ADDR), through the time client, the
// tool and morvane-cli. The clock is only read here, never set: no test passes --set.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PeerEnvironment.h"
#include "core/StopSignal.h"
#include "net/TimeClient.h"
#include "tools/time/TimeSync.h"

extern char** environ;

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
  const CTimeSyncTool::Settings settings{static_cast<uint32_t>(ETimeProtocol::kSntp), false};
  CSystemClock clock;  // read only: the settings do not set it
  CTimeSyncTool::Services services{&clock, 0};
  CStopSignal stop;
  CRecordingListener listener;
  ASSERT_TRUE(CTimeSyncTool::Run(input, settings, services, stop, listener).IsOk());
  const CRunOutput& output = listener.Output();
  EXPECT_EQ(output.Readout(kDifferenceReadout, ""), "00:00:00");
  EXPECT_NE(output.Readout(kSntpReadout, ""), "");
}

struct CCliRun {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out, err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs morvane-cli with stdout and stderr into files (a pipe's behaviour: the report alone);
// with `interruptAfter`, sends it SIGINT that long after the start.
CCliRun RunCli(std::vector<std::string> args,
               std::optional<std::chrono::milliseconds> interruptAfter = std::nullopt) {
  const char* folder = std::getenv("TMPDIR");
  std::string out = std::string(folder ? folder : "/tmp") + "/time-out-XXXXXX";
  std::string err = std::string(folder ? folder : "/tmp") + "/time-err-XXXXXX";
  close(mkstemp(out.data()));
  close(mkstemp(err.data()));
  args.insert(args.begin(), MORVANE_CLI);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  CCliRun run;
  if (spawned == 0) {
    if (interruptAfter) {
      std::this_thread::sleep_for(*interruptAfter);
      kill(pid, SIGINT);
    }
    // Hang guard: a command that ignores Ctrl-C is killed and shows as not having exited.
    std::jthread guard([pid](std::stop_token token) {
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      while (!token.stop_requested() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
      }
      if (!token.stop_requested()) kill(pid, SIGKILL);
    });
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    guard.request_stop();
  }
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  unlink(out.c_str());
  unlink(err.c_str());
  return run;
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
                          "SNTP 오프셋: ([-+]\\d+\\.\\d{3}) ms, 왕복 지연: (-?\\d+\\.\\d{3}) ms\n");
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
  EXPECT_EQ(refused.out, "");

  // A server that never answers is waited for until Ctrl-C, which ends the run with the
  // failure display in the report.
  const std::string silent = PeerAddress("MORVANE_SILENT_ADDR");
  const CCliRun stopped = RunCli({"time", "--protocol", "time-udp", silent}, 1000ms);
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_EQ(stopped.out, "시간 동기\n현재 서버: " + silent +
                             "\n시스템: \n시간 서버: 시간을 가져올 수 없음\n시간차: \n");
}

}  // namespace
